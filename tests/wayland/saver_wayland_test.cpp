// The installed saver in a Wayland session (a headless sway with two outputs): it covers every
// output in black without a pointer, plays the clip on the primary output in both display
// modes without mapping a GL driver, ends on input (a click in the 240-line mode opens a protected
// run's password dialog over black), covers an output added while it runs, holds
// sway's bindings back while a protected run waits for its password, is started by swayidle
// through its user unit, and ends with status 0 on SIGTERM.
//
// Those that look for the clip's frames run when the build plays on Wayland: configured with
// -DCINELUME_WAYLAND_SAVER_TESTS=ON, or CINELUME_EXPECT_WAYLAND=1 in the environment (=0 turns
// them off); else they skip. Those that need no frame always run: every output black wherever
// the pointer stands, and the password dialogs of a protected run getting the keys without a
// click, on the output that has the keyboard.
#include "wayland/sway_session.h"
#include "support/test_clips.h"
#include "support/wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace cl::test {
namespace {

constexpr char kWindow[] = "Window";
constexpr char kFullScreen[] = "240 Line Fullscreen";

// A white desktop, so that any part the saver leaves uncovered shows.
constexpr char kWhiteDesktop[] = "output * background #FFFFFF solid_color\n";

const QList<OutputSpec> kTwoOutputs{{QSize(1280, 720), QPoint(0, 0)}, {QSize(800, 600), QPoint(1280, 0)}};
const QPoint kPrimaryCentre(640, 360);
// Inside the full-screen picture of a 4:3 clip, outside the window-mode one.
const QPoint kAboveTheCentre(640, 100);
const QPoint kOnTheSecondOutput(1680, 300);

bool SaverTestsWanted() {
    const QByteArray expect = qgetenv("CINELUME_EXPECT_WAYLAND");
    if (!expect.isEmpty()) return expect != "0";
    return CL_WAYLAND_SAVER_TESTS != 0;
}

bool Near(const QColor& colour, Qt::GlobalColor wanted, int tolerance = 40) {
    const QColor w(wanted);
    return colour.isValid() && std::abs(colour.red() - w.red()) <= tolerance &&
           std::abs(colour.green() - w.green()) <= tolerance && std::abs(colour.blue() - w.blue()) <= tolerance;
}

// The saver on a headless sway; the tests that need no clip frame.
class SaverOnSwayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!SwaySession::MissingTools().isEmpty()) return;
        saver_ = new InstalledSaver;
    }
    static void TearDownTestSuite() {
        delete saver_;
        saver_ = nullptr;
    }

    void SetUp() override {
        const QString missing = SwaySession::MissingTools();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " not installed (scripts/install-deps.sh --test)";
    }

    // A session of these outputs (white desktop, config lines added) with the input devices
    // and the pointer put at pointerAt, and a group of a red 320x240 clip in the display mode.
    void StartSession(const QByteArray& display, const QList<OutputSpec>& outputs = kTwoOutputs,
                      const QByteArray& config = {}, const QByteArray& extra = {},
                      const QPoint& pointerAt = kOnTheSecondOutput) {
        WriteSaverGroup(saver_->ModuleDir(),
                        {MakeClip({QStringLiteral("wayland_red.avi"), 320, 240, 10.0, 25, QStringLiteral("red")})},
                        display, extra);
        session_ = std::make_unique<SwaySession>(outputs, kWhiteDesktop + config);
        saver_->HandTo(session_->User());
        input_ = std::make_unique<VirtualInput>(*session_);
        ASSERT_TRUE(input_->MoveTo(pointerAt));
        ASSERT_TRUE(WaitUntil([&] { return Near(session_->PixelAt(kPrimaryCentre), Qt::white); }, 10000))
            << "the desktop is not white";
    }

    // Starts the saver and waits for the clip at the centre of the primary output.
    void StartSaver() {
        ASSERT_TRUE(session_->Start(run_, saver_->Program(), {QStringLiteral("/s")}));
        ASSERT_TRUE(WaitUntil([&] { return !run_.Running() || Near(session_->PixelAt(kPrimaryCentre), Qt::red); }, 20000))
            << "no red clip at the centre of the primary output\n" << run_.Log();
        ASSERT_TRUE(run_.Running()) << "the saver ended: " << run_.Log();
    }

    void ExpectEndsWithStatusZero() {
        ASSERT_TRUE(run_.WaitForExit(15000)) << "the saver did not end";
        EXPECT_FALSE(run_.Crashed()) << run_.Log();
        EXPECT_EQ(run_.ExitCode(), 0) << run_.Log();
    }

    // Both outputs black with no pointer drawn, but for the clip's place at the centre of the
    // primary one.
    bool EveryOutputBlack() const {
        QImage primary = session_->Picture(QStringLiteral("HEADLESS-1"), true);
        if (primary.isNull()) return false;
        const QRect clip(kPrimaryCentre.x() - 160, kPrimaryCentre.y() - 120, 320, 240);
        QPainter(&primary).fillRect(clip.adjusted(-2, -2, 2, 2), Qt::black);
        return AllBlack(primary) && AllBlack(session_->Picture(QStringLiteral("HEADLESS-2"), true));
    }

    // Starts the saver and waits until it covers every output in black.
    void StartCovering() {
        ASSERT_TRUE(session_->Start(run_, saver_->Program(), {QStringLiteral("/s")}));
        ASSERT_TRUE(WaitUntil([&] { return !run_.Running() || EveryOutputBlack(); }, 20000))
            << "an output is not covered in black\n" << run_.Log();
        ASSERT_TRUE(run_.Running()) << "the saver ended: " << run_.Log();
    }

    static InstalledSaver* saver_;
    std::unique_ptr<SwaySession> session_;
    std::unique_ptr<VirtualInput> input_;
    ChildProcess run_;
};
InstalledSaver* SaverOnSwayTest::saver_ = nullptr;

