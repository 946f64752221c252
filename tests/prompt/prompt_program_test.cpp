// The real cinelume-prompt under Xvfb, inside a stage window of the test's own, driven as the
// screen locker drives it: lines on its input pipe (its standard input), reports read from its
// report pipe (its standard output).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>
#include <X11/Xlib.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "locker/protocol.h"
#include "platform/twips.h"
#include "prompt/dialog_frame.h"
#include "store/password_verifier.h"
#include "support/child_process.h"
#include "support/temp_module_dir.h"
#include "support/wait.h"
#include "support/x_client.h"
#include "support/x_tools.h"

namespace cl {
namespace {

using test::ChildProcess;
using test::WaitUntil;

constexpr char kPromptProgram[] = CL_PROMPT_BINARY;

// X keysyms of the keys the tests press.
constexpr unsigned long kReturn = 0xff0d;
constexpr unsigned long kEscape = 0xff1b;

QByteArray Line(const std::string& line) { return QByteArray::fromStdString(line); }

QByteArray InputLine(protocol::InputLine::Kind kind, unsigned code, unsigned long keysym, std::string_view text,
                     int x = 0, int y = 0) {
    protocol::InputLine input;
    input.kind = kind;
    input.code = code;
    input.keysym = keysym;
    input.x = x;
    input.y = y;
    text.copy(input.text, sizeof input.text);
    input.textLength = text.size();
    char out[protocol::kMaxLine];
    return QByteArray(out, static_cast<qsizetype>(protocol::FormatInput(input, out, sizeof out)));
}

// A key pressed and released, as the locker forwards it.
QByteArray Key(unsigned long keysym, std::string_view text = {}) {
    return InputLine(protocol::InputLine::KeyDown, 36, keysym, text) + InputLine(protocol::InputLine::KeyUp, 36, keysym, text);
}

QByteArray Typed(const QByteArray& text) {
    QByteArray lines;
    for (const char c : text) lines += Key(static_cast<unsigned char>(c), std::string_view(&c, 1));
    return lines;
}

QByteArray Click(QPoint at) {
    return InputLine(protocol::InputLine::ButtonDown, 1, 0, {}, at.x(), at.y()) +
           InputLine(protocol::InputLine::ButtonUp, 1, 0, {}, at.x(), at.y());
}

// The windows inside a window, as the X server has them.
QList<unsigned long> Children(unsigned long parent) {
    QList<unsigned long> windows;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return windows;
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) windows.append(children[i]);
        XFree(children);
    }
    XCloseDisplay(display);
    return windows;
}

// The windows mapped inside a window.
int MappedChildren(unsigned long parent) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    int mapped = 0;
    for (const unsigned long window : Children(parent)) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) ++mapped;
    }
    XCloseDisplay(display);
    return mapped;
}

class PromptProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        QPalette black = stage.palette();
        black.setColor(QPalette::Window, Qt::black);
        stage.setPalette(black);
        stage.setAutoFillBackground(true);
        stage.setGeometry(0, 0, 800, 600);
        stage.show();
        ASSERT_TRUE(WaitUntil([this] { return stage.windowHandle() && stage.windowHandle()->isExposed(); }));
    }

    void Start(const QString& workingDirectory = {}) {
        prompt = std::make_unique<ChildProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(protocol::kWindowVariable, QString::fromStdString(protocol::FormatWindowId(stage.winId())));
        environment.insert(protocol::kInputFdVariable, QStringLiteral("0"));
        environment.insert(protocol::kReportFdVariable, QStringLiteral("1"));
        prompt->LeaveNoCoreFile();
        ASSERT_TRUE(prompt->Start(kPromptProgram, {QStringLiteral("prompt")}, environment, workingDirectory));
    }

    // Starts the prompt against a verifier of password, and waits until it is ready.
    void StartReady(const QString& password) {
        Start();
        const QByteArray verifier = MakePasswordVerifier(password);
        ASSERT_FALSE(verifier.isEmpty());
        Send(Line(protocol::FormatVerifier(verifier.toStdString())));
        ASSERT_TRUE(prompt->WaitForOutput(Line(protocol::FormatReady()))) << prompt->Log();
    }

    void Send(const QByteArray& lines) { ASSERT_TRUE(prompt->Write(lines)); }

    // The windows it reported, in order.
    QList<unsigned long> Windows() {
        QList<unsigned long> windows;
        for (const QByteArray& line : prompt->Output().split('\n')) {
            const auto report = protocol::ParsePromptReport(std::string_view(line.constData(), line.size()));
            if (report && report->kind == protocol::PromptReport::Window) windows.append(report->window);
        }
        return windows;
    }

    bool WaitForWindows(int count) {
        return WaitUntil([&] { return Windows().size() >= count && MappedChildren(stage.winId()) >= 1; });
    }

    bool Reported(protocol::PromptResult result) {
        return prompt->WaitForOutput(Line(protocol::FormatResult(result)));
    }

    // The frame's window on the root, once it is drawn.
    QRect FrameOnScreen(unsigned long window) {
        return test::WindowGeometry(QStringLiteral("0x%1").arg(window, 0, 16));
    }

    QWidget stage;
    std::unique_ptr<ChildProcess> prompt;
};

TEST_F(PromptProgramTest, RightPasswordTypedAfterTheShowEndsItWithStatusZero) {
    StartReady(QStringLiteral("Secret"));
    EXPECT_EQ(MappedChildren(stage.winId()), 0) << "a window mapped before the show";
    Send(Line(protocol::FormatShow()));
    ASSERT_TRUE(WaitForWindows(1)) << prompt->Log();
    Send(Typed("secret") + Key(kReturn, "\r"));
    EXPECT_TRUE(Reported(protocol::PromptResult::Correct)) << prompt->Log();
    ASSERT_TRUE(prompt->WaitForExit());
    EXPECT_EQ(prompt->ExitCode(), 0);
    EXPECT_FALSE(prompt->Crashed());
}

