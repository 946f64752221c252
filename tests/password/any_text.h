#pragma once
// Typing into the password fields what QTest::keyClicks cannot.

#include <QTest>
#include <QWidget>

namespace cl::test {

// One key event per character: keyClicks takes ASCII only.
inline void TypeAnyText(QWidget* widget, const QString& text) {
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace cl::test
