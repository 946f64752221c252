/*
 * Builds and runs the notice for a wrong password, which carries no result of its own. OK, Enter
 * and Escape all go through cmdOK_Click, which stores the cursor position in the shared state
 * before closing. The timer calls reject directly instead, and both ways meet in done.
 */
#include "password/frm_error.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "password/dialog_icons.h"
#include "password/system_modal.h"
#include "platform/cursor_display.h"
#include "platform/twips.h"
#include "store/display.h"

namespace cl {

FrmError::FrmError(SharedState& shared, CursorDisplay& cursor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      shared_(shared),
      cursor_(cursor) {
    // Opened over the disabled player window: a child window would inherit that.
    setEnabled(true);
    setObjectName(QStringLiteral("frmError"));
    setFont(MsSansSerif(8.25));
    setFixedSize(TwipsSize(4770, 2265));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(180, 240, 480, 480));
    Image1->setPixmap(StopSignIcon());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label1 = new QLabel(QStringLiteral("Incorrect Password"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(840, 300, 3015, 255));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = new QLabel(QStringLiteral("Check your screen saver password and try again."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(840, 780, 3555, 495));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(1470, 1575, 1215, 435));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmError::cmdOK_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimeoutMs);
    Timer1->setSingleShot(true);
    // Bypasses cmdOK_Click on purpose of the baseline: a time-out is no user action, so shared_
    // stays as it was.
    connect(Timer1, &QTimer::timeout, this, [this] { reject(); });

    placement_ = new SystemModalPlacement(this);
}

void FrmError::showEvent(QShowEvent* e) {
    // Only a show made by the program starts the time; a spontaneous one, such as a restore by the
    // window system, does not prolong it.
    if (!e->spontaneous()) {
        Timer1->start(kTimeoutMs);
        setWindowTitle(kProductName);
        CenterForm(this);
        // With the focus on the button, Space closes the notice as well as Enter.
        cmdOK->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(e);
}

void FrmError::keyPressEvent(QKeyEvent* e) {
    // cmdOK is the cancel button as well.
    if (e->matches(QKeySequence::Cancel)) {
        // The base class would reject on Escape without storing the cursor position.
        cmdOK->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmError::cmdOK_Click() {
    // Stored before accept, since accept ends the exec loop and the caller may then read the
    // baseline.
    shared_.cursorBaseline = cursor_.GetCursorPos();
    accept();
}

void FrmError::done(int r) {
    // Runs for every accept or reject, so the timer cannot fire after the notice has closed.
    Timer1->stop();
    QDialog::done(r);
}

}  // namespace cl