TEST_F(PromptProgramTest, KeysTypedBeforeTheDialogShowsStillCount) {
    StartReady(QStringLiteral("Secret"));
    // Typed between the key that asked for the password and the dialog on the screen.
    Send(Typed("SECRET") + Key(kReturn, "\r"));
    Send(Line(protocol::FormatShow()));
    EXPECT_TRUE(Reported(protocol::PromptResult::Correct)) << prompt->Log();
    ASSERT_TRUE(prompt->WaitForExit());
    EXPECT_EQ(prompt->ExitCode(), 0);
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(PromptProgramTest, WrongPasswordReportsThreeAndShowsTheNoticeInAFrameOfItsOwn) {
    StartReady(QStringLiteral("Secret"));
    Send(Line(protocol::FormatShow()) + Typed("secret ") + Key(kReturn, "\r"));
    EXPECT_TRUE(Reported(protocol::PromptResult::Wrong)) << prompt->Log();
    ASSERT_TRUE(WaitUntil([&] { return Windows().size() == 2; })) << prompt->Log();
    EXPECT_NE(Windows()[0], Windows()[1]);
    // The notice is wider than the dialog.
    ASSERT_TRUE(WaitUntil([&] { return FrameOnScreen(Windows()[1]).width() == TwipsSize(4770, 2265).width() +
                                                                                    2 * DialogFrame::kBorder; }));
    EXPECT_TRUE(prompt->Running());
    Send(Key(kReturn, "\r"));
    ASSERT_TRUE(prompt->WaitForExit());
    EXPECT_EQ(prompt->ExitCode(), 1);
    EXPECT_FALSE(prompt->Output().contains("result 1"));
}

// Escape, a click forwarded to where Cancel is in the stage (the frame moves the dialog's
// controls, and the clicks still find them), and a client's close request to its window.
TEST_F(PromptProgramTest, CancelByEscapeAClickOrACloseRequestReportsTwo) {
    enum Way { Escape, ClickOnCancel, DeleteWindow };
    for (const Way way : {Escape, ClickOnCancel, DeleteWindow}) {
        SCOPED_TRACE(way);
        StartReady(QStringLiteral("Secret"));
        Send(Line(protocol::FormatShow()) + Typed("secret"));
        ASSERT_TRUE(WaitForWindows(1)) << prompt->Log();
        QRect frame;
        ASSERT_TRUE(WaitUntil([&] { return (frame = FrameOnScreen(Windows()[0])).width() > 0; }));
        if (way == ClickOnCancel) {
            const QPoint cancel = TwipsRect(2820, 1740, 1095, 375).center() +
                                  QPoint(DialogFrame::kClientLeft, DialogFrame::kClientTop) + frame.topLeft();
            Send(Click(cancel));
        } else if (way == DeleteWindow) {
            test::XClient().SendDeleteWindow(Windows()[0]);
        } else {
            Send(Key(kEscape, "\x1b"));
        }
        EXPECT_TRUE(Reported(protocol::PromptResult::Cancelled)) << prompt->Log();
        ASSERT_TRUE(prompt->WaitForExit());
        EXPECT_EQ(prompt->ExitCode(), 1);
    }
}

// The dialog made ahead of time sits unmapped in the stage, where any client can find it. A
// close request to it never loses the dialog: handled before the show it changes nothing, and
// the dialog shows and takes the password; handled after, it cancels the dialog on the screen.
TEST_F(PromptProgramTest, ACloseRequestBeforeTheShowNeverLosesTheDialog) {
    StartReady(QStringLiteral("Secret"));
    const QList<unsigned long> waiting = Children(stage.winId());
    ASSERT_FALSE(waiting.isEmpty());
    test::XClient client;
    for (const unsigned long window : waiting) client.SendDeleteWindow(window);
    Send(Line(protocol::FormatShow()));
    ASSERT_TRUE(WaitUntil([&] { return !Windows().isEmpty(); })) << prompt->Log();
    EXPECT_TRUE(waiting.contains(Windows()[0]));
    prompt->Write(Typed("secret") + Key(kReturn, "\r"));  // it may have ended by now
    const QByteArray correct = Line(protocol::FormatResult(protocol::PromptResult::Correct));
    const QByteArray cancelled = Line(protocol::FormatResult(protocol::PromptResult::Cancelled));
    ASSERT_TRUE(WaitUntil([&] { return prompt->Output().contains(correct) || prompt->Output().contains(cancelled); }))
        << "the dialog was lost: " << prompt->Log();
    ASSERT_TRUE(prompt->WaitForExit());
    EXPECT_EQ(prompt->ExitCode(), prompt->Output().contains(correct) ? 0 : 1);
}

// A click on the caption bar or the border reaches no control.
TEST_F(PromptProgramTest, AClickOnTheFrameDoesNothing) {
    StartReady(QStringLiteral("Secret"));
    Send(Line(protocol::FormatShow()) + Typed("secret"));
    ASSERT_TRUE(WaitForWindows(1)) << prompt->Log();
    QRect frame;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FrameOnScreen(Windows()[0])).width() > 0; }));
    Send(Click(frame.topLeft() + QPoint(frame.width() / 2, 8)) + Click(frame.topLeft() + QPoint(1, frame.height() / 2)));
    Send(Key(kReturn, "\r"));
    EXPECT_TRUE(Reported(protocol::PromptResult::Correct)) << prompt->Log();
    ASSERT_TRUE(prompt->WaitForExit());
    EXPECT_EQ(prompt->ExitCode(), 0);
}

