/*
 * Runs one modal Qt file dialog and turns its outcome into a path or nothing; no state outlives
 * the call.
 */
#include "platform/save_file_dialog.h"

#include <QFileDialog>

namespace cl {

std::optional<QString> QtSaveFileDialog::GetSaveFileName(QWidget* parent, const QString& startDirectory,
                                                         const QString& initialName,
                                                         const QStringList& fileTypes) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CMDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The returned path may therefore name an existing file, and the user has not been asked about
    // it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(startDirectory);
    dialog.setNameFilters(fileTypes);
    if (!fileTypes.isEmpty()) dialog.selectNameFilter(fileTypes.first());
    // Comes after setDirectory, so that a bare name is taken in startDirectory.
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a name counts as cancelled, so a returned path is never empty.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return chosen.first();
}

}  // namespace cl
