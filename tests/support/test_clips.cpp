#include "support/test_clips.h"

#include "support/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>
#include <stdexcept>

namespace cl::test {
namespace {

QString CacheDir() {
    const QString dir = QStringLiteral(CL_CLIP_CACHE);
    QDir().mkpath(dir);
    return dir;
}

// Publishes a finished file under its final name, so that parallel tests never see half a clip.
void Publish(const QString& temp, const QString& path) {
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot publish test clip");
}

}  // namespace

QString MakeClip(const ClipSpec& spec) {
    const QString path = QDir(CacheDir()).filePath(spec.name);
    if (QFileInfo::exists(path)) return path;
    const QString suffix = QFileInfo(spec.name).suffix().toLower();
    const QString temp = path + QStringLiteral(".part%1.").arg(QCoreApplication::applicationPid()) + suffix;
    const QString size = QStringLiteral("%1x%2").arg(spec.width).arg(spec.height);
    const QString duration = QString::number(spec.seconds);
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i")};
    if (spec.color.isEmpty())
        args << QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(spec.fps).arg(duration);
    else
        args << QStringLiteral("color=c=%1:size=%2:rate=%3:duration=%4").arg(spec.color, size).arg(spec.fps).arg(duration);
    if (spec.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(duration);
    // MJPEG and PCM are in every ffmpeg build and decode without a GPU.
    args << QStringLiteral("-c:v") << QStringLiteral("mjpeg") << QStringLiteral("-q:v") << QStringLiteral("5")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuvj420p");
    if (spec.audio) args << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    args << QStringLiteral("-f") << (suffix == QLatin1String("mov") ? QStringLiteral("mov") : QStringLiteral("avi"));
    args << temp;
    const ToolRun ffmpeg = RunTool(QStringLiteral("ffmpeg"), args, {}, 120000);
    if (ffmpeg.exitCode != 0) {
        QFile::remove(temp);
        throw std::runtime_error(("ffmpeg failed: " + ffmpeg.errors).toStdString());
    }
    Publish(temp, path);
    return path;
}

QString MakeGarbageFile(const QString& name, int bytes) {
    const QString path = QDir(CacheDir()).filePath(name);
    if (QFileInfo::exists(path)) return path;
    QByteArray data(bytes, '\0');
    QRandomGenerator generator(12345);
    for (char& c : data) c = static_cast<char>(generator.bounded(256));
    const QString temp = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write garbage file");
    file.close();
    Publish(temp, path);
    return path;
}

void CopyClip(const QString& clip, const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(clip, path)) throw std::runtime_error("cannot copy clip");
}

}  // namespace cl::test
