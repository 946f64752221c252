#pragma once
// The black windows that cover the outputs of a Wayland session beside the player window.
//
// A Wayland window cannot span outputs, and a client cannot place its windows: each output
// gets a full-screen window of its own on that output. The player window takes the primary
// output; every other output gets a cover, made when the output comes and destroyed when it
// goes. Input on a cover is the saver's input: the watcher given at construction filters the
// events of every cover, as it filters the player window's own.

#include <QList>
#include <QObject>
#include <QWidget>
#include <map>
#include <memory>

class QScreen;

namespace cl {

// Which outputs need a cover made or dropped: every output but the primary one has one.
template <typename Output>
struct CoverChanges {
    QList<Output> add;
    QList<Output> drop;
};

template <typename Output>
CoverChanges<Output> ChangeCovers(const QList<Output>& outputs, const Output& primary, const QList<Output>& covered) {
    CoverChanges<Output> changes;
    for (const Output& output : covered) {
        if (output == primary || !outputs.contains(output)) changes.drop.append(output);
    }
    for (const Output& output : outputs) {
        if (output != primary && !covered.contains(output)) changes.add.append(output);
    }
    return changes;
}

// Keeps a shown full-screen window composited by the compositor: a black 1 x 1 window of its
// own in the corner, which takes no input. sway shows a full-screen window made of one surface
// directly on its output (scan-out) while the pointer is elsewhere, and then pictures of that
// output (grim, screen sharing) show what it drew there before: the desktop. A window with a
// second surface is always drawn by the compositor.
void KeepComposited(QWidget* window);

// One output's cover: black, frameless, full screen on its output, no pointer.
class CoverWindow : public QWidget {
    Q_OBJECT
public:
    explicit CoverWindow(QScreen* output);
    void ShowOnOutput();
};

class OutputCovers : public QObject {
    Q_OBJECT
public:
    // inputWatcher: the event filter of every cover.
    explicit OutputCovers(QObject* inputWatcher, QObject* parent = nullptr);
    ~OutputCovers() override;

    // Covers every output but the primary one now, and those that come later.
    void Show();
    QList<CoverWindow*> Windows() const;

signals:
    // Another output became the primary one (the old one went away): the player window moves.
    void PrimaryChanged();

private:
    void Update();

    QObject* inputWatcher_;
    std::map<QScreen*, std::unique_ptr<CoverWindow>> covers_;
    QScreen* primary_ = nullptr;
    bool shown_ = false;
};

}  // namespace cl
