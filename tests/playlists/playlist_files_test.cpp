/*
 * Checks how theme lists and playlists are kept on disk: records of fixed length with no
 * separators, 8 bytes for a group name and 60 for a clip path, filled with spaces. Tests that
 * touch the disk make their own temporary directory and give PlaylistFiles a path in it, so
 * nothing carries over between them. Saving is compared with literal bytes, and loading mostly
 * starts from prepared files, so a mistake shared by both directions does not cancel out. The rest
 * covers failed writes, the rules for group names and the conversion between paths and records.
 */
#include "playlists/playlist_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "store/file_test_helpers.h"
#include "support/temp_module_dir.h"

namespace cl {
namespace {

using test::TempModuleDir;

QByteArray Spaces(int n) { return QByteArray(n, ' '); }

// "default" takes one space and "water" three, giving two records of 8 bytes.
TEST(ThemeList, TwoGroupsAreSixteenBytes) {
    TempModuleDir dir;
    const PlaylistFiles files(dir.Path());
    ASSERT_TRUE(files.SaveThemeList({QStringLiteral("default"), QStringLiteral("water")}));
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), QByteArray("default water   "));

    // Replaces the file just saved, so the load is checked on bytes that SaveThemeList did not
    // write.
    dir.CopyFixture(QStringLiteral("clthemes_default_water.dat"), kThemeListFile);
    EXPECT_EQ(files.LoadThemeList(), QStringList({QStringLiteral("default"), QStringLiteral("water")}));
}

// Five names take 40 bytes. Writing 16 over the front without shortening the file would leave
// three old groups behind.
TEST(ThemeList, SavingTwoOverFiveLeavesTwoRecords) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("clthemes_five.dat"), kThemeListFile);
    const PlaylistFiles files(dir.Path());
    ASSERT_EQ(files.LoadThemeList().size(), 5);
    ASSERT_TRUE(files.SaveThemeList({QStringLiteral("beach"), QStringLiteral("city")}));
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), QByteArray("beach   city    "));
}

// Trailing spaces go first, then the name is cut or filled to 8. "toolongname" loses its last
// three letters for good, and "exactly8" gets no fill, so only the length marks where a record
// ends.
TEST(ThemeList, NamesTrimmedThenCutOrFilled) {
    TempModuleDir dir;
    const PlaylistFiles files(dir.Path());
    ASSERT_TRUE(files.SaveThemeList({QStringLiteral("a  "), QStringLiteral("toolongname"), QStringLiteral("exactly8")}));
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), QByteArray("a       toolongnexactly8"));
    EXPECT_EQ(files.LoadThemeList(),
              QStringList({QStringLiteral("a"), QStringLiteral("toolongn"), QStringLiteral("exactly8")}));
}

// Loading has a side effect: a missing list is created with 0 bytes, and the result is simply
// empty.
TEST(ThemeList, AbsentFileIsCreatedEmpty) {
    TempModuleDir dir;
    EXPECT_TRUE(PlaylistFiles(dir.Path()).LoadThemeList().isEmpty());
    ASSERT_TRUE(dir.Exists(kThemeListFile));
    EXPECT_TRUE(dir.ReadBytes(kThemeListFile).isEmpty());
}

struct SaveCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QList<QByteArray> entries;
    // The whole file as it should be after saving, not just the new part.
    QByteArray bytes;
};

// Used only by the parameterized test. The plain TEST cases under the same suite name further down
// do not derive from it.
class PlaylistSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(PlaylistSave, WritesSpaceFilledRecords) {
    TempModuleDir dir;
    const SaveCase& c = GetParam();
    dir.CopyFixture(QStringLiteral("playlist_three.dat"), QStringLiteral("water.dat"));  // something to replace
    const PlaylistFiles files(dir.Path());
    ASSERT_TRUE(files.SavePlaylistFile(QStringLiteral("water.dat"), c.entries));
    // Comparing the whole file shows that nothing of the three older records survives; the empty
    // list must bring it down to 0 bytes.
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("water.dat")), c.bytes);
}

