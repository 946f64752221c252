#pragma once
// Holds what a window shows on the screen while the picture under it changes place or size.
//
// Between two clips libmpv's window moves to another host, grows or shrinks; libmpv follows a
// new size only some milliseconds later, and draws the next clip's first frame whenever it is
// decoded. While held, a window shows the pixels it showed when the hold began: a child window
// with no background of its own covers it, above everything in it, and the X server leaves the
// pixels under such a window as they were. Nothing under the cover reaches the screen until
// Release, which lets the windows under it draw again. Pointer input passes through the cover.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

class QWindow;

namespace cl {

class PictureHold : public QObject {
    Q_OBJECT
public:
    PictureHold();
    ~PictureHold() override;

    // Holds window's top-level window as it is now on the screen; a window not shown yet shows,
    // when it is shown, what the screen showed under it. Holding it again raises the cover over
    // windows placed into it meanwhile.
    void Hold(QWidget* window);
    // Lets every held window draw again.
    void Release();
    bool Active() const { return active_; }
    bool Holds(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cover {
        QPointer<QWidget> owner;  // the top-level window held
        QPointer<QWindow> window;  // a child of the owner's window: it goes with it
    };
    Cover* CoverOf(QWidget* topLevel);

    std::vector<Cover> covers_;
    bool active_ = false;
};

}  // namespace cl
