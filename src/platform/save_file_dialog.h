#pragma once
// The save-file dialog of the copy operation, behind an interface so that tests can choose
// the answer.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace cl {

class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // Shows a modal save dialog starting in startDirectory with initialName and the file
    // types (the first one active). Returns the chosen full path, or nothing when cancelled.
    // An existing file may be chosen without a question.
    virtual std::optional<QString> GetSaveFileName(QWidget* parent, const QString& startDirectory,
                                                   const QString& initialName,
                                                   const QStringList& fileTypes) = 0;
};

// Qt's own (non-native) QFileDialog, alike on every desktop and under Xvfb.
class QtSaveFileDialog : public SaveFileDialog {
public:
    std::optional<QString> GetSaveFileName(QWidget* parent, const QString& startDirectory,
                                           const QString& initialName,
                                           const QStringList& fileTypes) override;
};

}  // namespace cl
