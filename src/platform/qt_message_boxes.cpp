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
    const bool okCancel = buttons == MessageButtons::OkCancel;
    QMessageBox box(BoxIcon(icon), title, NormalizeMessageLineBreaks(text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a '<' in a file name must not turn the text into markup
    box.setDefaultButton(QMessageBox::Ok);
    if (okCancel) box.setEscapeButton(QMessageBox::Cancel);
    if (parent == nullptr) box.setWindowModality(Qt::ApplicationModal);
    const int result = box.exec();
    if (!okCancel) return MessageAnswer::Ok;
    return result == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void QtMessageBoxes::Beep() { QApplication::beep(); }

}  // namespace cl
