/*
 * Builds a black, fixed-size dialog from child labels placed in twips: contact lines on a yellow
 * panel, a product name line below it and one button. The constructor leaves the name line empty;
 * it is filled when the box is shown and again on each activation. The button calls accept(),
 * which closes the dialog without passing through the reject() that the class turns into a no-op.
 */
#include "setup/frm_about.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include "platform/twips.h"
#include "setup/frm_help.h"
#include "setup/product_info.h"
#include "store/display.h"

namespace cl {
namespace {

const QColor kYellow(255, 255, 0);

// The label belongs to parent, which deletes it. Only WindowText is changed in its palette; the
// other colours still come from the parent.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& rect, const QString& text,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    label->setAlignment(alignment);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

FrmAbout::FrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    ApplyFormLook(this, Qt::black);
    setFixedSize(TwipsSize(5025, 4170));

    QLabel* label2 = MakeLabel(this, QStringLiteral("Label2"), TwipsRect(300, 90, 3735, 405),
                               QStringLiteral("How To Reach Us ..."), kYellow);
    label2->setFont(MsSansSerif(13.5));

    // Created before the contact labels: Qt stacks later children above earlier ones, so this
    // filled panel would cover labels made before it.
    new ShapeBox(this, QStringLiteral("Shape1"), TwipsRect(270, 540, 4485, 1875), kYellow, kYellow);
    MakeLabel(this, QStringLiteral("lblCompany"), TwipsRect(425, 660, 4215, 225), kMakerName, Qt::black);
    MakeLabel(this, QStringLiteral("lblStreet"), TwipsRect(425, 900, 4215, 225), kMakerStreet, Qt::black);
    MakeLabel(this, QStringLiteral("lblTown"), TwipsRect(425, 1140, 4215, 225), kMakerTown, Qt::black);
    MakeLabel(this, QStringLiteral("lblPhone"), TwipsRect(420, 1440, 4215, 225), kMakerPhones, Qt::black);
    MakeLabel(this, QStringLiteral("lblInternet"), TwipsRect(420, 1830, 4215, 225),
              QStringLiteral("Internet: ") + kMakerWebAddress, Qt::black, Qt::AlignCenter);
    MakeLabel(this, QStringLiteral("lblEmail"), TwipsRect(420, 2070, 4215, 225),
              QStringLiteral("E-mail: ") + kMakerEmail, Qt::black, Qt::AlignCenter);

    lblName_ = MakeLabel(this, QStringLiteral("lblName"), TwipsRect(300, 2640, 4425, 285), {}, kYellow,
                         Qt::AlignCenter);
    lblName_->setFont(MsSansSerif(12));

    auto* cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(TwipsRect(1980, 3480, 1155, 465));
    // Children inherit the dialog's palette, whose Window colour is black here, so the button sets
    // its own greys.
    QPalette buttonPalette = cmdOk->palette();
    buttonPalette.setColor(QPalette::Button, kFormGrey);
    buttonPalette.setColor(QPalette::Window, kFormGrey);
    buttonPalette.setColor(QPalette::ButtonText, Qt::black);
    cmdOk->setPalette(buttonPalette);
    cmdOk->setAutoDefault(false);  // no default button: Enter does not close the box
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    CenterForm(this);
}

void FrmAbout::ShowProductName() { lblName_->setText(kProductName + QStringLiteral(" ") + kProductVersion); }

// The activation is only observed: the event still goes on to QDialog, whose result is returned.
// Setting the same text again changes nothing, so the show and activation paths may both run.
bool FrmAbout::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) ShowProductName();
    return QDialog::event(event);
}

void FrmAbout::showEvent(QShowEvent* event) {
    // A desktop that never activates the box still shows the name, never an empty label.
    ShowProductName();
    QDialog::showEvent(event);
}

}  // namespace cl
