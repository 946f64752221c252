/*
 * Runs a private headless sway in a temporary runtime directory and gives tests its outputs,
 * pictures, programs and input devices. The constructor writes the config, starts sway as the
 * session's user, finds its Wayland and IPC sockets and creates the further outputs; the socket
 * names it stores then go into the environment of the programs run in the session. Questions to
 * sway go through swaymsg's JSON and pictures through grim, so an answer is the state at that
 * moment. The runtime directory is also the mark by which the session's processes are found in
 * /proc, and so ended, before it is removed.
 */
#include "wayland/sway_session.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "support/wait.h"

namespace cl::test {
namespace {

// Each wait on sway gets this long by itself, so the constructor can spend it twice: on the first
// answer and on the outputs.
constexpr int kStartMs = 20000;

QString Mode(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// The two-string arg() fills %1 and %2 in one step, leaving %3 and %4 for the position: HEADLESS-2
// of 800x600 at (1280, 0) gives "output HEADLESS-2 resolution 800x600 position 1280 0".
QByteArray OutputLine(const QString& name, const OutputSpec& spec) {
    return QStringLiteral("output %1 resolution %2 position %3 %4\n")
        .arg(name, Mode(spec.size))
        .arg(spec.position.x())
        .arg(spec.position.y())
        .toUtf8();
}

// Whether the process is gone or only a zombie waiting for its parent.
bool Ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or ')', so only the last
    // ')' surely ends it. The state letter comes one space later: in "12 (a) b) Z 1" it is the Z.
    // With no ')' at all there was nothing to read, and the process counts as ended.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

}  // namespace

// Goes by the environment each process was started with, which children inherit, so programs that
// sway starts are found too. Zombies are left out, and so is a process whose environ cannot be
// opened.
QList<qint64> ProcessesInSession(const QString& runtimeDir) {
    const QByteArray entry = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeDir);
    QList<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        // The calling process is never listed, since EndSessionProcesses signals what this
        // returns.
        if (!number || pid == ::getpid() || Ended(static_cast<pid_t>(pid))) continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        // Whole NUL-separated entries are compared, so a directory whose path merely begins with
        // this one does not match.
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry)) found << pid;
    }
    return found;
}

