#include "dist/saver_support.h"

#include "dist/x_server.h"
#include "support/test_clips.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace cl::test {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray Record(const QByteArray& text, int length) { return text.leftJustified(length, ' ', true); }

}  // namespace

// A short prefix keeps the clip paths inside their 60-byte records.
InstalledSaver::InstalledSaver() : root_(QDir::tempPath() + QStringLiteral("/cl-XXXXXX")) {
    if (!root_.isValid()) throw std::runtime_error("no temporary prefix");
    int code = -1;
    RunTool(QStringLiteral(CL_CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(CL_BUILD_DIR), QStringLiteral("--prefix"), root_.path()},
            QProcessEnvironment::systemEnvironment(), &code, 60000);
    if (code != 0) throw std::runtime_error("cmake --install failed");
}

QString InstalledSaver::Program() const { return root_.filePath(QStringLiteral("bin/cinelume")); }

QString InstalledSaver::ModuleDir() const { return root_.filePath(QStringLiteral("lib/cinelume")); }

QString InstalledSaver::FilePath(const QString& name) const { return QDir(ModuleDir()).filePath(name); }

QByteArray InstalledSaver::ReadBytes(const QString& name) const {
    QFile file(FilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InstalledSaver::HandTo(const TestUser& user) const {
    ::chmod(QFile::encodeName(root_.path()).constData(), 0755);  // QTemporaryDir makes it 0700
    GiveTo(ModuleDir(), user);
}

void PrepareGroupIn(const QString& moduleDir, const QStringList& clips) {
    const QDir dir(moduleDir);
    QByteArray playlist;
    for (const QString& clip : clips) {
        const QString copy = dir.filePath(QFileInfo(clip).fileName());
        CopyClip(clip, copy);
        if (QFile::encodeName(copy).size() > 60) throw std::runtime_error("clip path too long for a record");
        playlist += Record(QFile::encodeName(copy), 60);
    }
    WriteFile(dir.filePath(QStringLiteral("clthemes.dat")), Record("default", 8));
    WriteFile(dir.filePath(QStringLiteral("default.dat")), playlist);
    WriteFile(dir.filePath(QStringLiteral("cl.ini")), "[THEME]\nTheme=default\n");
    WriteFile(dir.filePath(QStringLiteral("win.ini")), "[MCIAVI]\nDefaultVideo=Window\n");
}

TestUser UnprivilegedUser() {
    if (::geteuid() != 0) {
        const passwd* self = ::getpwuid(::geteuid());
        return {::geteuid(), ::getegid(), self ? QString::fromLocal8Bit(self->pw_name) : QString()};
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user nobody");
    return {nobody->pw_uid, nobody->pw_gid, QStringLiteral("nobody")};
}

void GiveTo(const QString& path, const TestUser& user) {
    if (::geteuid() != 0) return;
    ::chown(QFile::encodeName(path).constData(), user.uid, user.gid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) ::lchown(QFile::encodeName(it.next()).constData(), user.uid, user.gid);
}

void RunAs(QProcess& process, const TestUser& user) {
    if (::geteuid() == user.uid) return;
    process.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(126);
    });
}

QStringList VisibleWindows(const QProcessEnvironment& environment, const QString& windowClass) {
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                    QStringLiteral("^") + QRegularExpression::escape(windowClass) + QStringLiteral("$")},
                   environment)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList VisibleWindowsNamed(const QProcessEnvironment& environment, const QString& name) {
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QStringLiteral("^") + QRegularExpression::escape(name) + QStringLiteral("$")},
                   environment)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect WindowGeometry(const QProcessEnvironment& environment, const QString& window) {
    const QString info = RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, environment);
    auto value = [&](const char* key) {
        const QRegularExpression line(QLatin1String(key) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
}

QImage Screenshot(const QProcessEnvironment& environment, const QString& window) {
    QProcess import;
    import.setProcessEnvironment(environment);
    import.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    if (!import.waitForFinished(20000)) throw std::runtime_error("import did not finish");
    QImage image;
    image.loadFromData(import.readAllStandardOutput(), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb pixel, QColor colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace cl::test
