// main() of the display tests: a QApplication as the program makes it, then GoogleTest.
#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv refuses to start otherwise
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