// The tests that look for the clip's frames.
class SaverWaylandTest : public SaverOnSwayTest {
protected:
    static void SetUpTestSuite() {
        if (SaverTestsWanted()) SaverOnSwayTest::SetUpTestSuite();
    }

    void SetUp() override {
        if (!SaverTestsWanted())
            GTEST_SKIP() << "this build does not play on Wayland yet: configure with "
                            "-DCINELUME_WAYLAND_SAVER_TESTS=ON or set CINELUME_EXPECT_WAYLAND=1 to run these tests";
        SaverOnSwayTest::SetUp();
    }
};

TEST_F(SaverWaylandTest, EveryOutputIsBlackWithNoPointer) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    // The pointer stands on the second output; the primary shows the clip and black only.
    EXPECT_TRUE(WaitUntil([&] { return EveryOutputBlack(); }, 10000))
        << "an output shows more than the clip on black, or shows the pointer";
}

struct PointerCase {
    const char* name;
    QPoint at;
};

void PrintTo(const PointerCase& pointer, std::ostream* out) { *out << pointer.name; }

class SaverCoverTest : public SaverOnSwayTest, public ::testing::WithParamInterface<PointerCase> {};

// sway shows the output that has the pointer differently from the others: each must be black.
TEST_P(SaverCoverTest, EveryOutputIsBlackWhereverThePointerStands) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow, kTwoOutputs, {}, {}, GetParam().at));
    ASSERT_NO_FATAL_FAILURE(StartCovering());
}

INSTANTIATE_TEST_SUITE_P(BothOutputs, SaverCoverTest,
                         ::testing::Values(PointerCase{"OnThePrimaryOutput", QPoint(100, 100)},
                                           PointerCase{"OnTheSecondOutput", kOnTheSecondOutput}),
                         [](const auto& info) { return info.param.name; });

