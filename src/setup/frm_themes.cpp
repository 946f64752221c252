/*
 * Lets the user add, remove and select groups in a small dialog over a GroupsDialogModel that it
 * refers to but does not own. The buttons call the model, and Refresh() then copies names and
 * selection back into the list with its signals blocked; a row chosen by the user goes straight to
 * the model. Each way out runs the exit callback before closing, so there is no cancel. The list
 * is filled on show, which lets one dialog object be opened repeatedly.
 */
#include "setup/frm_themes.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/twips.h"
#include "setup/editor_groups.h"
#include "setup/editor_widgets.h"

namespace cl {
namespace {

template <typename W>
W* Make(QWidget* parent, const char* name, double l, double t, double w, double h) {
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(TwipsRect(l, t, w, h));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, double l, double t) {
    auto* button = Make<QPushButton>(parent, name, l, t, 1800, 435);
    button->setText(text);
    // An auto-default button takes over Enter when focused; without it, Enter stays with the Add
    // button, the default set in Build().
    button->setAutoDefault(false);
    return button;
}

}  // namespace

FrmThemes::FrmThemes(GroupsDialogModel& model, std::function<void()> onExit, QWidget* parent)
    : QDialog(parent), model_(model), onExit_(std::move(onExit)) {
    Build();
    CenterForm(this);
    connect(cmdAddTheme_, &QPushButton::clicked, this, &FrmThemes::OnAdd);
    connect(cmdDeleteTheme_, &QPushButton::clicked, this, &FrmThemes::OnRemove);
    connect(cmdExit_, &QPushButton::clicked, this, &FrmThemes::OnExit);
    connect(lstTheme_, &QListWidget::currentRowChanged, this, [this](int row) { model_.List().Select(row); });
}

void FrmThemes::Build() {
    setObjectName(QStringLiteral("frmThemes"));
    setWindowTitle(QStringLiteral(" Video Groups"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kEditorGrey);
    palette.setColor(QPalette::Button, kEditorGrey);
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(MsSansSerif(8.25));

    Make<QLabel>(this, "Label1", 105, 105, 2850, 225)->setText(QStringLiteral("Add a New Video Group Named:"));
    txtTheme_ = Make<QLineEdit>(this, "txtTheme", 105, 420, 1590, 285);
    txtTheme_->setMaxLength(kMaxGroupNameLength);
    auto* caption = Make<QLineEdit>(this, "Text1", 1890, 420, 1695, 225);
    // Fixed text that does not follow kMaxGroupNameLength; change both together.
    caption->setText(QStringLiteral("(max 8 characters)"));
    caption->setReadOnly(true);
    caption->setFrame(false);
    QPalette grey = caption->palette();
    grey.setColor(QPalette::Base, kEditorGrey);
    caption->setPalette(grey);
    caption->setCursorPosition(0);
    lstTheme_ = Make<QListWidget>(this, "lstTheme", 105, 840, 1590, 1980);
    lstTheme_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* shape = new ShapeFrame(kEditorBlue, this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setGeometry(TwipsRect(1995, 840, 2010, 1980));
    // The frame must stay behind the buttons placed on it.
    shape->lower();
    cmdAddTheme_ = Button(this, "cmdAddTheme", QStringLiteral("&Add  New Group"), 2100, 980);
    cmdDeleteTheme_ = Button(this, "cmdDeleteTheme", QStringLiteral("&Remove Group"), 2100, 1595);
    cmdExit_ = Button(this, "cmdExit", QStringLiteral("E&xit"), 2100, 2225);
    cmdAddTheme_->setDefault(true);

    setTabOrder(txtTheme_, lstTheme_);
    setTabOrder(lstTheme_, cmdAddTheme_);
    setTabOrder(cmdAddTheme_, cmdDeleteTheme_);
    setTabOrder(cmdDeleteTheme_, cmdExit_);
    // The caption is a read-only line edit that can still take focus, so it comes last.
    setTabOrder(cmdExit_, caption);

    QSize size = TwipsSize(4290, 3060);
    const QRect used = childrenRect();
    // Grows the window if controls reach beyond the design. In design units the frame ends at 1995
    // + 2010 = 4005, and with the margin of 105 that is 4110, so the width of 4290 stands.
    // QRect::right() is the last column inside, hence the + 1.
    size = size.expandedTo(QSize(used.right() + 1 + TwipsToPixelsX(105), used.bottom() + 1 + TwipsToPixelsY(105)));
    setFixedSize(size);
}

void FrmThemes::Refresh() {
    // Otherwise clear() would send row -1 to the model and lose its selection before it is read
    // below.
    const QSignalBlocker blocker(lstTheme_);
    QStringList shown;
    for (int i = 0; i < lstTheme_->count(); ++i) shown << lstTheme_->item(i)->text();
    if (shown != model_.List().Names()) {
        lstTheme_->clear();
        lstTheme_->addItems(model_.List().Names());
    }
    lstTheme_->setCurrentRow(model_.List().Selected());
    if (model_.List().Selected() < 0) lstTheme_->clearSelection();
}

void FrmThemes::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Refresh();
    txtTheme_->setFocus(Qt::OtherFocusReason);
}

void FrmThemes::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // ActivationChange comes on losing activation as well, so the check limits this to the
    // window's return, such as after a message box.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) txtTheme_->setFocus(Qt::OtherFocusReason);
}

void FrmThemes::OnAdd() {
    QString text = txtTheme_->text();
    model_.AddNewGroup(text);
    // The field shows whatever AddNewGroup() left in text.
    txtTheme_->setText(text);
    Refresh();
    txtTheme_->setFocus(Qt::OtherFocusReason);
}

void FrmThemes::OnRemove() {
    model_.RemoveGroup();
    Refresh();
}

void FrmThemes::OnExit() {
    // Runs while the dialog is still open, so the owner has taken over the changes by the time
    // exec() returns.
    if (onExit_) onExit_();
    QDialog::accept();
}

void FrmThemes::reject() { OnExit(); }

}  // namespace cl