QString SwaySession::MissingTools() {
    QStringList missing;
    for (const char* tool : {"sway", "swaymsg", "grim"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) missing << QLatin1String(tool);
    return missing.join(QLatin1Char(' '));
}

// On return sway runs, both sockets are known and the outputs are exactly those asked for, named
// HEADLESS-1 onwards in list order; otherwise it throws.
SwaySession::SwaySession(const QList<OutputSpec>& outputs, const QByteArray& config) : user_(UnprivilegedUser()) {
    if (outputs.isEmpty()) throw std::invalid_argument("a session needs an output");
    // mkdtemp writes the final name over the X's in this buffer, so runtimeDir_ is taken from it
    // only afterwards.
    QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/cl-sway-XXXXXX"));
    if (!::mkdtemp(dir.data())) throw std::runtime_error("no runtime directory");
    runtimeDir_ = QFile::decodeName(dir);
    ::chmod(dir.constData(), 0700);

    // The outputs after the first are made with create_output below; their lines are ready
    // for them. No Xwayland: the clients under test must speak Wayland.
    QByteArray text = "xwayland disable\n";
    for (qsizetype i = 0; i < outputs.size(); ++i)
        text += OutputLine(QStringLiteral("HEADLESS-%1").arg(i + 1), outputs[i]);
    text += config;
    QFile file(FilePath(QStringLiteral("sway.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) throw std::runtime_error("no sway config");
    file.close();
    // Must come before the start: sway runs as this user and makes its sockets in the directory.
    GiveTo(runtimeDir_, user_);

    QProcessEnvironment environment = UserEnvironment();
    // Outputs in memory, drawn by the CPU, and no failure for want of input devices: sway needs no
    // screen, GPU or seat hardware.
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    const QStringList command = AsUser(QStringLiteral("sway"), {QStringLiteral("-c"), file.fileName()});
    if (!sway_.Start(command.first(), command.mid(1), environment)) {
        QDir(runtimeDir_).removeRecursively();
        throw std::runtime_error("sway did not start");
    }

    // Ready when both sockets are there and sway answers with the first output.
    const bool answered = WaitUntil([&] {
        // A sway that has died ends the wait at once instead of using up the time; that is why the
        // result is joined with Running() below.
        if (!sway_.Running()) return true;
        const QDir runtime(runtimeDir_);
        // QDir lists sockets only under the System filter. The lock file beside the Wayland socket
        // fits the same pattern, hence the check of the suffix.
        const QStringList sockets = runtime.entryList({QStringLiteral("wayland-*")}, QDir::System);
        const QStringList ipc = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
        for (const QString& socket : sockets)
            if (!socket.endsWith(QLatin1String(".lock"))) waylandDisplay_ = socket;
        if (waylandDisplay_.isEmpty() || ipc.isEmpty()) return false;
        // Has to be set before Outputs(), which passes it to swaymsg. A swaymsg that fails gives
        // an empty list, and the wait goes on.
        swaySocket_ = runtime.filePath(ipc.first());
        return !Outputs().isEmpty();
    }, kStartMs);
    bool ready = answered && sway_.Running();
    // The headless backend starts with one output, so the loop begins at 1: two specs need one
    // create_output.
    for (qsizetype i = 1; ready && i < outputs.size(); ++i)
        ready = SwayMsg({QStringLiteral("create_output")}).exitCode == 0;
    ready = ready && WaitUntil([&] { return ShowsOutputs(outputs); }, kStartMs);
    // The destructor does not run when a constructor throws, so the processes and the directory
    // are cleared here.
    if (!ready) {
        const std::string log = sway_.Log();
        EndSessionProcesses();
        QDir(runtimeDir_).removeRecursively();
        throw std::runtime_error("sway did not come up: " + log);
    }
}

// Processes go first: they are found by the directory's path and could still write into it while
// it is removed.
SwaySession::~SwaySession() {
    EndSessionProcesses();
    QDir(runtimeDir_).removeRecursively();
}

void SwaySession::EndSessionProcesses() {
    // The session's programs first (sway's own children among them), sway last: a client that
    // loses its compositor first may take its time to notice.
    const qint64 swayPid = sway_.Pid();
    // SIGTERM in the first round, SIGKILL in the second. The list is read afresh each time, so the
    // second also catches programs started meanwhile; with none left, its wait returns at once.
    for (int round = 0; round < 2; ++round) {
        QList<qint64> others = ProcessesInSession(runtimeDir_);
        others.removeAll(swayPid);
        for (qint64 pid : others) ::kill(static_cast<pid_t>(pid), round == 0 ? SIGTERM : SIGKILL);
        WaitUntil([&] {
            for (qint64 pid : others)
                if (!Ended(static_cast<pid_t>(pid))) return false;
            return true;
        }, 3000);
    }
    sway_.End(5000);
    // Catches what appeared after the second round or outlived sway.
    for (qint64 pid : ProcessesInSession(runtimeDir_)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// The program to execute comes first, so callers split the list with first() and mid(1). The "--"
// keeps setpriv from reading the program's own options, such as sway's -c.
QStringList SwaySession::AsUser(const QString& program, const QStringList& arguments) const {
    if (::geteuid() == user_.uid) return QStringList{program} + arguments;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user_.uid),
                       QStringLiteral("--regid=%1").arg(user_.gid), QStringLiteral("--clear-groups"), QStringLiteral("--"),
                       program} +
           arguments;
}

// Built from nothing, so the display variables of the desktop the tests run on do not leak in.
// XDG_RUNTIME_DIR must stay exactly runtimeDir_, or ProcessesInSession misses the process.
QProcessEnvironment SwaySession::UserEnvironment() const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), runtimeDir_);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_);
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("USER"), user_.name);
    return environment;
}

