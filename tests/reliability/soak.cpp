// A soak run of the real saver: very short clips, many clip changes, memory and descriptors
// of the saver process at the start and at the end. Needs an X display (run it under
// scripts/with-xvfb.sh; scripts/soak.sh does).
//
//   cl_soak [CHANGES] [window|fullscreen|both] [--max-fd-growth N]
//
// Clip changes are counted from outside: the saver (the locker's video child, whose memory and
// descriptors are measured) holds the clip it plays open, so a new
// clip file among its descriptors is one change. Exit status 1 when the saver ended or
// stalled, or when its descriptors grew by more than N.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "support/child_process.h"
#include "support/test_clips.h"

namespace {

struct Sample {
    long rssKb = 0, hwmKb = 0;
    int fds = 0;
};

long StatusKb(const QByteArray& status, const char* key) {
    const qsizetype at = status.indexOf(key);
    return at < 0 ? -1 : status.mid(at + qstrlen(key)).trimmed().split(' ').value(0).toLong();
}

Sample Measure(qint64 pid) {
    Sample sample;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        sample.rssKb = StatusKb(text, "VmRSS:");
        sample.hwmKb = StatusKb(text, "VmHWM:");
    }
    sample.fds = static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System).size());
    return sample;
}

// The soak clip the saver holds open, or empty.
// The process that plays: the locker's video child (the run itself is the locker).
qint64 VideoOf(qint64 run) {
    const QList<qint64> video = cl::test::LockChildrenOf(run, "video");
    return video.isEmpty() ? 0 : video.first();
}

QString OpenClip(qint64 player) {
    for (const QString& file : cl::test::OpenFilesOf(player))
        if (file.contains(QLatin1String("/soak-clip-"))) return file;
    return {};
}

struct Result {
    bool ok = false;
    Sample start, end;
    int changes = 0;
    double seconds = 0;
};

Result Soak(const QStringList& clips, const QByteArray& display, int changes) {
    Result result;
    cl::test::ModuleProcess saver;
    saver.WriteGroup(clips, display);
    saver.ForwardOutput();
    if (!saver.Start()) return result;
    qint64 pid = 0;
    QString last;
    QElapsedTimer sinceChange, total;
    sinceChange.start();
    total.start();
    // The start is taken after the first few changes, once libmpv's core is warm.
    const int warmUp = 3;
    while (result.changes < changes + warmUp) {
        // Also the pace of the polls: it returns after 10 ms while the saver runs.
        if (saver.WaitForExit(10)) {
            std::fprintf(stderr, "soak: the saver ended after %d changes\n", result.changes);
            return result;
        }
        if (sinceChange.elapsed() > 10000) {
            std::fprintf(stderr, "soak: no clip change for 10 s after %d changes\n", result.changes);
            saver.Kill();
            return result;
        }
        if (pid == 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) pid = VideoOf(saver.Pid());
        const QString now = pid != 0 ? OpenClip(pid) : QString();
        if (!now.isEmpty() && now != last) {
            last = now;
            ++result.changes;
            sinceChange.restart();
            if (result.changes == warmUp) {
                result.start = Measure(pid);
                total.restart();
            }
        }
    }
    result.end = Measure(pid);
    result.changes -= warmUp;
    result.seconds = total.elapsed() / 1000.0;
    saver.End(5000);
    result.ok = true;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int changes = 2000;
    QByteArrayList modes{"Window", "240 Line Fullscreen"};
    int maxFdGrowth = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--max-fd-growth") && i + 1 < argc) maxFdGrowth = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "window")) modes = {"Window"};
        else if (!std::strcmp(argv[i], "fullscreen")) modes = {"240 Line Fullscreen"};
        else if (!std::strcmp(argv[i], "both")) {}
        else changes = std::atoi(argv[i]);
    }
    QStringList clips;
    const char* colours[] = {"red", "green", "blue", "yellow", "white", "cyan", "magenta", "gray"};
    for (const char* colour : colours)
        clips << cl::test::MakeClip({.name = QStringLiteral("soak-clip-%1.avi").arg(QLatin1String(colour)),
                                     .width = 160, .height = 120, .seconds = 0.2, .color = colour});
    bool ok = true;
    for (const QByteArray& mode : modes) {
        const Result r = Soak(clips, mode, changes);
        std::printf("soak %-19s %s: %d clip changes in %.1f s\n", mode.constData(), r.ok ? "ok" : "FAILED", r.changes,
                    r.seconds);
        std::printf("  start: VmRSS %ld kB, VmHWM %ld kB, %d descriptors\n", r.start.rssKb, r.start.hwmKb, r.start.fds);
        std::printf("  end:   VmRSS %ld kB, VmHWM %ld kB, %d descriptors\n", r.end.rssKb, r.end.hwmKb, r.end.fds);
        std::fflush(stdout);
        if (!r.ok) ok = false;
        if (r.ok && maxFdGrowth >= 0 && r.end.fds - r.start.fds > maxFdGrowth) {
            std::printf("  descriptors grew by %d (more than %d)\n", r.end.fds - r.start.fds, maxFdGrowth);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