// What a picture of an output shows of the password dialogs, by their icons' colours.
int PixelsNear(const QImage& picture, const QColor& wanted, int tolerance = 24) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel(picture.pixel(x, y));
            if (std::abs(pixel.red() - wanted.red()) <= tolerance && std::abs(pixel.green() - wanted.green()) <= tolerance &&
                std::abs(pixel.blue() - wanted.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}
const QColor kExclamationYellow(255, 221, 0);  // the enter-password dialog's icon
const QColor kStopRed(204, 0, 0);              // the incorrect-password notice's icon
constexpr int kIconPixels = 100;

struct KeyboardCase {
    const char* name;
    QPoint pointerAt;  // sway gives the keyboard to the window under the pointer
    const char* output;
    bool wrongFirst;   // a wrong password before the right one
};

void PrintTo(const KeyboardCase& keyboard, std::ostream* out) { *out << keyboard.name; }

class SaverPromptTest : public SaverOnSwayTest, public ::testing::WithParamInterface<KeyboardCase> {
protected:
    QImage Output() const { return session_->Picture(QLatin1String(GetParam().output)); }
    bool Shows(const QColor& icon) const { return PixelsNear(Output(), icon) >= kIconPixels; }

    // Shift until the enter-password dialog shows: the first key may come before the saver's
    // window has the keyboard. Shift types nothing into the dialog.
    bool OpenPrompt() {
        return WaitUntil([&] { return input_->Key(QStringLiteral("Shift_L")) && Shows(kExclamationYellow); }, 15000);
    }
    bool Type(const QString& text) {
        for (const QChar character : text)
            if (!input_->Key(QString(character))) return false;
        return input_->Key(QStringLiteral("Return"));
    }
};

TEST_P(SaverPromptTest, TheDialogsGetTheKeysWithoutAClick) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow, kTwoOutputs, {}, "[PROTECT]\nPW=1\n[PASSWORD]\nPword=secret\n",
                                         GetParam().pointerAt));
    ASSERT_NO_FATAL_FAILURE(StartCovering());
    ASSERT_TRUE(OpenPrompt()) << "no password dialog on " << GetParam().output << "\n" << run_.Log();
    if (GetParam().wrongFirst) {
        ASSERT_TRUE(Type(QStringLiteral("wrong")));
        EXPECT_TRUE(WaitUntil([&] { return Shows(kStopRed) && !Shows(kExclamationYellow); }, 10000))
            << "no incorrect-password notice";
        ASSERT_TRUE(run_.Running()) << run_.Log();
        // Return answers the notice; the saver goes on, black, and the next key asks again.
        ASSERT_TRUE(input_->Key(QStringLiteral("Return")));
        EXPECT_TRUE(WaitUntil([&] { return EveryOutputBlack(); }, 10000)) << "the notice did not close";
        ASSERT_TRUE(run_.Running()) << run_.Log();
        ASSERT_TRUE(OpenPrompt()) << "no password dialog after the notice";
    }
    ASSERT_TRUE(Type(QStringLiteral("secret")));
    ExpectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(
    EitherOutput, SaverPromptTest,
    ::testing::Values(KeyboardCase{"RightOnThePrimaryOutput", QPoint(100, 100), "HEADLESS-1", false},
                      KeyboardCase{"WrongThenRightOnThePrimaryOutput", QPoint(100, 100), "HEADLESS-1", true},
                      KeyboardCase{"WrongThenRightOnTheSecondOutput", kOnTheSecondOutput, "HEADLESS-2", true}),
    [](const auto& info) { return info.param.name; });

struct ModeCase {
    const char* name;
    const char* display;
    Qt::GlobalColor aboveTheCentre;
};

void PrintTo(const ModeCase& mode, std::ostream* out) { *out << mode.name; }

class SaverModeTest : public SaverWaylandTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SaverModeTest, PlaysTheClipAtTheCentreOfThePrimaryOutput) {
    ASSERT_NO_FATAL_FAILURE(StartSession(GetParam().display));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    EXPECT_TRUE(WaitUntil([&] { return Near(session_->PixelAt(kAboveTheCentre), GetParam().aboveTheCentre); }, 10000));
    // The second output's cover may come a moment after the clip.
    EXPECT_TRUE(WaitUntil([&] { return Near(session_->PixelAt(kOnTheSecondOutput + QPoint(0, 200)), Qt::black); }, 10000));
}

// The libraries of a GL driver that a process has mapped (Mesa's drivers and their compiler).
QStringList GlDriverLibraries(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if ((path.endsWith(QLatin1String("_dri.so")) || path.contains(QLatin1String("libLLVM"))) && !libraries.contains(path))
            libraries << path;
    }
    return libraries;
}

// Every window draws into shared memory: the run maps no GL driver (about 45 MB with its
// compiler, and a tenth of a second or more before the first frame).
TEST_P(SaverModeTest, MapsNoGlDriver) {
    ASSERT_NO_FATAL_FAILURE(StartSession(GetParam().display));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    QStringList mapped;
    int savers = 0;
    for (const qint64 pid : ProcessesInSession(session_->RuntimeDir())) {
        if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().contains(QLatin1String("cinelume"))) continue;
        ++savers;
        mapped << GlDriverLibraries(pid);
    }
    EXPECT_GT(savers, 0) << "no saver process in the session";
    EXPECT_TRUE(mapped.isEmpty()) << mapped.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothModes, SaverModeTest,
                         ::testing::Values(ModeCase{"Window", kWindow, Qt::black},
                                           ModeCase{"FullScreen", kFullScreen, Qt::red}),
                         [](const auto& info) { return info.param.name; });

struct InputCase {
    const char* name;
    const char* display;
    const char* command;  // cl_virtual_input's
    bool ends;
};

void PrintTo(const InputCase& input, std::ostream* out) { *out << input.name; }

