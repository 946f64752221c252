/*
 * Prepares a module directory with settings and playlists, runs the module there as a child
 * process, and observes it through command-line X tools. The playlist, settings and environment
 * have to be in place before Start; the waits then poll the process state or fresh screenshots
 * until a time limit. Tool calls block until the tool ends or times out, and a failure comes back
 * as empty output, which the callers see as no windows or a null image.
 */
#include "saver_harness.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <cstdlib>

#include "support/test_clips.h"
#include "support/wait.h"

namespace cl::test {

// The tool's exit code is not looked at: whatever it printed is returned, and only a timeout or a
// failed start gives an empty result.
QByteArray RunTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return tool.readAllStandardOutput();
}

namespace {

// Without SkipEmptyParts the final newline would add an empty entry, and no output would count as
// one window.
QStringList Lines(const QByteArray& output) {
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

QStringList VisibleWindowsNamed(const QString& pattern) {
    return Lines(RunTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", pattern}));
}

QStringList VisibleWindowsOf(qint64 pid) {
    return Lines(RunTool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)}));
}

void MovePointer(int x, int y) {
    // Not --sync: it waits for ever when the pointer is already there.
    RunTool(QStringLiteral("xdotool"), {"mousemove", QString::number(x), QString::number(y)});
}

void PressKey(const QString& key) { RunTool(QStringLiteral("xdotool"), {"key", key}); }

QImage GrabScreen() {
    QImage image;
    image.loadFromData(RunTool(QStringLiteral("import"), {"-window", "root", "png:-"}), "PNG");
    return image;
}

// The limit is inclusive and applies per channel: at 60, (195, 60, 0) is near pure red, but (194,
// 0, 0) is not.
bool Near(QRgb pixel, QColor colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// dir is declared before module_ and process_, so it exists when the module is installed and
// outlives the process object.
SaverProcess::SaverProcess() : module_(dir.InstallModule()) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(dir.Path());
}

SaverProcess::~SaverProcess() {
    if (!Running()) return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void SaverProcess::WritePlaylist(const QString& fileName, const QStringList& clips) {
    QByteArray bytes;
    for (const QString& clip : clips) {
        const QByteArray path = QFile::encodeName(clip.startsWith(dir.Path()) ? clip : Local(clip));
        // Padding does not cut, so a path must fit in 60 bytes or the records after it shift; two
        // clips give 120 bytes.
        bytes += path.leftJustified(60, ' ');
    }
    dir.WriteBytes(fileName, bytes);
}

QString SaverProcess::Local(const QString& clip) {
    const QString path = dir.FilePath(QFileInfo(clip).fileName());
    // Copies are keyed by file name alone, so clips from different directories need different
    // names.
    if (!QFileInfo::exists(path)) CopyClip(clip, path);
    return path;
}

void SaverProcess::WriteGroup(const QStringList& clips, const QByteArray& display, const QByteArray& extra) {
    // extra follows the last section, so it must open with its own section header unless it
    // belongs to [AUDIO STATUS].
    dir.WriteBytes(QStringLiteral("cl.ini"),
                   "[THEME]\nTheme=default\n[RANDOMIZE]\nRANDM=0\n[AUDIO STATUS]\nAUDIO=0\n" + extra);
    dir.WriteBytes(QStringLiteral("win.ini"), "[MCIAVI]\nDefaultVideo=" + display + "\n");
    dir.WriteBytes(QStringLiteral("clthemes.dat"), QByteArray("default").leftJustified(8, ' '));
    WritePlaylist(QStringLiteral("default.dat"), clips);
}

void SaverProcess::SetEnvironment(const QString& name, const QString& value) {
    QProcessEnvironment environment = process_.processEnvironment();
    // An environment set on a QProcess replaces the inherited one, so the first call starts from
    // the system's and later calls add to it.
    if (environment.isEmpty()) environment = QProcessEnvironment::systemEnvironment();
    environment.insert(name, value);
    process_.setProcessEnvironment(environment);
}

void SaverProcess::Start(const QStringList& arguments) {
    process_.start(module_, arguments);
    process_.waitForStarted(5000);
}

bool SaverProcess::WaitForExit(int timeoutMs) {
    return WaitUntil([this] { return !Running(); }, timeoutMs);
}

QString SaverProcess::Output() {
    // readAll drains the process buffer, so output_ keeps the earlier text for later calls.
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
}

bool SaverProcess::WaitForCentre(QColor colour, int timeoutMs) {
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    return WaitUntil(
        [&] {
            const QImage screen = GrabScreen();
            // A failed grab counts as "not yet" and is tried again until the timeout.
            return !screen.isNull() && Near(screen.pixel(centre), colour);
        },
        timeoutMs);
}

}  // namespace cl::test
