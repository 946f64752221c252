// The setup window at 192 DPI is twice as large in pixels as at 96 DPI and shows the same
// picture, only finer: twips are physical units, and nothing is cut off.
//
// Qt 6.4's xcb plugin takes the logical DPI from the X resource Xft.dpi alone (the server's
// own DPI, Xvfb -dpi, is physical and ignored for sizes) and turns it into a device pixel
// ratio: Xft.dpi 192 gives a ratio of 2 at a logical 96 DPI.
#include "dist/saver_support.h"
#include "dist/x_server.h"
#include "support/child_process.h"
#include "support/wait.h"
#include "support/x_tools.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace cl::test {
namespace {

struct SetupWindow {
    QRect geometry;  // device pixels
    QImage picture;
};

// Opens the installed setup window on a server at this DPI and takes its size and picture.
SetupWindow ShowSetupAt(const InstalledSaver& saver, int dpi) {
    XServer server({QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2400x1800x24"),
                    QStringLiteral("-dpi"), QString::number(dpi)});
    const QProcessEnvironment environment = server.Environment();
    QTemporaryFile resources;
    EXPECT_TRUE(resources.open());
    resources.write(QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1());
    resources.close();
    EXPECT_EQ(RunTool(QStringLiteral("xrdb"), {QStringLiteral("-nocpp"), QStringLiteral("-merge"), resources.fileName()},
                      environment)
                  .exitCode,
              0);

    ChildProcess setup;
    EXPECT_TRUE(setup.Start(saver.Program(), {QStringLiteral("/c")}, environment));
    QStringList windows;
    EXPECT_TRUE(WaitUntil([&] {
        windows = VisibleWindowsNamed(QStringLiteral("^Cinelume$"), environment);
        return !windows.isEmpty() || !setup.Running();
    }, 20000));
    SetupWindow result;
    if (windows.isEmpty()) return result;
    result.geometry = WindowGeometry(windows.first(), environment);
    // Let the first paint land before the picture is taken.
    QImage previous;
    WaitUntil([&] {
        result.picture = Screenshot(windows.first(), environment);
        const bool same = !previous.isNull() && result.picture == previous;
        previous = result.picture;
        return same;
    }, 10000);
    setup.End(15000);
    return result;
}

// The mean difference per channel (0 to 255) of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(HighDpiTest, SetupWindowDoublesAt192DpiAndShowsTheSamePicture) {
    InstalledSaver saver;
    const SetupWindow normal = ShowSetupAt(saver, 96);
    const SetupWindow fine = ShowSetupAt(saver, 192);
    ASSERT_TRUE(normal.geometry.isValid());
    ASSERT_TRUE(fine.geometry.isValid());

    EXPECT_NEAR(fine.geometry.width(), 2 * normal.geometry.width(), 2);
    EXPECT_NEAR(fine.geometry.height(), 2 * normal.geometry.height(), 2);

    // Halved, the fine picture is the normal one but for the drawing of the letters: a control
    // that kept its pixel size, or a text cut off, would differ by far more.
    ASSERT_FALSE(normal.picture.isNull());
    ASSERT_FALSE(fine.picture.isNull());
    const QImage halved = fine.picture.scaled(normal.picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double difference = MeanDifference(halved, normal.picture);
    EXPECT_LT(difference, 12.0);
    if (HasFailure() || qEnvironmentVariableIsSet("CL_KEEP_PICTURES")) {
        normal.picture.save(QStringLiteral("high_dpi_96.png"));
        fine.picture.save(QStringLiteral("high_dpi_192.png"));
    }
    RecordProperty("mean_difference", QString::number(difference, 'f', 2).toStdString());
}

}  // namespace
}  // namespace cl::test