// Complete only once the constructor has found both sockets.
QProcessEnvironment SwaySession::Environment() const {
    QProcessEnvironment environment = UserEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay_);
    environment.insert(QStringLiteral("SWAYSOCK"), swaySocket_);
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return environment;
}

bool SwaySession::Start(ChildProcess& process, const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& extra) const {
    QProcessEnvironment environment = Environment();
    // Inserted last, so the caller's values win over the session's.
    environment.insert(extra);
    const QStringList command = AsUser(program, arguments);
    return process.Start(command.first(), command.mid(1), environment, runtimeDir_);
}

ToolRun SwaySession::Run(const QString& program, const QStringList& arguments, int timeoutMs) const {
    const QStringList command = AsUser(program, arguments);
    return RunTool(command.first(), command.mid(1), Environment(), timeoutMs);
}

ToolRun SwaySession::SwayMsg(const QStringList& arguments) const {
    return Run(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), swaySocket_} + arguments, 10000);
}

// Gives the active outputs in layout coordinates. A failed swaymsg looks the same as no outputs,
// which the polling callers take as "not yet".
QList<SwayOutput> SwaySession::Outputs() const {
    const ToolRun run = SwayMsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")});
    QList<SwayOutput> outputs;
    if (run.exitCode != 0) return outputs;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.output).array()) {
        const QJsonObject output = value.toObject();
        if (!output.value(QLatin1String("active")).toBool()) continue;
        const QJsonObject rect = output.value(QLatin1String("rect")).toObject();
        outputs << SwayOutput{output.value(QLatin1String("name")).toString(),
                              QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                                    rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt())};
    }
    return outputs;
}

QStringList SwaySession::OutputNames() const {
    QStringList names;
    for (const SwayOutput& output : Outputs()) names << output.name;
    return names;
}

QRect SwaySession::OutputGeometry(const QString& name) const {
    for (const SwayOutput& output : Outputs())
        if (output.name == name) return output.geometry;
    return {};
}

QRect SwaySession::Layout() const {
    QRect layout;
    // Uniting with the null start rectangle gives the other one unchanged. 1280x720 at (0, 0) and
    // 800x600 at (1280, 0) make 2080x720.
    for (const SwayOutput& output : Outputs()) layout = layout.united(output.geometry);
    return layout;
}

// The order of sway's answer does not matter, as outputs are matched by name; the equal count
// rules out extra ones.
bool SwaySession::ShowsOutputs(const QList<OutputSpec>& outputs) const {
    const QList<SwayOutput> shown = Outputs();
    if (shown.size() != outputs.size()) return false;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QRect wanted(outputs[i].position, outputs[i].size);
        bool found = false;
        for (const SwayOutput& output : shown)
            found = found || (output.name == QStringLiteral("HEADLESS-%1").arg(i + 1) && output.geometry == wanted);
        if (!found) return false;
    }
    return true;
}

// The new output's name is found by comparing with the names before, so nothing else may add
// outputs meanwhile. Returns an empty string on failure, though the output may exist by then.
QString SwaySession::AddOutput(const OutputSpec& spec) {
    const QStringList before = OutputNames();
    if (SwayMsg({QStringLiteral("create_output")}).exitCode != 0) return {};
    QString name;
    if (!WaitUntil([&] {
            for (const QString& each : OutputNames())
                if (!before.contains(each)) name = each;
            return !name.isEmpty();
        }, kStartMs))
        return {};
    const QRect wanted(spec.position, spec.size);
    // The exit code is not looked at: the wait for the wanted geometry decides.
    SwayMsg({QStringLiteral("output"), name, QStringLiteral("resolution"), Mode(spec.size), QStringLiteral("position"),
             QString::number(spec.position.x()), QString::number(spec.position.y())});
    return WaitUntil([&] { return OutputGeometry(name) == wanted; }, kStartMs) ? name : QString();
}