// Nothing is asked against a value the locker did not give, and nothing shows.
TEST_F(PromptProgramTest, AFirstLineThatIsNoVerifierEndsItWithoutAWindow) {
    const QByteArray firsts[] = {"verifier zz\n", "verifier 123\n", "verifier\n", "show\n", "hello\n",
                                 "key press 36 0 65293 0d\n", "verifier - extra\n"};
    for (const QByteArray& first : firsts) {
        SCOPED_TRACE(first.toStdString());
        Start();
        Send(first + "show\n" + Typed("x") + Key(kReturn, "\r"));
        ASSERT_TRUE(prompt->WaitForExit());
        EXPECT_EQ(prompt->ExitCode(), 1);
        EXPECT_EQ(prompt->Output(), QByteArray());
        EXPECT_EQ(MappedChildren(stage.winId()), 0);
    }
}

// The value given is what counts, whatever "cl.ini" beside the program or in the working
// directory says, and an old clear password that matches is not rewritten anywhere.
TEST_F(PromptProgramTest, ChecksTheGivenValueAndWritesNoSettings) {
    test::TempModuleDir dir;
    const QString program = dir.FilePath(QStringLiteral("cinelume-prompt"));
    ASSERT_TRUE(QFile::copy(kPromptProgram, program));
    const QByteArray settings = "[PROTECT]\nPW=1\n[PASSWORD]\nPword=OTHER\n";
    dir.WriteBytes(QStringLiteral("cl.ini"), settings);
    struct Case {
        QByteArray typed;
        protocol::PromptResult result;
    };
    for (const Case& c : {Case{"oldpass", protocol::PromptResult::Correct}, Case{"other", protocol::PromptResult::Wrong}}) {
        SCOPED_TRACE(c.typed.toStdString());
        prompt = std::make_unique<ChildProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(protocol::kWindowVariable, QString::fromStdString(protocol::FormatWindowId(stage.winId())));
        environment.insert(protocol::kInputFdVariable, QStringLiteral("0"));
        environment.insert(protocol::kReportFdVariable, QStringLiteral("1"));
        environment.insert(QStringLiteral("HOME"), dir.Path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.Path());
        ASSERT_TRUE(prompt->Start(program, {QStringLiteral("prompt")}, environment, dir.Path()));
        Send(Line(protocol::FormatVerifier("OLDPASS")) + Line(protocol::FormatShow()) + Typed(c.typed) +
             Key(kReturn, "\r"));
        EXPECT_TRUE(Reported(c.result)) << prompt->Log();
        if (c.result == protocol::PromptResult::Wrong) {
            ASSERT_TRUE(WaitUntil([&] { return Windows().size() == 2; }));
            Send(Key(kReturn, "\r"));
        }
        ASSERT_TRUE(prompt->WaitForExit());
        EXPECT_EQ(prompt->ExitCode(), c.result == protocol::PromptResult::Correct ? 0 : 1);
        EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), settings);
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({QStringLiteral("cinelume-prompt"), QStringLiteral("cl.ini")}));
    }
}

