// Damaged settings and playlist files: each gets a defined reading, and what is written
// afterwards keeps every good record and every other line.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "playlists/playlist_files.h"
#include "store/password_verifier.h"
#include "store/settings.h"
#include "support/temp_module_dir.h"

namespace {

using cl::PlaylistFiles;
using cl::Settings;
using cl::test::TempModuleDir;

// A byte string literal with its NUL bytes.
template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) { return QByteArray(text, N - 1); }

// Pads with blanks to the fixed record length, 60 bytes in the cases below, and cuts a longer path
// to it. "/videos/surf.avi" has 16 bytes and so gets 44 blanks.
QByteArray Record(const QByteArray& path) { return path.leftJustified(cl::kPlaylistRecordLength, ' ', true); }

// Records follow each other with no separator, so a record's place is its index times the record
// length. Paths that are already full records pass through unchanged, which lets the test below
// hand in wholeRecords directly.
QByteArray Records(const QList<QByteArray>& paths) {
    QByteArray bytes;
    for (const QByteArray& path : paths) bytes += Record(path);
    return bytes;
}

// --- playlist files ----------------------------------------------------------------------

struct PlaylistCase {
    const char* name;
    QByteArray bytes;
    QList<QByteArray> wholeRecords;  // what a load must give
};

class DamagedPlaylist : public ::testing::TestWithParam<PlaylistCase> {};

// Checks a full round trip: load the damaged bytes, append one record as an editor would, save,
// then compare both the raw file and a second load.
TEST_P(DamagedPlaylist, LoadsEveryWholeRecordAndASaveKeepsThem) {
    const PlaylistCase& c = GetParam();
    const TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("water.dat"), c.bytes);
    PlaylistFiles files(dir.Path());
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("water.dat")).records;
    EXPECT_EQ(loaded, c.wholeRecords);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("water.dat")), c.bytes) << "loading changed the file";

    // The editor adds a clip and saves: every good record is still there, byte for byte.
    QList<QByteArray> edited = loaded;
    edited << Record("/media/new.avi");
    ASSERT_TRUE(files.SavePlaylistFile(QStringLiteral("water.dat"), edited));
    // The expected file is built from the whole records alone, so a part record at the end of the
    // input must be gone after the save. Left in place, it would shift the new record off its 60
    // byte boundary.
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("water.dat")), Records(c.wholeRecords) + Record("/media/new.avi"));
    loaded = files.ReadPlaylist(QStringLiteral("water.dat")).records;
    EXPECT_EQ(loaded, edited);
}

const QByteArray kSurf = Record("/videos/surf.avi");
const QByteArray kWaves = Record("/videos/My Clips/waves.mov");

