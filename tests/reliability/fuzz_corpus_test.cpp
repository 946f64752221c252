// Replays the committed fuzz corpus (seeds and the inputs that once found a fault) through
// the fuzz targets' own checks, in the normal build.
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "fuzz/fuzz_checks.h"

namespace {

using Check = std::function<std::string(const QByteArray&)>;

// Passes each file's whole content to the check, where an empty string means the input held; any
// other text is reported with the target and file name.
void ReplayCorpus(const QString& target, const Check& check) {
    const QDir dir(QStringLiteral(CL_FUZZ_CORPUS) + QLatin1Char('/') + target);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // A missing or empty directory lists no names, and the loop would then pass without checking
    // anything.
    ASSERT_FALSE(names.isEmpty()) << "no corpus in " << dir.path().toStdString();
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        // An unreadable file ends this replay at once, while a failed check below lets the
        // remaining inputs run.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(check(file.readAll()), "") << target.toStdString() << "/" << name.toStdString();
    }
}

TEST(FuzzCorpus, IniInputsKeepTheirProperties) {
    // One workspace serves every input of the replay; the lambda holds it by reference, so it must
    // outlive the call.
    const cl::fuzz::Workspace ws;
    ReplayCorpus(QStringLiteral("ini"), [&](const QByteArray& in) { return cl::fuzz::CheckIniInput(ws, in); });
}

TEST(FuzzCorpus, PlaylistInputsKeepTheirProperties) {
    const cl::fuzz::Workspace ws;
    ReplayCorpus(QStringLiteral("playlists"), [&](const QByteArray& in) { return cl::fuzz::CheckPlaylistInput(ws, in); });
}

TEST(FuzzCorpus, VerifierInputsKeepTheirProperties) {
    ReplayCorpus(QStringLiteral("verifier"), [](const QByteArray& in) { return cl::fuzz::CheckVerifierInput(in); });
}

TEST(FuzzCorpus, LockLineInputsKeepTheirProperties) {
    ReplayCorpus(QStringLiteral("lock_lines"), [](const QByteArray& in) { return cl::fuzz::CheckLockLinesInput(in); });
}

}  // namespace
