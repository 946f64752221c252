#pragma once
// A window checked against its design: one row per element, naming it, telling what it is,
// its caption or text and where it lies (left, top, width and height in twips, inside its
// parent, as the design gives them).

#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace cl::test {

enum class Designed {
    Window,         // the window itself: its object name, caption and size (no position)
    Label,          // a QLabel with this text
    Picture,        // a QLabel showing an image
    Button,         // a push, check or option button with this caption
    DefaultButton,  // a push button with this caption that Enter presses
    PasswordField,  // a QLineEdit holding this text, showing "*", taking 20 characters at most
    RunningTimer,   // a running QTimer of `ms` milliseconds
    MenuItem,       // a QAction with this caption
};

struct DesignRow {
    const char* name;
    Designed kind;
    QString text = {};
    QRect twips = {};  // not checked when null
    int ms = 0;
};

void ExpectAsDesigned(QWidget* window, const std::vector<DesignRow>& rows);

// Each named control is followed by the next one in the focus chain.
void ExpectFocusChain(QWidget* window, const QStringList& names);
// The window is centred on its screen, within 2 pixels.
void ExpectCentredOnScreen(QWidget* window);

}  // namespace cl::test
