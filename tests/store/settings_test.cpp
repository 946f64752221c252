/*
 * Checks how settings are read from and written to cl.ini and win.ini, each test in a directory of
 * its own. Three tables give file contents and the values the readers must return, including
 * defaults, cuts and odd text. The writer tests then go through the real files: values must read
 * back, modes must be right whatever the umask, and a failed write must leave the old value. Two
 * small tests at the end cover number parsing and centering.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <climits>
#include <sys/stat.h>

#include "store/display.h"
#include "store/file_test_helpers.h"
#include "support/temp_module_dir.h"

namespace cl {
namespace {

using test::TempModuleDir;

// What every reader gives for one "cl.ini" (null: no file at all).
struct ReadersCase {
    const char* name;
    // Null leaves the directory without a file, which must give the same results as a file that
    // lacks the keys.
    QByteArray clIni;
    int audio;
    int random;
    int protect;
    QByteArray password;
    QString theme;
};

// Fixture for the table. Its tests run as Cases/SettingsReaders, apart from the plain test of the
// same suite name below.
class SettingsReaders : public ::testing::TestWithParam<ReadersCase> {};

// Calls all five readers on each file, so a case about one key also checks that the others still
// give their defaults.
TEST_P(SettingsReaders, ReadAsTheSaverDoes) {
    TempModuleDir dir;
    const ReadersCase& c = GetParam();
    if (!c.clIni.isNull()) dir.WriteBytes(QStringLiteral("cl.ini"), c.clIni);
    const Settings settings(dir.Path());
    EXPECT_EQ(settings.ReadAudioSetting(), c.audio);
    EXPECT_EQ(settings.ReadRandomSetting(), c.random);
    EXPECT_EQ(settings.ReadProtectSetting(), c.protect);
    EXPECT_EQ(settings.ReadPasswordSetting(), c.password);
    EXPECT_EQ(settings.ReadThemeSetting(), c.theme);
}

// The defaults are 1 for audio, 1 for random and 0 for protect, and they apply only when the key
// is missing: an empty value reads as 0. Just the first character counts, so "12" gives 1, while
// "01" and " 1" give 0. The theme is cut to 8 characters, from "waterfalls12" to "waterfal", and
// ends at a NUL. The password is not cut to that length. Both lose their trailing blanks, but
// leading blanks of the password stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaders,
    ::testing::Values(
        ReadersCase{"NoFile", QByteArray(), 1, 1, 0, "", ""},
        ReadersCase{"AllOff", "[AUDIO STATUS]\nAUDIO=0\n[RANDOMIZE]\nRANDM=0\n[PROTECT]\nPW=0\n", 0, 0, 0, "", ""},
        ReadersCase{"EmptyValuesReadZero", "[AUDIO STATUS]\nAUDIO=\n[RANDOMIZE]\nRANDM=\n", 0, 0, 0, "", ""},
        ReadersCase{"OnlyFirstCharacterCounts", "[RANDOMIZE]\nRANDM=12\n[AUDIO STATUS]\nAUDIO=01\n", 0, 1, 0, "", ""},
        ReadersCase{"LetterReadsZero", "[PROTECT]\nPW=yes\n[AUDIO STATUS]\nAUDIO=on\n", 0, 1, 0, "", ""},
        ReadersCase{"LeadingBlankIsTheOneCharacter", "[AUDIO STATUS]\nAUDIO= 1\n", 0, 1, 0, "", ""},
        ReadersCase{"LowerCaseHeader", "[protect]\npw=1\n", 1, 1, 1, "", ""},
        ReadersCase{"BlanksInsideBrackets", "[ PROTECT  ]\nPW=1\n", 1, 1, 1, "", ""},
        ReadersCase{"TwelveCharacterTheme", "[THEME]\nTheme=waterfalls12\n", 1, 1, 0, "", "waterfal"},
        ReadersCase{"ThemeTrailingBlanksRemoved", "[THEME]\nTheme=water   \n", 1, 1, 0, "", "water"},
        ReadersCase{"ThemeCutAtNul", test::Bytes("[THEME]\nTheme=wa\0ter\n"), 1, 1, 0, "", "wa"},
        ReadersCase{"PasswordWholeValueTrailingBlanksRemoved",
                    "[PASSWORD]\nPword=a very long old clear password text  \n", 1, 1, 0,
                    "a very long old clear password text", ""},
        ReadersCase{"PasswordLeadingBlanksKept", "[PASSWORD]\nPword=  secret\n", 1, 1, 0, "  secret", ""}),
    [](const auto& info) { return info.param.name; });

TEST(SettingsReaders, ThemeBytesPassUnchanged) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("cl.ini"), "[THEME]\nTheme=\xe9t\xe9\xff\n");
    const QString theme = Settings(dir.Path()).ReadThemeSetting();
    // Each byte has to become one character with the same code, as Latin-1 does. Decoding as UTF-8
    // would replace these bytes, since they form no valid sequence, and the theme name could not
    // be turned back into its bytes.
    EXPECT_EQ(theme.toLatin1(), QByteArray("\xe9t\xe9\xff"));
}

// What "MONITORS" reads as for each stored form (null: no file at all).
struct MonitorsCase {
    const char* name;
    // Null means no file, as in ReadersCase.
    QByteArray clIni;
    MonitorsSetting expected;
};

class MonitorsReader : public ::testing::TestWithParam<MonitorsCase> {};

// Stricter than the readers for audio and random: the whole value, without the blanks around it,
// must be a single known digit.
TEST_P(MonitorsReader, OnlyTheThreeDigitsCountAndAnythingElseIsThePrimaryOnly) {
    TempModuleDir dir;
    const MonitorsCase& c = GetParam();
    if (!c.clIni.isNull()) dir.WriteBytes(QStringLiteral("cl.ini"), c.clIni);
    EXPECT_EQ(Settings(dir.Path()).ReadMonitorsSetting(), c.expected);
}

// "12" and "01" both fall back to PrimaryOnly here, though RANDM=12 reads as 1. Blanks and tabs
// around the digit are dropped, so " \t2  " is still 2. The value ends at a NUL before it is
// judged, so "2", NUL, "x" also counts as 2. Of two keys with the same name the first one decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorsReader,
    ::testing::Values(
        MonitorsCase{"NoFile", QByteArray(), MonitorsSetting::PrimaryOnly},
        MonitorsCase{"NoSection", "[AUDIO STATUS]\nAUDIO=1\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"OtherKeyOnly", "[MONITORS]\nMONITOR=1\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"Zero", "[MONITORS]\nMONITORS=0\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"One", "[MONITORS]\nMONITORS=1\n", MonitorsSetting::EachOwnClips},
        MonitorsCase{"Two", "[MONITORS]\nMONITORS=2\n", MonitorsSetting::SameClipOnAll},
        MonitorsCase{"CrLf", "[MONITORS]\r\nMONITORS=2\r\n", MonitorsSetting::SameClipOnAll},
        MonitorsCase{"NamesInAnyCaseAndBlanks", "[ monitors ]\n Monitors =1\n", MonitorsSetting::EachOwnClips},
        MonitorsCase{"BlanksAroundTheDigit", "[MONITORS]\nMONITORS= \t2  \n", MonitorsSetting::SameClipOnAll},
        MonitorsCase{"Empty", "[MONITORS]\nMONITORS=\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"BlanksOnly", "[MONITORS]\nMONITORS=   \n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"Three", "[MONITORS]\nMONITORS=3\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"Minus", "[MONITORS]\nMONITORS=-1\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"TwelveIsNoOne", "[MONITORS]\nMONITORS=12\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"LeadingZero", "[MONITORS]\nMONITORS=01\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"DigitAndText", "[MONITORS]\nMONITORS=1 monitor\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"Word", "[MONITORS]\nMONITORS=all\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"HighBytes", "[MONITORS]\nMONITORS=\xb2\xff\n", MonitorsSetting::PrimaryOnly},
        MonitorsCase{"CutAtNul", test::Bytes("[MONITORS]\nMONITORS=2\0x\n"), MonitorsSetting::SameClipOnAll},
        MonitorsCase{"FirstOfDuplicateKeys", "[MONITORS]\nMONITORS=1\nMONITORS=2\n", MonitorsSetting::EachOwnClips}),
    [](const auto& info) { return info.param.name; });

struct DefaultVideoCase {
    const char* name;
    // Null means no win.ini, which gives the default kDisplayWindow.
    QByteArray winIni;
    QString expected;
};

class DefaultVideo : public ::testing::TestWithParam<DefaultVideoCase> {};

// "240 Line Fullscreen" is exactly 19 characters long, so the limit just lets it through whole.
TEST_P(DefaultVideo, ReadsNineteenCharactersBlanksKept) {
    TempModuleDir dir;
    const DefaultVideoCase& c = GetParam();
    if (!c.winIni.isNull()) dir.WriteBytes(QStringLiteral("win.ini"), c.winIni);
    EXPECT_EQ(Settings(dir.Path()).ReadDefaultVideo(), c.expected);
}

// The two exclamation marks lie beyond the 19th character and are dropped, which makes that value
// equal to kDisplayFullscreen. An empty value stays empty and does not turn into the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultVideo,
    ::testing::Values(DefaultVideoCase{"NoFile", QByteArray(), kDisplayWindow},
                      DefaultVideoCase{"NoKey", "[MCIAVI]\nZoomBy2=0\n", kDisplayWindow},
                      DefaultVideoCase{"Fullscreen", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen\n", kDisplayFullscreen},
                      DefaultVideoCase{"CutToNineteen", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen!!\n",
                                       kDisplayFullscreen},
                      DefaultVideoCase{"CutAtNul", test::Bytes("[MCIAVI]\nDefaultVideo=Win\0dow\n"), "Win"},
                      DefaultVideoCase{"Empty", "[mciavi]\ndefaultvideo=\n", ""}),
    [](const auto& info) { return info.param.name; });

// A reader that trimmed would return "Window" and so change which mode a comparison with
// kDisplayWindow finds.
TEST(DefaultVideo, TrailingBlankIsKeptSoItIsNotWindow) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("win_window_blank.ini"), QStringLiteral("win.ini"));
    const QString mode = Settings(dir.Path()).ReadDefaultVideo();
    EXPECT_EQ(mode, QStringLiteral("Window "));
    EXPECT_NE(mode, kDisplayWindow);
}

TEST(SettingsWriters, ClIniIsCreatedForItsOwnerOnly) {
    TempModuleDir dir;
    // With a mask of 0 the system removes no rights, so the modes checked below must come from the
    // writers themselves.
    const mode_t oldMask = ::umask(0);  // even a permissive umask must not open it up
    const Settings settings(dir.Path());
    const bool written = settings.WriteSetting("PASSWORD", "Pword", "pbkdf2-sha256$1$00$00");
    const bool driverWritten = settings.WriteDriverSetting("DefaultVideo", "Window");
    ::umask(oldMask);
    // Checked only after the mask is back, because a failing ASSERT leaves the test at once and
    // would otherwise pass the open mask on to later tests.
    ASSERT_TRUE(written);
    ASSERT_TRUE(driverWritten);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settings.SettingsFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(settings.WinIniPath()).constData(), &st), 0);
    // win.ini may be read by everyone, but even with the open mask it must not become writable for
    // others, as 0666 would make it.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// WriteFileAtomically keeps the mode of an existing file, so a password written into an old 0644
// file would stay readable by others unless the settings writer narrows the mode itself.
TEST(SettingsWriters, AnOlderClIniReadableByOthersIsNarrowedOnTheNextWrite) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("cl.ini"), "[AUDIO STATUS]\nAUDIO=1\n");
    const Settings settings(dir.Path());
    ASSERT_EQ(::chmod(QFile::encodeName(settings.SettingsFilePath()).constData(), 0644), 0);
    ASSERT_TRUE(settings.WriteSetting("PASSWORD", "Pword", "pbkdf2-sha256$1$00$00"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settings.SettingsFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Narrowing the mode must not cost the settings that were already in the file.
    EXPECT_EQ(settings.ReadAudioSetting(), 1);
}

// Starts without any file, so the first write to each file also has to create it.
TEST(SettingsWriters, WrittenValuesReadBack) {
    TempModuleDir dir;
    const Settings settings(dir.Path());
    EXPECT_EQ(settings.SettingsFilePath(), dir.FilePath(QStringLiteral("cl.ini")));
    EXPECT_EQ(settings.WinIniPath(), dir.FilePath(QStringLiteral("win.ini")));
    ASSERT_TRUE(settings.WriteSetting("AUDIO STATUS", "AUDIO", "0"));
    ASSERT_TRUE(settings.WriteSetting("RANDOMIZE", "RANDM", "0"));
    ASSERT_TRUE(settings.WriteSetting("PROTECT", "PW", "1"));
    ASSERT_TRUE(settings.WriteSetting("THEME", "Theme", "water"));
    ASSERT_TRUE(settings.WriteDriverSetting("DefaultVideo", "240 Line Fullscreen"));
    EXPECT_EQ(settings.ReadAudioSetting(), 0);
    EXPECT_EQ(settings.ReadRandomSetting(), 0);
    EXPECT_EQ(settings.ReadProtectSetting(), 1);
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("water"));
    EXPECT_EQ(settings.ReadDefaultVideo(), kDisplayFullscreen);
    // New sections are appended in the order of the calls, with no blank lines between them. The
    // driver setting does not appear, as it went to win.ini.
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")),
              "[AUDIO STATUS]\nAUDIO=0\n[RANDOMIZE]\nRANDM=0\n[PROTECT]\nPW=1\n[THEME]\nTheme=water\n");
}

TEST(SettingsWriters, MonitorsIsWrittenAsItsDigitInItsOwnSectionAfterTheOthers) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("cl_crlf.ini"), QStringLiteral("cl.ini"));
    const QByteArray before = dir.ReadBytes(QStringLiteral("cl.ini"));
    const Settings settings(dir.Path());
    // The first round adds the section and the later ones must replace its digit. Comparing with
    // before plus a single section shows that no second section or key piles up, and that the CR
    // LF line ends of the file are taken over.
    for (const MonitorsSetting value :
         {MonitorsSetting::SameClipOnAll, MonitorsSetting::EachOwnClips, MonitorsSetting::PrimaryOnly}) {
        ASSERT_TRUE(settings.WriteMonitorsSetting(value));
        EXPECT_EQ(settings.ReadMonitorsSetting(), value);
        EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")),
                  before + "[MONITORS]\r\nMONITORS=" + QByteArray::number(static_cast<int>(value)) + "\r\n");
    }
    // The neighbouring settings still have the values from the fixture after three writes.
    EXPECT_EQ(settings.ReadAudioSetting(), 1);
    EXPECT_EQ(settings.ReadRandomSetting(), 0);
    EXPECT_EQ(settings.ReadProtectSetting(), 1);
}

TEST(SettingsWriters, AFailedMonitorsWriteSaysSoAndKeepsTheOldValue) {
    TempModuleDir dir;
    const Settings settings(dir.Path());
    ASSERT_TRUE(settings.WriteMonitorsSetting(MonitorsSetting::EachOwnClips));
    const QByteArray before = dir.ReadBytes(QStringLiteral("cl.ini"));
    // The limit of 8 bytes is shorter than the header [MONITORS] alone, so no complete new file
    // can be written. The child works on the same directory, so the parent sees whatever it left
    // there.
    const auto written = test::RunWithFileSizeLimit(
        8, [&] { return settings.WriteMonitorsSetting(MonitorsSetting::SameClipOnAll); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), before);
    EXPECT_EQ(settings.ReadMonitorsSetting(), MonitorsSetting::EachOwnClips);
    EXPECT_EQ(test::EntriesOf(dir.Path()), QStringList{QStringLiteral("cl.ini")});  // no temporary left
}

// The first option creates [MCIAVI] and each later one is added after the last key, so the order
// of the writes is the order in the file.
TEST(SettingsWriters, FixedDriverOptionsInOrder) {
    TempModuleDir dir;
    const Settings settings(dir.Path());
    WriteFixedDriverOptions(settings);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("win.ini")), "[MCIAVI]\nZoomBy2=0\nSkipFrames=1\nUseAVIFile=0\n");
    // Driver options belong in win.ini alone, and writing them must not create cl.ini.
    EXPECT_FALSE(dir.Exists(QStringLiteral("cl.ini")));
}

TEST(SettingsWriters, FailedWriteKeepsOldValue) {
    TempModuleDir dir;
    const Settings settings(dir.Path());
    ASSERT_TRUE(settings.WriteSetting("THEME", "Theme", "water"));
    // Old and new file are both 20 bytes long, so 16 is too little even though the file would not
    // grow. Writing in place would break off after "Theme=be" and lose the old value, which the
    // last check would notice.
    const auto written = test::RunWithFileSizeLimit(
        16, [&] { return settings.WriteSetting("THEME", "Theme", "beach"); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("water"));
}

// Leading blanks and tabs are skipped, a sign is accepted, and reading stops at the first
// character that does not fit, so "7x" gives 7 and " 1 2" gives 1. Text without a number gives 0.
// Fractions round to the nearest whole number and halves to the even one: 1.5 and 2.5 both give 2.
// Values beyond the range of int stop at INT_MAX or INT_MIN instead of wrapping.
TEST(ParseLeadingNumber, AsADecimalNumberParser) {
    const struct {
        QByteArray text;
        int value;
    } cases[] = {{"", 0},    {"1", 1},     {"0", 0},     {"  12", 12}, {"\t7", 7}, {"-3", -3},
                 {"+4", 4},  {"7x", 7},    {"abc", 0},   {"-", 0},     {"1.5", 2}, {"2.5", 2},
                 {"0.4", 0}, {" 1 2", 1}, {"99999999999", INT_MAX},     {"-99999999999", INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingNumber(c.text), c.value) << c.text.constData();
}

TEST(CenteredPosition, HalvesWithoutRounding) {
    // Odd differences must keep their half: (9600 - 4905) / 2 is 2347.5 and (7200 - 3001) / 2 is
    // 2099.5, which integer arithmetic would cut.
    const QPointF corner = CenteredPosition(QSizeF(9600, 7200), QSizeF(4905, 3001));
    EXPECT_DOUBLE_EQ(corner.x(), 2347.5);
    EXPECT_DOUBLE_EQ(corner.y(), 2099.5);
    // An item wider than its area gets a negative corner, (1000 - 1500) / 2 = -250, so it sticks
    // out equally on both sides instead of being held at 0.
    const QPointF larger = CenteredPosition(QSizeF(1000, 1000), QSizeF(1500, 1000));
    EXPECT_DOUBLE_EQ(larger.x(), -250.0);
    EXPECT_DOUBLE_EQ(larger.y(), 0.0);
}

}  // namespace
}  // namespace cl