// Empty when swaymsg fails or no workspace has the focus.
QString SwaySession::FocusedWorkspace() const {
    const ToolRun run = SwayMsg({QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_workspaces")});
    for (const QJsonValue& value : QJsonDocument::fromJson(run.output).array())
        if (value.toObject().value(QLatin1String("focused")).toBool())
            return value.toObject().value(QLatin1String("name")).toString();
    return {};
}

// The "-" sends grim's PNG to standard output. The image is null if grim fails.
QImage SwaySession::Picture(const QString& output, bool withPointer) const {
    QStringList arguments{QStringLiteral("-o"), output};
    if (withPointer) arguments << QStringLiteral("-c");
    arguments << QStringLiteral("-");
    QImage image;
    image.loadFromData(Run(QStringLiteral("grim"), arguments).output, "PNG");
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// Takes layout coordinates: (1680, 300) becomes "1680,300 1x1", a point 400 pixels into the second
// of the tests' two outputs. On failure the colour is invalid, and its channels read 0, so check
// isValid() before taking it for black.
QColor SwaySession::PixelAt(const QPoint& point) const {
    QImage image;
    image.loadFromData(Run(QStringLiteral("grim"), {QStringLiteral("-g"), QStringLiteral("%1,%2 1x1").arg(point.x()).arg(point.y()),
                                                    QStringLiteral("-")})
                           .output,
                       "PNG");
    return image.isNull() ? QColor() : QColor(image.pixel(0, 0));
}

bool AllBlack(const QImage& picture, int tolerance) {
    // A picture that could not be taken must not pass for a black one.
    if (picture.isNull()) return false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qRed(pixel) > tolerance || qGreen(pixel) > tolerance || qBlue(pixel) > tolerance) return false;
        }
    }
    return true;
}

// An existing file of the same name is reused, so two programs that share a file name cannot both
// be copied into one session. Empty if the copy fails.
QString SwaySession::RunnableCopy(const QString& program) const {
    const QString copy = FilePath(QFileInfo(program).fileName());
    if (!QFile::exists(copy) && !QFile::copy(program, copy)) return QString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    GiveTo(copy, user_);
    return copy;
}

// Holds a reference, so the session must outlive this object. Commands are sent only after the
// helper has reported "ready".
VirtualInput::VirtualInput(const SwaySession& session) : session_(session) {
    const QString program = session.RunnableCopy(QStringLiteral(CL_VIRTUAL_INPUT));
    if (program.isEmpty() || !session.Start(process_, program) || !process_.WaitForOutput("ready\n", 10000))
        throw std::runtime_error("no virtual input devices: " + process_.Log());
}

// Sends the point relative to the layout's corner, with the layout's size as the range: (1680,
// 300) on the two outputs gives "moveto 1680 300 2080 720". The layout is asked for each time, so
// an added output counts.
bool VirtualInput::MoveTo(const QPoint& point) {
    const QRect layout = session_.Layout();
    if (layout.isEmpty()) return false;
    return Send(QStringLiteral("moveto %1 %2 %3 %4")
                    .arg(point.x() - layout.x())
                    .arg(point.y() - layout.y())
                    .arg(layout.width())
                    .arg(layout.height()));
}

bool VirtualInput::Send(const QString& command) {
    // The number tells this answer from earlier ones still in the output, and the space after it
    // keeps "done 1 " from matching "done 12 ". The count goes up even when the command fails, in
    // step with the helper's answers.
    const QByteArray done = "done " + QByteArray::number(++sent_) + ' ';
    if (!process_.Write(command.toUtf8() + '\n') || !process_.WaitForOutput(done, 10000)) return false;
    const QByteArray output = process_.Output();
    return output.mid(output.indexOf(done) + done.size(), 2) == "ok";
}

}  // namespace cl::test
