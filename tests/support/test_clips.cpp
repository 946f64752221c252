/*
 * Makes test videos and files of random bytes once and keeps them in a cache directory that test
 * processes share. A name already in the cache is returned as it is. Otherwise the file is written
 * under a temporary name and renamed when finished. MakeClip chooses the codecs from the name's
 * suffix and has ffmpeg draw the pictures and the tone itself, so no source media are needed.
 * CopyClip gives a test its own copy, which leaves the cached one in place for the others.
 */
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
    // The rename is a single step because the temporary name lies beside the final one, on the
    // same file system. When two processes make the same clip, the later rename replaces the
    // earlier file, and a reader that has the old one open keeps it.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot publish test clip");
}

// How a clip is written for the container its name asks for: AVI and QuickTime (and any other
// name) hold MJPEG and PCM, which are in every ffmpeg build and decode without a GPU; the other
// containers hold a codec they commonly carry.
struct Container {
    const char* suffix;
    const char* format;
    QStringList video;  // codec and its options
    QStringList audio;
};

// The suffix must be in lower case, since the comparison is case-sensitive; MakeClip lowers it
// first. "m4v" gives the mp4 format with H.264 and AAC, while a suffix not in the table, or none,
// falls through to AVI.
Container ContainerFor(const QString& suffix) {
    const QStringList mjpeg{QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"), QStringLiteral("-pix_fmt"), QStringLiteral("yuvj420p")};
    const QStringList h264{QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    const QStringList pcm{QStringLiteral("pcm_s16le")};
    const QStringList aac{QStringLiteral("aac")};
    const QStringList vorbis{QStringLiteral("libvorbis")};
    const Container containers[] = {
        {"mov", "mov", mjpeg, pcm},
        {"mp4", "mp4", h264, aac},
        {"m4v", "mp4", h264, aac},
        {"mkv", "matroska", h264, aac},
        {"webm", "webm", {QStringLiteral("libvpx"), QStringLiteral("-b:v"), QStringLiteral("1M"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}, vorbis},
        {"mpg", "mpeg", {QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("5")}, {QStringLiteral("mp2")}},
        {"mpeg", "mpeg", {QStringLiteral("mpeg2video"), QStringLiteral("-q:v"), QStringLiteral("5")}, {QStringLiteral("mp2")}},
        {"ogv", "ogg", {QStringLiteral("libtheora"), QStringLiteral("-q:v"), QStringLiteral("7")}, vorbis},
    };
    for (const Container& container : containers)
        if (suffix == QLatin1String(container.suffix)) return container;
    return {"avi", "avi", mjpeg, pcm};
}

}  // namespace

QString MakeClip(const ClipSpec& spec) {
    const QString path = QDir(CacheDir()).filePath(spec.name);
    // The name alone is the cache key, and the cache outlives the run. A spec with another size,
    // colour or length needs another name, or it gets the earlier clip.
    if (QFileInfo::exists(path)) return path;
    const QString suffix = QFileInfo(spec.name).suffix().toLower();
    // The process id keeps parallel processes off each other's unfinished file. For "red.AVI" in
    // process 42 this ends in "red.AVI.part42.avi".
    const QString temp = path + QStringLiteral(".part%1.").arg(QCoreApplication::applicationPid()) + suffix;
    const QString size = QStringLiteral("%1x%2").arg(spec.width).arg(spec.height);
    const QString duration = QString::number(spec.seconds);
    QStringList args{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i")};
    // A red clip with the default size, rate and length asks for
    // "color=c=red:size=320x240:rate=25:duration=1".
    if (spec.color.isEmpty())
        args << QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(spec.fps).arg(duration);
    else
        args << QStringLiteral("color=c=%1:size=%2:rate=%3:duration=%4").arg(spec.color, size).arg(spec.fps).arg(duration);
    if (spec.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(duration);
    const Container container = ContainerFor(suffix);
    args << QStringLiteral("-c:v") << container.video;
    if (spec.audio) args << QStringLiteral("-c:a") << container.audio;
    // The format is named outright, because ffmpeg could not derive one from a suffix that
    // ContainerFor does not know.
    args << QStringLiteral("-f") << QString::fromLatin1(container.format);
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
    // The fixed seed makes the bytes the same whenever the file has to be made again.
    QRandomGenerator generator(12345);
    for (char& c : data) c = static_cast<char>(generator.bounded(256));
    const QString temp = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write garbage file");
    // Closing writes out buffered bytes before the file appears under its final name.
    file.close();
    Publish(temp, path);
    return path;
}

void CopyClip(const QString& clip, const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(clip, path)) throw std::runtime_error("cannot copy clip");
}

}  // namespace cl::test