// Only length decides what counts as a record. TailOfAPartRecord has 60 + 60 + 11 = 131 bytes,
// which gives two records and drops 11 bytes; OneByteShort has 119 and gives one. Contents are not
// judged: NULs, line ends, bytes that are not UTF-8 and records of nothing but blanks must come
// back unchanged, which is why records are compared as bytes and not as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPlaylist,
    ::testing::Values(
        PlaylistCase{"TailOfAPartRecord", kSurf + kWaves + "/videos/cut", {kSurf, kWaves}},
        PlaylistCase{"OnlyAPartRecord", "/videos/cut.avi", {}},
        PlaylistCase{"OneByteShort", kSurf + kWaves.left(59), {kSurf}},
        PlaylistCase{"NulBytes", Record(Bytes("/videos/a\0b.avi")) + QByteArray(60, '\0'),
                     {Record(Bytes("/videos/a\0b.avi")), QByteArray(60, '\0')}},
        PlaylistCase{"NotUtf8", Record("/videos/caf\xe9/\xff\xfe.avi") + kSurf,
                     {Record("/videos/caf\xe9/\xff\xfe.avi"), kSurf}},
        PlaylistCase{"LineEndsInside", Record("/videos/a\r\nb.avi") + Record("\n\n\n"),
                     {Record("/videos/a\r\nb.avi"), Record("\n\n\n")}},
        PlaylistCase{"AllBlanks", QByteArray(120, ' '), {QByteArray(60, ' '), QByteArray(60, ' ')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedPlaylistFile, MoreRecordsThanACountHoldsLoadsTheFirst32767) {
    const TempModuleDir dir;
    QList<QByteArray> paths;
    for (int i = 0; i < 33000; ++i) paths << "/clips/" + QByteArray::number(i) + ".avi";
    dir.WriteBytes(QStringLiteral("big.dat"), Records(paths));
    PlaylistFiles files(dir.Path());
    QList<QByteArray> loaded = files.ReadPlaylist(QStringLiteral("big.dat")).records;
    // The file holds 33000 whole records, and the load must stop at the limit instead of failing
    // or wrapping round. Numbering starts at 0, so the 32767th record is clip 32766.
    ASSERT_EQ(loaded.size(), cl::kMaxRecords);
    EXPECT_EQ(loaded.last(), Record("/clips/32766.avi"));
}

// Names in this list take 8 bytes each, padded with blanks. The input has 8 + 8 + 8 + 8 + 3 = 35
// bytes: four whole records and the tail "sea", which is dropped.
TEST(DamagedGroupList, LoadsWholeRecordsAndASaveKeepsTheGoodNames) {
    const TempModuleDir dir;
    // Good names, a damaged one, a duplicate and a tail of a part record.
    dir.WriteBytes(cl::kThemeListFile, QByteArray("default water   ") + Bytes("a\0\xff\xfe    ") +
                                           "water   " + "sea");
    PlaylistFiles files(dir.Path());
    const QStringList names = files.LoadThemeList();
    // The damaged name and the duplicate both keep their places, so later names do not move up.
    // What the damaged one reads as is left open; only its neighbours are compared.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], QStringLiteral("default"));
    EXPECT_EQ(names[1], QStringLiteral("water"));
    EXPECT_EQ(names[3], QStringLiteral("water"));
    ASSERT_TRUE(files.SaveThemeList(names));
    const QStringList again = files.LoadThemeList();
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again[0], QStringLiteral("default"));
    EXPECT_EQ(again[1], QStringLiteral("water"));
    EXPECT_EQ(again[3], QStringLiteral("water"));
    // Four names of 8 bytes: the save writes whole records only, without the 3 byte tail.
    EXPECT_EQ(dir.ReadBytes(cl::kThemeListFile).size(), 32);
}

// --- settings files ----------------------------------------------------------------------

struct IniCase {
    const char* name;
    QByteArray contents;
    // What the readers give for it.
    int audio, protect;
    QString theme;
    QByteArray password;
};

// The factor is odd, so the sequence runs through all 256 byte values before it repeats, and 2048
// bytes hold each value eight times. The garbage therefore contains NULs, brackets, equals signs
// and line ends of its own, yet it is the same in each run.
const QByteArray kGarbage = [] {
    QByteArray bytes;
    for (int i = 0; i < 2048; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
    return bytes;
}();

class DamagedSettings : public ::testing::TestWithParam<IniCase> {};

// Reads each setting, writes a key that none of the cases contain, and reads everything again. It
// then writes a second key and repeats the reads, so a write that disturbs a neighbouring value
// shows up at the step that caused it.
TEST_P(DamagedSettings, ReadersGiveTheirValuesAndAWriteKeepsEveryOtherLine) {
    const IniCase& c = GetParam();
    const TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("cl.ini"), c.contents);
    const Settings settings(dir.Path());
    EXPECT_EQ(settings.ReadAudioSetting(), c.audio);
    EXPECT_EQ(settings.ReadProtectSetting(), c.protect);
    EXPECT_EQ(settings.ReadThemeSetting(), c.theme);
    EXPECT_EQ(settings.ReadPasswordSetting(), c.password);
    EXPECT_EQ(settings.ReadMonitorsSetting(), cl::MonitorsSetting::PrimaryOnly) << "a damaged file plays as today";

    // Writing one key changes that key alone.
    ASSERT_TRUE(settings.WriteSetting("RANDOMIZE", "RANDM", "0"));
    EXPECT_EQ(settings.ReadRandomSetting(), 0);
    EXPECT_EQ(settings.ReadAudioSetting(), c.audio);
    EXPECT_EQ(settings.ReadProtectSetting(), c.protect);
    EXPECT_EQ(settings.ReadThemeSetting(), c.theme);
    EXPECT_EQ(settings.ReadPasswordSetting(), c.password);
    const QByteArray after = dir.ReadBytes(QStringLiteral("cl.ini"));
    // A last line without a line end may have to be finished before a new section can follow, so
    // the comparison stops after the last '\n'. For NoFinalLineEnd that leaves everything up to
    // and including "[THEME]"; the unfinished Theme line is covered by the theme check above.
    // Contents that end in '\n' must be kept in full as the start of the new file.
    EXPECT_TRUE(after.startsWith(c.contents.endsWith('\n') || c.contents.isEmpty()
                                     ? c.contents
                                     : c.contents.left(c.contents.lastIndexOf('\n') + 1)))
        << "the lines before the new key changed";
    // And writing a key that exists replaces only its value.
    ASSERT_TRUE(settings.WriteSetting("PROTECT", "PW", "1"));
    // Only DuplicateSectionsAndKeys has a PW line beforehand; in the other cases this write adds
    // one. The value must read as 1 either way.
    EXPECT_EQ(settings.ReadProtectSetting(), 1);
    EXPECT_EQ(settings.ReadAudioSetting(), c.audio);
    EXPECT_EQ(settings.ReadThemeSetting(), c.theme);
    EXPECT_EQ(settings.ReadPasswordSetting(), c.password);
    // The key added by the first write must survive the second.
    EXPECT_EQ(settings.ReadRandomSetting(), 0);
}

// The expected values after the contents are audio, protect, theme and password. A missing key
// reads as 1, 0, an empty theme and an empty password. Among duplicates the first one wins, in a
// repeated section as well as for a repeated key. A value stops at a NUL, so "wa\0ter" gives "wa",
// and a lone '\r' at the end of the file is not part of it. A theme of a million letters comes
// back as its first 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSettings,
    ::testing::Values(
        IniCase{"BinaryGarbageAround", kGarbage + "\n[AUDIO STATUS]\nAUDIO=0\n" + kGarbage + "\n[THEME]\nTheme=sea\n" + kGarbage,
                0, 0, QStringLiteral("sea"), ""},
        IniCase{"NoFinalLineEnd", "[AUDIO STATUS]\r\nAUDIO=0\r\n[THEME]\r\nTheme=water", 0, 0, QStringLiteral("water"), ""},
        IniCase{"CutBetweenCrAndLf", "[AUDIO STATUS]\r\nAUDIO=0\r\n[THEME]\r\nTheme=water\r", 0, 0,
                QStringLiteral("water"), ""},
        IniCase{"NoFinalLineEndAfterHeader", "[THEME]\nTheme=water\n[PROTECT]", 1, 0, QStringLiteral("water"), ""},
        IniCase{"VeryLongLines", "; " + QByteArray(1 << 20, 'c') + "\n[THEME]\nTheme=" + QByteArray(1 << 20, 't') +
                                     "\n[AUDIO STATUS]\nAUDIO=0\n",
                0, 0, QStringLiteral("tttttttt"), ""},
        IniCase{"DuplicateSectionsAndKeys",
                "[THEME]\nTheme=first\nTheme=second\n[AUDIO STATUS]\nAUDIO=0\n[THEME]\nTheme=third\n[PROTECT]\nPW=0\n",
                0, 0, QStringLiteral("first"), ""},
        IniCase{"NulInValues", Bytes("[THEME]\nTheme=wa\0ter\n[PASSWORD]\nPword=ab\0cd\n"), 1, 0,
                QStringLiteral("wa"), "ab"},
        IniCase{"OnlyGarbage", kGarbage, 1, 0, QString(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the theme, the password value is not shortened: all 20 + 1048576 bytes must come back.
TEST(DamagedSettingsFile, AHugePasswordValueIsReadWholeAndRefusedQuickly) {
    const TempModuleDir dir;
    const QByteArray huge = "pbkdf2-sha256$10000$" + QByteArray(1 << 20, 'a');
    dir.WriteBytes(QStringLiteral("cl.ini"), "[PASSWORD]\nPword=" + huge + "\n");
    const QByteArray stored = Settings(dir.Path()).ReadPasswordSetting();
    EXPECT_EQ(stored, huge);
    EXPECT_FALSE(cl::CheckPassword(QStringLiteral("a"), stored));
    // An empty entry must be refused too, since a stored value that cannot be matched is not the
    // same as having no password.
    EXPECT_FALSE(cl::CheckPassword(QString(), stored));
}

// A directory in the file's place cannot be read as settings, so the readers give the values they
// use for missing keys.
TEST(DamagedSettingsFile, SettingsFileThatIsADirectoryGivesDefaultsAndRefusesWrites) {
    const TempModuleDir dir;
    ASSERT_TRUE(QDir(dir.Path()).mkdir(QStringLiteral("cl.ini")));
    const Settings settings(dir.Path());
    EXPECT_EQ(settings.ReadAudioSetting(), 1);
    EXPECT_EQ(settings.ReadProtectSetting(), 0);
    EXPECT_FALSE(settings.WriteSetting("PROTECT", "PW", "1"));
    // The refused write must leave the directory where it is and not clear it away to make room
    // for a file.
    EXPECT_TRUE(QFileInfo(dir.FilePath(QStringLiteral("cl.ini"))).isDir());
}

}  // namespace
