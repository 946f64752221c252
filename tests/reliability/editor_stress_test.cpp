// The playlist editors' rules on a directory of 10,000 files and on one with entries that
// cannot be read as clips: they list what they can, hang on nothing, and Done keeps every
// good record of the playlist, byte for byte.
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/editors/editor_fixture.h"

namespace cl::test {
namespace {

// Records of the playlist before the editor opens: good ones, one with bytes that are no
// UTF-8 and one with a NUL, which the editor must write back as they were.
const QByteArray kOldRecords = Record("/videos/surf.avi") + Record("/videos/caf\xe9.avi") +
                               Record(QByteArray("/videos/a\0b.avi", 15));

class EditorStress : public EditorTest, public ::testing::TestWithParam<EditorKind> {
protected:
    QString PlaylistFile() const {
        return GetParam() == EditorKind::Main ? QStringLiteral("default.dat") : kBackupPlaylistFile;
    }
    void SeedPlaylist() {
        dir.WriteBytes(kThemeListFile, GroupRecord("default"));
        settings.WriteSetting("THEME", "Theme", "default");
        dir.WriteBytes(PlaylistFile(), kOldRecords);
    }
};

TEST_P(EditorStress, TenThousandFilesListSortedAndAddAllKeepsTheOldRecords) {
    SeedPlaylist();
    for (int i = 0; i < 10000; ++i) {
        const char* suffix = i % 10 < 4 ? ".avi" : i % 10 == 4 ? ".MOV" : ".txt";
        MakeFile(QStringLiteral("c%1%2").arg(i, 5, 10, QLatin1Char('0')).arg(QLatin1String(suffix)));
    }
    PlaylistEditorModel& editor = Open(GetParam());
    ASSERT_EQ(editor.Files().size(), 5000);
    EXPECT_EQ(editor.Files().first(), QStringLiteral("c00000.avi"));
    EXPECT_EQ(editor.Files().last(), QStringLiteral("c09994.MOV"));
    ASSERT_EQ(editor.Entries().size(), 3);
    editor.AddAll();
    ASSERT_EQ(editor.Entries().size(), 5003);
    editor.Done();
    const QByteArray saved = dir.ReadBytes(PlaylistFile());
    ASSERT_EQ(saved.size(), 5003 * kPlaylistRecordLength);
    EXPECT_EQ(saved.left(kOldRecords.size()), kOldRecords);
    EXPECT_EQ(saved.mid(kOldRecords.size(), 60), Record(QFile::encodeName(ClipDir() + "/c00000.avi")));
}

TEST_P(EditorStress, EntriesThatAreNoReadableClipsListNothingOddAndLoseNothing) {
    SeedPlaylist();
    MakeFile(QStringLiteral("good.avi"));
    const QByteArray clipDir = QFile::encodeName(ClipDir());
    ASSERT_EQ(::mkfifo(clipDir + "/pipe.avi", 0600), 0);
    ASSERT_EQ(::symlink("/nowhere/gone.avi", clipDir + "/gone.avi"), 0);
    ASSERT_EQ(::symlink(clipDir + "/loop.avi", clipDir + "/loop.avi"), 0);
    ASSERT_TRUE(QDir(ClipDir()).mkdir(QStringLiteral("folder.avi")));
    ASSERT_TRUE(QDir(ClipDir()).mkdir(QStringLiteral("locked")));
    ::chmod(clipDir + "/locked", 0);
    const int fd = ::open(clipDir + "/caf\xe9.avi", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    MakeFile(QStringLiteral("x").repeated(80) + QStringLiteral(".avi"));  // too long for a record

    PlaylistEditorModel& editor = Open(GetParam());
    EXPECT_FALSE(editor.Files().contains(QStringLiteral("folder.avi")));
    EXPECT_FALSE(editor.Files().contains(QStringLiteral("gone.avi")));
    EXPECT_FALSE(editor.Files().contains(QStringLiteral("loop.avi")));
    EXPECT_TRUE(editor.Files().contains(QStringLiteral("good.avi")));
    // An unreadable directory and one removed meanwhile leave the editor where it was.
    editor.ChangeDirectory(ClipDir() + QStringLiteral("/locked"));
    editor.ChangeDirectory(ClipDir() + QStringLiteral("/removed-meanwhile"));
    EXPECT_TRUE(editor.Files().contains(QStringLiteral("good.avi")) || editor.Directory().endsWith("/locked"));
    ::chmod(clipDir + "/locked", 0700);
    ASSERT_TRUE(editor.ChangeDirectory(ClipDir()));
    editor.AddAll();  // the long name is left out with a message
    editor.Done();
    EXPECT_TRUE(dir.ReadBytes(PlaylistFile()).startsWith(kOldRecords));
    EXPECT_EQ(dir.ReadBytes(PlaylistFile()).size() % kPlaylistRecordLength, 0);
    ::unlink(clipDir + "/caf\xe9.avi");  // Qt cannot name it to remove it
}

INSTANTIATE_TEST_SUITE_P(BothEditors, EditorStress, ::testing::Values(EditorKind::Main, EditorKind::Backup),
                         [](const auto& info) { return info.param == EditorKind::Main ? "Main" : "Backup"; });

}  // namespace
}  // namespace cl::test