class SaverInputTest : public SaverWaylandTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SaverInputTest, InputEndsTheSaverOrNot) {
    ASSERT_NO_FATAL_FAILURE(StartSession(GetParam().display));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    // The pointer's output black with no pointer drawn: the cover there has the pointer, and
    // a click goes to it (one sent before would go to the desktop under it).
    ASSERT_TRUE(WaitUntil([&] { return AllBlack(session_->Picture(QStringLiteral("HEADLESS-2"), true)); }, 10000))
        << "the second output is not covered";
    ASSERT_TRUE(input_->Send(QLatin1String(GetParam().command)));
    if (GetParam().ends) {
        ExpectEndsWithStatusZero();
        return;
    }
    // Input that ends nothing: the saver still plays a while later, and Escape ends it.
    RunEventsFor(1000);
    ASSERT_TRUE(run_.Running()) << run_.Log();
    EXPECT_TRUE(Near(session_->PixelAt(kPrimaryCentre), Qt::red));
    ASSERT_TRUE(input_->Key(QStringLiteral("Escape")));
    ExpectEndsWithStatusZero();
}

INSTANTIATE_TEST_SUITE_P(
    KeysClicksAndMotion, SaverInputTest,
    ::testing::Values(InputCase{"WindowKey", kWindow, "key a", true},
                      InputCase{"WindowClick", kWindow, "button left click", true},
                      InputCase{"WindowMotion", kWindow, "move 40 30", true},
                      InputCase{"FullScreenEscape", kFullScreen, "key Escape", true},
                      InputCase{"FullScreenSpace", kFullScreen, "key space", true},
                      InputCase{"FullScreenClick", kFullScreen, "button left click", true},
                      InputCase{"FullScreenMotion", kFullScreen, "move 40 30", false}),
    [](const auto& info) { return info.param.name; });

// The 240-line mode plays in the player window; a click stops the clip, and the password
// dialog it opens shows over black, as it did over the mode's own window once it had gone.
TEST_F(SaverWaylandTest, AClickInTheFullScreenModeOpensThePasswordDialogOverBlack) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kFullScreen, kTwoOutputs, {}, "[PROTECT]\nPW=1\n[PASSWORD]\nPword=secret\n",
                                         QPoint(100, 100)));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_TRUE(Near(session_->PixelAt(kAboveTheCentre), Qt::red)) << "the clip does not fill the output";
    ASSERT_TRUE(input_->Click());
    const auto prompting = [&] {
        return PixelsNear(session_->Picture(QStringLiteral("HEADLESS-1")), kExclamationYellow) >= kIconPixels;
    };
    ASSERT_TRUE(WaitUntil(prompting, 15000)) << "no password dialog\n" << run_.Log();
    EXPECT_TRUE(Near(session_->PixelAt(kAboveTheCentre), Qt::black)) << "the clip's last frame stays beside the dialog";
    for (const char* key : {"s", "e", "c", "r", "e", "t", "Return"}) ASSERT_TRUE(input_->Key(QLatin1String(key)));
    ExpectEndsWithStatusZero();
}

TEST_F(SaverWaylandTest, AnOutputAddedWhileItRunsIsCovered) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow, {{QSize(1280, 720), QPoint(0, 0)}}, {}, {}, QPoint(1200, 700)));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    const QString added = session_->AddOutput({QSize(800, 600), QPoint(1280, 0)});
    ASSERT_FALSE(added.isEmpty()) << session_->Log();
    EXPECT_TRUE(WaitUntil([&] { return AllBlack(session_->Picture(added, true)); }, 10000))
        << "the new output is not covered in black";
    EXPECT_TRUE(run_.Running()) << run_.Log();
}