// Inside the stage no window manager draws a frame: the prompt draws the caption bar with its
// text and the double border itself, around the dialog's own area.
TEST_F(PromptProgramTest, TheDialogsShowACaptionBarAndADoubleBorder) {
    StartReady(QStringLiteral("Secret"));
    Send(Line(protocol::FormatShow()));
    ASSERT_TRUE(WaitForWindows(1)) << prompt->Log();
    const QSize client = TwipsSize(4275, 2265);
    const QSize size(client.width() + 2 * DialogFrame::kBorder, DialogFrame::kClientTop + client.height() + DialogFrame::kBorder);
    QRect frame;
    ASSERT_TRUE(WaitUntil([&] { return (frame = FrameOnScreen(Windows()[0])).size() == size; })) << frame.width();
    // Centred in the stage.
    EXPECT_EQ(frame.topLeft(), QPoint((800 - size.width()) / 2, (600 - size.height()) / 2));

    QImage screen;
    auto at = [&](int x, int y) { return screen.pixel(frame.left() + x, frame.top() + y); };
    const QColor line(0x58, 0x5a, 0x5d);
    ASSERT_TRUE(WaitUntil([&] {
        screen = test::Screenshot();
        return !screen.isNull() && test::Near(at(0, size.height() / 2), line, 8);
    })) << "no border drawn";
    const int middle = size.height() / 2;
    // The border: two lines with a light one between, on the left, the right and the bottom.
    for (const QPoint outer : {QPoint(0, middle), QPoint(size.width() - 1, middle), QPoint(size.width() / 2, size.height() - 1)}) {
        EXPECT_TRUE(test::Near(at(outer.x(), outer.y()), line, 8)) << outer.x() << "," << outer.y();
    }
    EXPECT_TRUE(test::Near(at(2, middle), line, 8));
    EXPECT_TRUE(test::Near(at(size.width() - 3, middle), line, 8));
    EXPECT_TRUE(test::Near(at(size.width() / 2, size.height() - 3), line, 8));
    EXPECT_FALSE(test::Near(at(1, middle), line, 40));
    // The caption bar: blue at its ends, white text in its middle and nowhere near its ends.
    const QColor blue(0x8b, 0xaf, 0xdb);
    EXPECT_TRUE(test::Near(at(6, 10), blue, 30));
    EXPECT_TRUE(test::Near(at(size.width() - 7, 10), blue, 30));
    int whiteInMiddle = 0, whiteAtEnds = 0;
    for (int y = 2; y < DialogFrame::kCaption; ++y) {
        for (int x = 1; x < size.width() - 1; ++x) {
            if (!test::Near(at(x, y), Qt::white, 12)) continue;
            if (std::abs(x - size.width() / 2) < 40) ++whiteInMiddle;
            else ++whiteAtEnds;
        }
    }
    EXPECT_GT(whiteInMiddle, 20) << "no caption text";
    EXPECT_EQ(whiteAtEnds, 0);
    // The dialog's own area starts right inside the border: its background, not the frame's.
    const QRgb background = at(DialogFrame::kClientLeft + 2, DialogFrame::kClientTop + client.height() / 2);
    EXPECT_FALSE(test::Near(background, line, 30));
    EXPECT_FALSE(test::Near(background, blue, 30));
    EXPECT_EQ(at(DialogFrame::kClientLeft, DialogFrame::kClientTop + client.height() / 2), background);
    EXPECT_EQ(at(DialogFrame::kClientLeft + client.width() - 1, DialogFrame::kClientTop + client.height() / 2), background);
    Send(Key(kEscape, "\x1b"));
    ASSERT_TRUE(prompt->WaitForExit());
}

// Made undumpable and core-less before anything else: another process of the same user can
// neither read its memory nor make it leave a core file with the typed text in it.
TEST_F(PromptProgramTest, RunsUndumpableAndWithoutCoreFiles) {
    StartReady(QStringLiteral("Secret"));
    const QString proc = QStringLiteral("/proc/%1/").arg(prompt->Pid());
    QFile limits(proc + QStringLiteral("limits"));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QRegularExpression core(QStringLiteral("Max core file size\\s+0\\s+0\\s"));
    EXPECT_TRUE(core.match(QString::fromUtf8(limits.readAll())).hasMatch());
    // The kernel gives a process that is not dumpable to root: its /proc files are root's.
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("mem")).ownerId(), 0u);
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("environ")).ownerId(), 0u);
    Send(Line(protocol::FormatShow()) + Key(kEscape, "\x1b"));
    ASSERT_TRUE(prompt->WaitForExit());
}

