#include "platform/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/qt_window_handle.h"

namespace cl {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop: return QMessageBox::Critical;
        case MessageIcon::Exclamation: return QMessageBox::Warning;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The buttons of a box, its default and the one that Escape presses. A question that replaces
// something defaults to the answer that keeps it.
struct ButtonChoice {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton byDefault;
    QMessageBox::StandardButton escape;
};

ButtonChoice ButtonsFor(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel};
        case MessageButtons::YesNo: return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No};
        case MessageButtons::Ok: break;
    }
    return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
}

}  // namespace

QString NormalizeMessageLineBreaks(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            result.append(c);
            continue;
        }
        // A pair of different line-end characters is one break; a repeated one is two.
        if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')) &&
            text[i + 1] != c)
            ++i;
        result.append(QLatin1Char('\n'));
    }
    return result;
}

MessageAnswer QtMessageBoxes::Show(WindowHandle* parentHandle, MessageIcon icon, MessageButtons buttons,
                                   const QString& title, const QString& text) {
    QWidget* parent = WidgetOf(parentHandle);
    const ButtonChoice choice = ButtonsFor(buttons);
    QMessageBox box(BoxIcon(icon), title, NormalizeMessageLineBreaks(text), choice.buttons, parent);
    box.setTextFormat(Qt::PlainText);  // a '<' in a file name must not turn the text into markup
    box.setDefaultButton(choice.byDefault);
    box.setEscapeButton(choice.escape);
    if (parent == nullptr) box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    switch (buttons) {
        case MessageButtons::Ok: return MessageAnswer::Ok;
        case MessageButtons::OkCancel: return result == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
        case MessageButtons::YesNo: return result == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

void QtMessageBoxes::Beep() { QApplication::beep(); }

}  // namespace cl