TEST_F(SaverWaylandTest, AProtectedRunHoldsSwaysBindingsBack) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow, kTwoOutputs,
                 "bindsym Mod4+Return exec touch \"$XDG_RUNTIME_DIR/bound\"\nbindsym Mod4+n workspace next\n",
                 "[PROTECT]\nPW=1\n[PASSWORD]\nPword=secret\n"));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    const QString workspace = session_->FocusedWorkspace();
    ASSERT_TRUE(input_->Key(QStringLiteral("Super_L+Return")));
    ASSERT_TRUE(input_->Key(QStringLiteral("Super_L+n")));
    // sway acts on a binding as it handles the key, before the input client's roundtrip ends;
    // its exec child takes a moment more.
    RunEventsFor(1000);
    EXPECT_FALSE(QFileInfo::exists(session_->FilePath(QStringLiteral("bound")))) << "sway ran its exec binding";
    EXPECT_EQ(session_->FocusedWorkspace(), workspace) << "sway changed the workspace";
    EXPECT_TRUE(run_.Running()) << run_.Log();

    // The keys opened the password dialog, and Super+n may have typed into it: Escape cancels
    // it, Shift opens it afresh, and the password ends the run; then the same keys reach sway.
    const auto prompting = [&] { return PixelsNear(session_->Picture(QStringLiteral("HEADLESS-2")), kExclamationYellow) >= kIconPixels; };
    ASSERT_TRUE(WaitUntil(prompting, 10000)) << "no password dialog";
    ASSERT_TRUE(input_->Key(QStringLiteral("Escape")));
    ASSERT_TRUE(WaitUntil([&] { return !prompting(); }, 10000)) << "Escape left the password dialog open";
    ASSERT_TRUE(WaitUntil([&] { return input_->Key(QStringLiteral("Shift_L")) && prompting(); }, 15000));
    for (const char* key : {"s", "e", "c", "r", "e", "t", "Return"}) ASSERT_TRUE(input_->Key(QLatin1String(key)));
    ExpectEndsWithStatusZero();
    ASSERT_TRUE(input_->Key(QStringLiteral("Super_L+Return")));
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(session_->FilePath(QStringLiteral("bound"))); }, 10000));
}

TEST_F(SaverWaylandTest, SigtermEndsItWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow));
    ASSERT_NO_FATAL_FAILURE(StartSaver());
    ASSERT_TRUE(run_.Signal(SIGTERM));
    ExpectEndsWithStatusZero();
}

// The installed user unit's swayidle command, with a short idle time.
QStringList SwayidleCommand(const InstalledSaver& saver, int idleSeconds) {
    QFile unit(saver.UserUnit(QStringLiteral("cinelume-swayidle.service")));
    if (!unit.open(QIODevice::ReadOnly)) return {};
    const QRegularExpression line(QStringLiteral("^ExecStart=([^']*) '([^']*)'$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(unit.readAll()));
    if (!match.hasMatch()) return {};
    QStringList command = match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype timeout = command.indexOf(QStringLiteral("timeout"));
    if (timeout < 0 || timeout + 1 >= command.size()) return {};
    command[timeout + 1] = QString::number(idleSeconds);
    // The unit runs the launcher where the build was configured to install it; this one is
    // installed elsewhere.
    QString saverCommand = match.captured(2);
    saverCommand.replace(QLatin1String(kConfiguredLauncher), saver.Program());
    return command << saverCommand;
}

TEST_F(SaverWaylandTest, SwayidleStartsItThroughTheUserUnitAndKeysHoldItOff) {
    constexpr int kIdleSeconds = 2;
    const QStringList command = SwayidleCommand(*saver_, kIdleSeconds);
    ASSERT_FALSE(command.isEmpty()) << "no swayidle command in the installed unit";
    if (QStandardPaths::findExecutable(command.first()).isEmpty() && !QFileInfo(command.first()).isExecutable())
        GTEST_SKIP() << "swayidle is not installed";
    ASSERT_NO_FATAL_FAILURE(StartSession(kWindow));
    ChildProcess idle;
    ASSERT_TRUE(session_->Start(idle, command.first(), command.mid(1)));

    // Keys every quarter of a second for three idle times: no saver (unless a loaded machine
    // let the keys come too far apart for the check to mean anything).
    const QDeadlineTimer keysEnd(3 * kIdleSeconds * 1000);
    qint64 longestGap = 0;
    QElapsedTimer sinceKey;
    sinceKey.start();
    while (!keysEnd.hasExpired()) {
        RunEventsFor(250);
        ASSERT_TRUE(input_->Key(QStringLiteral("Shift_L")));
        longestGap = std::max(longestGap, sinceKey.restart());
    }
    if (longestGap < kIdleSeconds * 1000 / 2) {
        EXPECT_TRUE(Near(session_->PixelAt(kPrimaryCentre), Qt::white)) << "the saver started while keys came";
    }

    // Then it starts, and a key ends it; swayidle stays for the next idle time.
    ASSERT_TRUE(WaitUntil([&] { return Near(session_->PixelAt(kPrimaryCentre), Qt::red) || !idle.Running(); }, 30000))
        << idle.Log();
    ASSERT_TRUE(idle.Running()) << idle.Log();
    ASSERT_TRUE(input_->Key(QStringLiteral("space")));
    EXPECT_TRUE(WaitUntil([&] { return Near(session_->PixelAt(kPrimaryCentre), Qt::white); }, 15000));
    EXPECT_TRUE(idle.Running());
}

}  // namespace
}  // namespace cl::test