// Started as the screen locker starts it: traced by its parent from before its exec, so that no
// other process can attach. It runs as it does untraced, and a second tracer is refused.
TEST_F(PromptProgramTest, TracedByItsParentItRunsAndRefusesAnotherTracer) {
    int input[2], report[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.push_back(std::string(protocol::kWindowVariable) + "=" + protocol::FormatWindowId(stage.winId()));
    environment.push_back(std::string(protocol::kInputFdVariable) + "=3");
    environment.push_back(std::string(protocol::kReportFdVariable) + "=4");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char role[] = "prompt";
    char program[] = CL_PROMPT_BINARY;
    char* argv[] = {program, role, nullptr};

    // The tracer: the thread that forks it (ptrace answers only that one) and lets every stop go on.
    std::atomic<pid_t> child{0};
    std::atomic<int> exitStatus{-1};
    std::thread tracer([&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::dup2(input[0], 3);
            ::dup2(report[1], 4);
            ::execve(program, argv, envp.data());
            ::_exit(127);
        }
        child = pid;
        bool first = true;
        for (int status = 0; ::waitpid(pid, &status, 0) == pid;) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            int signal = WSTOPSIG(status);
            if (first && signal == SIGTRAP) {
                ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL));
                signal = 0;
                first = false;
            }
            ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return child.load() != 0; }));  // forked: the pipes' other ends are its
    ::close(input[0]);
    ::close(report[1]);
    // A prompt that ended early must fail the test, not end it.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto send = [&](const QByteArray& bytes) { return ::write(input[1], bytes.constData(), bytes.size()) == bytes.size(); };
    QByteArray reports;
    const auto reported = [&](const std::string& line) {
        return WaitUntil([&] {
            pollfd p{report[0], POLLIN, 0};
            char buffer[256];
            if (::poll(&p, 1, 0) == 1) {
                const ssize_t n = ::read(report[0], buffer, sizeof buffer);
                if (n > 0) reports.append(buffer, n);
            }
            return reports.contains(QByteArray::fromStdString(line));
        });
    };
    EXPECT_TRUE(send(Line(protocol::FormatVerifier("SECRET"))));
    EXPECT_TRUE(reported(protocol::FormatReady())) << reports.toStdString();

    // Another process tries to attach, as a debugger of the same user would.
    const pid_t attacker = ::fork();
    if (attacker == 0) ::_exit(::ptrace(PTRACE_ATTACH, child.load(), nullptr, nullptr) == 0 ? 0 : 1);
    int attackStatus = 0;
    ASSERT_EQ(::waitpid(attacker, &attackStatus, 0), attacker);
    EXPECT_EQ(WEXITSTATUS(attackStatus), 1) << "a second tracer attached";

    EXPECT_TRUE(send(Line(protocol::FormatShow()) + Typed("secret") + Key(kReturn, "\r")));
    EXPECT_TRUE(reported(protocol::FormatResult(protocol::PromptResult::Correct))) << reports.toStdString();
    tracer.join();
    EXPECT_EQ(exitStatus.load(), 0);
    ::close(input[1]);
    ::close(report[0]);
    std::signal(SIGPIPE, oldPipe);
}

// The held stop message as the program shows it: a box under the player's title, answered by
// closing it; any other value ends it at once, with no box to answer.
TEST(MessageProgram, ShowsTheBoxForAGoodValueAndNothingForABadOne) {
    const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    struct Case {
        QByteArray value;
        bool shown;
    };
    const Case cases[] = {
        {QByteArray::fromStdString(protocol::FormatMessage({5, "waves", "/clips/surf.avi"})), true},
        {"Your session has expired. Type your password to go on.", false},
        {"M6 - -", false},
        {"M1 - zz", false},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        QProcessEnvironment environment = base;
        if (!c.value.isEmpty()) environment.insert(protocol::kMessageVariable, QString::fromUtf8(c.value));
        ChildProcess message;
        ASSERT_TRUE(message.Start(kPromptProgram, {QStringLiteral("message")}, environment));
        if (c.shown) {
            QStringList boxes;
            ASSERT_TRUE(WaitUntil([&] {
                return !(boxes = test::VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$"))).isEmpty();
            })) << message.Log();
            EXPECT_TRUE(message.Running());
            // Answered by closing it, which is its OK.
            test::XClient().SendDeleteWindow(boxes[0].toULong());
        }
        ASSERT_TRUE(message.WaitForExit());
        EXPECT_EQ(message.ExitCode(), c.shown ? 0 : 1) << message.Log();
        EXPECT_TRUE(test::VisibleWindowsNamed(QStringLiteral("^Cinelume Screen Saver$")).isEmpty());
    }
}

}  // namespace
}  // namespace cl
