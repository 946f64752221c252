/*
 * Builds the password dialog and turns the way it closes into a PasswordResult. A button handler
 * sets result_ and the shared cursor baseline, then accept or reject leads to done, which stops
 * the timer and clears the typed text. Timer1 runs from the moment of showing and is restarted by
 * typing, so an unattended dialog ends by itself. Showing it again starts with a fresh result.
 */
#include "password/frm_enter_pass.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "password/dialog_icons.h"
#include "password/password_field.h"
#include "password/password_rules.h"
#include "password/system_modal.h"
#include "platform/cursor_display.h"
#include "platform/twips.h"
#include "store/display.h"

namespace cl {

FrmEnterPass::FrmEnterPass(const Settings& settings, SharedState& shared, CursorDisplay& cursor,
                           QByteArray storedPassword, QWidget* parent)
    : FrmEnterPass(shared, cursor, std::move(storedPassword), parent) {
    // The delegated constructor has left settings_ null; setting it here makes cmdOK_Click use
    // AnswerEnteredPassword instead of CheckEnteredPassword.
    settings_ = &settings;
}

FrmEnterPass::FrmEnterPass(SharedState& shared, CursorDisplay& cursor, QByteArray storedPassword, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      settings_(nullptr),
      shared_(shared),
      cursor_(cursor),
      stored_(std::move(storedPassword)) {
    // The gate disables the player window before it opens this dialog; a child window would
    // inherit that and take no input.
    setEnabled(true);
    setObjectName(QStringLiteral("frmEnterPass"));
    setFont(MsSansSerif(8.25));
    setFixedSize(TwipsSize(4275, 2265));

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(TwipsRect(120, 120, 480, 480));
    imgIcon->setPixmap(ExclamationIcon());
    imgIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label1 = new QLabel(QStringLiteral("The screen saver you are using is password protected. You "
                                       "must type in the screen saver password to turn off the "
                                       "screen saver."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsRect(720, 120, 3252, 972));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Label2 = new QLabel(QStringLiteral("Password:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(TwipsRect(720, 1320, 1056, 192));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(TwipsRect(1860, 1260, 2055, 285));
    SetUpPasswordField(txtPassword);
    // The filter sees keys before the field handles them, which is how typing reaches
    // RestartTimer1.
    txtPassword->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(720, 1740, 1095, 375));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmEnterPass::cmdOK_Click);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(TwipsRect(2820, 1740, 1095, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &FrmEnterPass::cmdCancel_Click);

    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimeoutMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &FrmEnterPass::Timer1_Timer);

    placement_ = new SystemModalPlacement(this);
}

void FrmEnterPass::showEvent(QShowEvent* e) {
    // Spontaneous show events come from the window system, for example when a window is restored;
    // they must neither reset the answer nor extend the time-out.
    if (!e->spontaneous()) {
        // Set before the base class handles the event, so that the activation that follows moves
        // the focus to the field.
        firstActivation_ = true;
        setWindowTitle(kProductName);
        CenterForm(this);
        result_ = PasswordResult::NotAnswered;
        RestartTimer1();
    }
    QDialog::showEvent(e);
    if (!e->spontaneous() && !isWindow()) {
        // Drawn inside a window that is active already: no activation will come.
        firstActivation_ = false;
        txtPassword->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool FrmEnterPass::event(QEvent* e) {
    // Only the first activation after a show sets the focus; later ones leave it where the user
    // put it.
    if (e->type() == QEvent::WindowActivate && firstActivation_) {
        firstActivation_ = false;
        txtPassword->setFocus(Qt::ActiveWindowFocusReason);
    }
    return QDialog::event(e);
}

bool FrmEnterPass::eventFilter(QObject* watched, QEvent* e) {
    // Every character key counts, whether the field takes the character or not.
    if (watched == txtPassword && e->type() == QEvent::KeyPress &&
        !static_cast<QKeyEvent*>(e)->text().isEmpty())
        RestartTimer1();
    return QDialog::eventFilter(watched, e);
}

void FrmEnterPass::keyPressEvent(QKeyEvent* e) {
    // QDialog's own Escape handling would call reject directly and skip the cursor baseline;
    // clicking the button takes the same path as the mouse.
    if (e->matches(QKeySequence::Cancel)) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FrmEnterPass::RestartTimer1() {
    Timer1->stop();
    // Puts back the full time if the timer was started with a shorter interval. A key typed 29
    // seconds after opening moves the close to 59 seconds.
    Timer1->setInterval(kTimeoutMs);
    Timer1->start();
}

void FrmEnterPass::cmdOK_Click() {
    // The result must be set before accept, because done turns an unanswered result into Cancelled
    // and clears the field.
    result_ = settings_ != nullptr ? AnswerEnteredPassword(txtPassword->text(), stored_, *settings_)
                                   : CheckEnteredPassword(txtPassword->text(), stored_);
    shared_.cursorBaseline = cursor_.GetCursorPos();
    accept();
}

void FrmEnterPass::cmdCancel_Click() {
    result_ = PasswordResult::Cancelled;
    shared_.cursorBaseline = cursor_.GetCursorPos();
    reject();
}

// Leaves result_ and the baseline alone; done then records the time-out as Cancelled.
void FrmEnterPass::Timer1_Timer() { reject(); }

// Both accept and reject end here. Stopping the timer keeps it from firing on a closed dialog, and
// a result set by OK is kept.
void FrmEnterPass::done(int r) {
    Timer1->stop();
    if (result_ == PasswordResult::NotAnswered) result_ = PasswordResult::Cancelled;
    txtPassword->clear();
    QDialog::done(r);
}

}  // namespace cl
