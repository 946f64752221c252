// Damaged clips on the real device and in the real saver: a truncated or corrupt video either
// fails its open or plays to an end; the saver shows its stop message instead of hanging.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/mpv_video_device.h"
#include "support/child_process.h"
#include "support/test_clips.h"
#include "support/wait.h"
#include "support/x_tools.h"

namespace cl::test {
namespace {

// A file that cannot be opened gives the same empty array as an empty file; callers get no
// separate error.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Works on its own copy, so the caller's bytes stay whole. The end of the range is cut at the
// array's size, but from must not be negative, so GarbageEnd needs a clip of at least 4096 bytes.
// The fill depends on the index alone (0, 37, 74, and 259 % 256 = 3 at index 7), which makes the
// damage repeatable.
QByteArray Overwritten(QByteArray bytes, qsizetype from, qsizetype length) {
    for (qsizetype i = from; i < std::min(bytes.size(), from + length); ++i) bytes[i] = static_cast<char>(i * 37 % 256);
    return bytes;
}

// The name becomes part of the test name, so it must be unique and hold no spaces. The lambdas
// below capture nothing, which lets them convert to this plain function pointer.
struct Damage {
    const char* name;
    QByteArray (*make)(const QByteArray& whole);
};

// The left() entries shorten the clip; the garbage entries keep its length. For a 30000 byte clip
// GarbageInTheMiddle overwrites bytes 10000 to 19999.
const Damage kDamages[] = {
    {"CutInHalf", [](const QByteArray& b) { return b.left(b.size() / 2); }},
    {"OnlyTheHeader", [](const QByteArray& b) { return b.left(2048); }},
    {"FirstByteOnly", [](const QByteArray& b) { return b.left(1); }},
    {"Empty", [](const QByteArray&) { return QByteArray(); }},
    {"GarbageInTheMiddle", [](const QByteArray& b) { return Overwritten(b, b.size() / 3, b.size() / 3); }},
    {"GarbageHeader", [](const QByteArray& b) { return Overwritten(b, 0, 512); }},
    {"GarbageEnd", [](const QByteArray& b) { return Overwritten(b, b.size() - 4096, 4096); }},
};

class DamagedClip : public ::testing::TestWithParam<std::tuple<Damage, const char*>> {};

TEST_P(DamagedClip, OpenFailsOrThePlayEnds) {
    const auto& [damage, suffix] = GetParam();
    const QString whole = MakeClip({.name = QStringLiteral("damage_source.") + QLatin1String(suffix),
                                    .width = 320, .height = 240, .seconds = 2.0, .color = "blue"});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.") + QLatin1String(suffix));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damage.make(ReadAll(whole)));
    file.close();

    MpvVideoDevice device;
    // Either outcome is accepted, but a nonzero result must leave the device in its not-open mode.
    if (device.Open(path) != 0) {
        EXPECT_EQ(device.Mode(), VideoDevice::kModeNotOpen);
    } else {
        EXPECT_GE(device.Length(), 0);
        device.Play(PlayMode::Window, false);
        // The source lasts 2 seconds, so 10 seconds without reaching the stopped mode counts as a
        // hang.
        EXPECT_TRUE(WaitUntil([&] { return device.Mode() == VideoDevice::kModeStopped; }, 10000))
            << "the damaged clip never ends";
        device.Close();
    }
    // The device is still good for the next clip.
    EXPECT_EQ(device.Open(whole), 0);
    device.Close();
}

// Combine pairs each damage with each suffix, 7 x 2 = 14 tests, with names such as CutInHalf_avi.
INSTANTIATE_TEST_SUITE_P(Each, DamagedClip,
                         ::testing::Combine(::testing::ValuesIn(kDamages), ::testing::Values("avi", "mov")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

TEST(DamagedClipSaver, AClipCutToItsHeaderShowsTheStopMessageAndOkEndsTheRun) {
    ModuleProcess saver;
    const QByteArray whole = ReadAll(MakeClip({.name = "damage_source.avi", .width = 320, .height = 240,
                                               .seconds = 2.0, .color = "blue"}));
    // The same cut as OnlyTheHeader. It is the group's single clip, so no good clip can keep the
    // run going.
    saver.dir.WriteBytes(QStringLiteral("cut.avi"), whole.left(2048));
    saver.WriteGroup({saver.dir.FilePath(QStringLiteral("cut.avi"))});
    ASSERT_TRUE(saver.Start());
    // The message is held by the locker until the input that ends the run.
    ASSERT_TRUE(WaitUntilAVideoChildHasEnded(saver.Pid())) << saver.Log();
    // Sent only after the video child has ended; an earlier key could end the run before the clip
    // had failed.
    PressKey(QStringLiteral("space"));
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$")).isEmpty(); },
                          15000))
        << "no stop message: " << saver.Log();
    PressKey(QStringLiteral("Return"));
    ASSERT_TRUE(saver.WaitForExit(10000)) << "OK did not end the run";
    // The wait above only shows that the process is gone, so a crash has to be ruled out
    // separately.
    EXPECT_FALSE(saver.Crashed());
}

}  // namespace
}  // namespace cl::test