// The text runs to 64 characters. Both users take left(61), one byte more than a record holds, and
// expect left(60) back.
const QByteArray kSixtyOne = "/home/user/videos/a-rather-long-directory-name/clip-number-1.avi";

// Each expected record adds up to 60, as in 18 characters of path and 42 spaces. Backslashes are
// stored as given, and the order is the caller's: "/b.avi" stays ahead of "/a.mov".
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistSave,
    ::testing::Values(
        SaveCase{"WindowsPath", {"C:\\VIDEOS\\SURF.AVI"}, "C:\\VIDEOS\\SURF.AVI" + Spaces(42)},
        SaveCase{"LinuxPath", {"/home/user/videos/surf.avi"}, "/home/user/videos/surf.avi" + Spaces(34)},
        SaveCase{"LongPathCutToSixty", {kSixtyOne.left(61)}, kSixtyOne.left(60)},
        SaveCase{"RecordOrderKept", {"/b.avi", "/a.mov"}, "/b.avi" + Spaces(54) + "/a.mov" + Spaces(54)},
        SaveCase{"EmptyListLeavesEmptyFile", {}, QByteArray("")}),
    [](const auto& info) { return info.param.name; });

TEST(PlaylistLoad, ThreeRecordsInOrderFillIsNotPartOfThePath) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("playlist_three.dat"), QStringLiteral("default.dat"));
    PlaylistFiles files(dir.Path());
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("default.dat")).records;
    ASSERT_EQ(loaded.size(), 3);
    // A loaded record keeps its fill, here 21 characters and 39 spaces. Callers must go through
    // RecordPath or TrimRecord to get a usable path, and spaces inside a name survive that.
    EXPECT_EQ(loaded[0], "/media/cdrom/surf.avi" + Spaces(39));
    EXPECT_EQ(RecordPath(loaded[0]), QStringLiteral("/media/cdrom/surf.avi"));
    EXPECT_EQ(TrimRecord(loaded[1]), "C:\\VIDEOS\\SURF.AVI");
    EXPECT_EQ(RecordPath(loaded[2]), QStringLiteral("/home/user/My Clips/wave.mov"));
}

// The cut is silent: saving returns true, and the last character is simply gone on reading back.
TEST(PlaylistLoad, SixtyOneCharacterPathReadsBackAsSixty) {
    TempModuleDir dir;
    PlaylistFiles files(dir.Path());
    ASSERT_TRUE(files.SavePlaylistFile(QStringLiteral("water.dat"), {kSixtyOne.left(61)}));
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("water.dat")).records;
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], kSixtyOne.left(60));
}

TEST(PlaylistLoad, AbsentFileIsCreatedEmptyUnderEitherName) {
    for (const QString& name : {QStringLiteral("default.dat"), QStringLiteral("\\default.dat"),
                                QStringLiteral("/default.dat"), QStringLiteral("default.dat   ")}) {
        // A new directory for each spelling, so that each one has to create the file itself. The
        // listing at the end then shows that no second file appeared under the odd name.
        TempModuleDir dir;
        PlaylistFiles files(dir.Path());
        QList<QByteArray> loaded = files.ReadPlaylist(name).records;
        EXPECT_EQ(loaded.size(), 0) << name.toStdString();
        EXPECT_TRUE(loaded.isEmpty());
        EXPECT_TRUE(dir.Exists(QStringLiteral("default.dat"))) << name.toStdString();
        EXPECT_TRUE(dir.ReadBytes(QStringLiteral("default.dat")).isEmpty());
        EXPECT_EQ(test::EntriesOf(dir.Path()), QStringList{QStringLiteral("default.dat")});
    }
}

// A failed read and a missing file both give no records; only the error text tells them apart.
TEST(PlaylistLoad, AFileThatCannotBeReadGivesItsReasonAndNoRecords) {
    TempModuleDir dir;
    QDir(dir.Path()).mkdir(QStringLiteral("default.dat"));  // a directory where the file should be
    PlaylistFiles files(dir.Path());
    const PlaylistRead read = files.ReadPlaylist(QStringLiteral("default.dat"));
    EXPECT_TRUE(read.records.isEmpty());
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_TRUE(files.ReadPlaylist(QStringLiteral("other.dat")).error.isEmpty()) << "an absent file is no error";
}

TEST(PlaylistLoad, DamagedFileLoadsItsWholeRecords) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("playlist_damaged_130.dat"), kBackupPlaylistFile);
    PlaylistFiles files(dir.Path());
    // 130 bytes are two whole records and 10 bytes over. The remainder is ignored on loading and
    // disappears only when the list is saved again, at 120 bytes.
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("\\vidback.dat")).records;
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(RecordPath(loaded[0]), QStringLiteral("/videos/one.avi"));
    EXPECT_EQ(RecordPath(loaded[1]), QStringLiteral("/videos/two.mov"));
    EXPECT_EQ(dir.ReadBytes(kBackupPlaylistFile).size(), 130);  // loading never rewrites

    ASSERT_TRUE(files.SavePlaylistFile(kBackupPlaylistFile, loaded));
    EXPECT_EQ(dir.ReadBytes(kBackupPlaylistFile).size(), 120);
}

TEST(PlaylistLoad, AtMostMaxRecords) {
    TempModuleDir dir;
    QByteArray bytes;
    // The loop runs to kMaxRecords inclusive, one record too many. Each holds its own index, so a
    // last record of kMaxRecords - 1 shows that the extra one was dropped from the end, not the
    // front.
    for (int k = 0; k <= kMaxRecords; ++k) bytes += QByteArray::number(k).leftJustified(kPlaylistRecordLength, ' ');
    dir.WriteBytes(QStringLiteral("big.dat"), bytes);
    PlaylistFiles files(dir.Path());
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("big.dat")).records;
    ASSERT_EQ(loaded.size(), kMaxRecords);
    EXPECT_EQ(TrimRecord(loaded.last()), QByteArray::number(kMaxRecords - 1));
}

// Ten records need 600 bytes against a limit of 100. The save must report failure, leave the old
// bytes as they were and leave no partly written file in the directory.
TEST(PlaylistSave, FullDiskKeepsTheOldList) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("playlist_three.dat"), QStringLiteral("default.dat"));
    const QByteArray original = dir.ReadBytes(QStringLiteral("default.dat"));
    const PlaylistFiles files(dir.Path());
    QList<QByteArray> many(10, "/videos/clip.avi");
    const auto written =
        test::RunWithFileSizeLimit(100, [&] { return files.SavePlaylistFile(QStringLiteral("default.dat"), many); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("default.dat")), original);
    EXPECT_EQ(test::EntriesOf(dir.Path()), QStringList{QStringLiteral("default.dat")});

    // Two names need 16 bytes and the first alone would fit in 8. No list existed before, so none
    // may exist after the failure.
    const auto themes = test::RunWithFileSizeLimit(
        8, [&] { return files.SaveThemeList({QStringLiteral("one"), QStringLiteral("two")}); });
    ASSERT_TRUE(themes.has_value());
    EXPECT_FALSE(*themes);
    EXPECT_FALSE(dir.Exists(kThemeListFile));
}

// The directory "gone" is not there; both saves report false.
TEST(PlaylistSave, MissingModuleDirectoryFails) {
    TempModuleDir dir;
    const PlaylistFiles files(dir.FilePath(QStringLiteral("gone")));
    EXPECT_FALSE(files.SavePlaylistFile(QStringLiteral("default.dat"), {"/a.avi"}));
    EXPECT_FALSE(files.SaveThemeList({QStringLiteral("default")}));
}

// Only the text of the path is built here, so the directory need not exist.
TEST(PlaylistFiles, PathOfDropsLeadingSeparatorAndTrailingSpaces) {
    const PlaylistFiles files(QStringLiteral("/opt/cinelume"));
    EXPECT_EQ(files.PathOf(QStringLiteral("water.dat")), QStringLiteral("/opt/cinelume/water.dat"));
    EXPECT_EQ(files.PathOf(QStringLiteral("\\vidback.dat")), QStringLiteral("/opt/cinelume/vidback.dat"));
    EXPECT_EQ(files.PathOf(QStringLiteral("/vidback.dat  ")), QStringLiteral("/opt/cinelume/vidback.dat"));
}

TEST(GroupNames, FileNamesAndValidity) {
    EXPECT_EQ(GroupFileName(QStringLiteral("water")), QStringLiteral("water.dat"));
    EXPECT_EQ(GroupFileName(QStringLiteral("water   ")), QStringLiteral("water.dat"));
    EXPECT_EQ(GroupFileName(kDefaultGroup), QStringLiteral("default.dat"));

    // Valid names have 1 to 8 plain ASCII letters or digits; "a" and "abcdefgh" sit at the two
    // ends.
    for (const char* name : {"a", "water", "abcdefgh", "Group12", "12345678"})
        EXPECT_TRUE(IsGroupNameText(QString::fromLatin1(name))) << name;
    for (const char* name : {"", "abcdefghi", "my group", "a.b", "../x", "a/b", "wa_ter", "caf\xe9"})
        EXPECT_FALSE(IsGroupNameText(QString::fromLatin1(name))) << name;
    // Unicode counts this character as a letter, so a check based on general letter classes would
    // wrongly let it in.
    EXPECT_FALSE(IsGroupNameText(QString::fromUtf8("ｗater")));  // full-width letter

    // Reserved words can pass the text rule above, so they need a check of their own. Case and
    // trailing spaces do not matter, but the whole word must match: "vidbac" and "clthemes1" are
    // free.
    for (const char* name : {"clthemes", "CLTHEMES", "VidBack", "vidback  "})
        EXPECT_TRUE(IsReservedGroupName(QString::fromLatin1(name))) << name;
    for (const char* name : {"backup", "default", "vidbac", "clthemes1"})
        EXPECT_FALSE(IsReservedGroupName(QString::fromLatin1(name))) << name;
}

TEST(GroupNames, DeleteRemovesOnlyTheGroupsOwnFile) {
    TempModuleDir dir;
    // The module directory sits one level down, so "../outside" points at a real file inside the
    // temporary directory. If the name were followed, that file would be lost and the test would
    // notice.
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("module")));
    for (const QString& name : {QStringLiteral("water.dat"), kThemeListFile, kBackupPlaylistFile})
        dir.WriteBytes(QStringLiteral("module/") + name, "x");
    dir.WriteBytes(QStringLiteral("outside.dat"), "x");
    const PlaylistFiles files(dir.FilePath(QStringLiteral("module")));
    files.DeleteGroupPlaylist(QStringLiteral("clthemes"));
    files.DeleteGroupPlaylist(QStringLiteral("VIDBACK"));
    files.DeleteGroupPlaylist(QStringLiteral("../outside"));
    files.DeleteGroupPlaylist(QStringLiteral("absent"));
    EXPECT_TRUE(dir.Exists(QStringLiteral("module/") + kThemeListFile));
    EXPECT_TRUE(dir.Exists(QStringLiteral("module/") + kBackupPlaylistFile));
    EXPECT_TRUE(dir.Exists(QStringLiteral("outside.dat")));
    // An ordinary name must still work; without this, a delete that did nothing would pass.
    files.DeleteGroupPlaylist(QStringLiteral("water"));
    EXPECT_FALSE(dir.Exists(QStringLiteral("module/water.dat")));
}

// Paths are stored as UTF-8, so an accented letter such as "ü" takes two of a record's bytes.
// PathRecord adds no fill itself.
TEST(Records, PathBytesPassUnchanged) {
    const QString path = QString::fromUtf8("/home/jürgen/Vidéos/été.mov");
    const QByteArray record = PathRecord(path);
    EXPECT_EQ(record, QByteArray("/home/j\xc3\xbcrgen/Vid\xc3\xa9os/\xc3\xa9t\xc3\xa9.mov"));
    EXPECT_EQ(RecordPath(record + Spaces(10)), path);
    // Only trailing spaces count as fill; leading ones belong to the path. A record of nothing but
    // spaces gives an empty result.
    EXPECT_EQ(TrimRecord("  a b  "), QByteArray("  a b"));
    EXPECT_EQ(TrimRecord(Spaces(60)), QByteArray());
}

}  // namespace
}  // namespace cl
