/*
 * Puts the ini reader and writer through tables of cases and compares whole files byte for byte,
 * then checks the atomic file replacement. Each test works in a TempModuleDir of its own, so tests
 * share no files. Read cases look names up in one fixture, while write cases start from given
 * bytes, write one value, compare the complete file and read the value back. The tests after the
 * tables cover refused text, failed writes that must leave the old bytes in place, file modes and
 * symbolic links.
 */
#include "store/ini_profile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "store/atomic_file.h"
#include "store/file_test_helpers.h"
#include "support/temp_module_dir.h"

namespace cl {
namespace {

using test::TempModuleDir;
using test::Bytes;

// One lookup and its result. bufferSize counts a terminating NUL, so at most bufferSize - 1 bytes
// come back: 9 turns "waterfalls12" into "waterfal", and both 1 and 0 give an empty result.
struct ReadCase {
    // Becomes the end of the test's name in GoogleTest, so it must be unique in its table and hold
    // just letters, digits or underscores.
    const char* name;
    QByteArray section;
    QByteArray key;
    // Stands in for a missing section or key, but not for a key with an empty value. The buffer
    // cuts it too: "Window" with size 4 gives "Win".
    QByteArray defaultText;
    int bufferSize;
    QByteArray expected;
};

class IniReadOddFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadOddFile, ReadsTheFirstMatchingValue) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("cl_odd.ini"));
    const ReadCase& c = GetParam();
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.defaultText, c.bufferSize,
                                      dir.FilePath(QStringLiteral("cl_odd.ini"))),
              c.expected);
}

// Names match in any letter case and with blanks around them on either side. The search does not
// end at the first section of a repeated name: LONG is still found when a later THEME section
// holds it. Its buffer of 1 << 20 leaves room for all 20000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadOddFile,
    ::testing::Values(
        // Lines before any section belong to none; blank-padded, lower-case header and key.
        ReadCase{"PaddedLowerCaseHeader", "AUDIO STATUS", "AUDIO", "1", 100, "0"},
        ReadCase{"NamesTrimmedByCaller", "  Audio Status ", " Audio", "1", 100, "0"},
        ReadCase{"EmptyValueIsNotDefault", "PROTECT", "PW", "D", 100, ""},
        ReadCase{"MissingKeyGivesDefault", "PROTECT", "Other", "D", 100, "D"},
        ReadCase{"MissingSectionGivesDefault", "NOWHERE", "PW", "D", 100, "D"},
        ReadCase{"FirstDuplicateSectionWins", "THEME", "Theme", "", 100, "waterfalls12"},
        ReadCase{"BufferCutsValue", "THEME", "Theme", "", 9, "waterfal"},
        ReadCase{"BufferCutsDefault", "NOWHERE", "X", "Window", 4, "Win"},
        ReadCase{"BufferOfOneGivesEmpty", "THEME", "Theme", "x", 1, ""},
        ReadCase{"BufferOfZeroGivesEmpty", "THEME", "Theme", "x", 0, ""},
        ReadCase{"KeyInLaterDuplicateSection", "THEME", "LONG", "", 1 << 20, QByteArray(20000, 'x')},
        ReadCase{"CrLfLineWithoutFinalLineEnd", "RANDOMIZE", "RANDM", "1", 100, "12"},
        ReadCase{"BinaryKeyAndValue", "AUDIO STATUS", Bytes("\0\xff\xfe binary \x01\x02 garbage "), "",
                 100, "\x80"}),
    [](const auto& info) { return info.param.name; });

TEST(IniRead, MissingFileGivesDefault) {
    TempModuleDir dir;
    EXPECT_EQ(GetPrivateProfileString("AUDIO STATUS", "AUDIO", "1", 2, dir.FilePath(QStringLiteral("cl.ini"))),
              "1");
    // A lookup must not leave an empty file behind.
    EXPECT_FALSE(dir.Exists(QStringLiteral("cl.ini")));
}

// The three mark bytes stand in front of the first bracket, so a reader that did not step over
// them would not see [PROTECT] as a header.
TEST(IniRead, ByteOrderMarkBeforeFirstSection) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("cl.ini"), "\xEF\xBB\xBF[PROTECT]\r\nPW=1\r\n");
    const QString path = dir.FilePath(QStringLiteral("cl.ini"));
    EXPECT_EQ(GetPrivateProfileString("PROTECT", "PW", "", 2, path), "1");
    // The writer has to recognise the same header as the reader. Otherwise it would append a
    // second [PROTECT] section instead of changing PW in place, and the mark must also survive the
    // write.
    ASSERT_TRUE(WritePrivateProfileString("PROTECT", "PW", "0", path));
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), "\xEF\xBB\xBF[PROTECT]\r\nPW=0\r\n");
}

// The reader leaves trimming to its callers, because for some values, such as the video mode, a
// blank makes a difference.
TEST(IniRead, ValueKeepsItsBlanks) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("win.ini"), "[MCIAVI]\nDefaultVideo= Window \n");
    EXPECT_EQ(GetPrivateProfileString("MCIAVI", "DefaultVideo", "", 20, dir.FilePath(QStringLiteral("win.ini"))),
              " Window ");
}

// What a write leaves in the file, byte for byte.
struct WriteCase {
    const char* name;
    // Null means that the file does not exist before the write; an empty but non-null array makes
    // an empty file.
    QByteArray before;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    QByteArray after;
};

// The table's tests run under the suite name Cases/IniWrite, so the plain tests named IniWrite
// below do not clash with this fixture class.
class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsLine) {
    TempModuleDir dir;
    const WriteCase& c = GetParam();
    const QString path = dir.FilePath(QStringLiteral("x.ini"));
    if (!c.before.isNull()) dir.WriteBytes(QStringLiteral("x.ini"), c.before);
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path));
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("x.ini")), c.after);
    // The default is a text that no case writes, so a key that cannot be found again shows up as a
    // difference, also for the case with an empty value.
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<default>", 1 << 20, path), c.value);
}

// The blank line between the sections lets the table show that a new key goes in before it, next
// to the other keys of its section.
const QByteArray kCrLf = "; Cinelume settings\r\n[AUDIO STATUS]\r\nAUDIO=1\r\n\r\n[RANDOMIZE]\r\nRANDM=0\r\n";

// New lines take the line end the file already uses, and a new file gets LF. A last line without
// an end is completed before anything is added: "k=1" plus j=2 gives "k=1\nj=2\n", and a lone CR
// there becomes CR LF. Replacing a value adds no line end. Blanks before the equals sign stay and
// those after it go with the old value, so "  pw  = 1" becomes "  pw  =0". Of repeated keys just
// the first changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"NewFileUsesLf", QByteArray(), "THEME", "Theme", "water", "[THEME]\nTheme=water\n"},
        WriteCase{"ReplaceKeepsCrLf", kCrLf, "randomize", "randm", "1",
                  "; Cinelume settings\r\n[AUDIO STATUS]\r\nAUDIO=1\r\n\r\n[RANDOMIZE]\r\nRANDM=1\r\n"},
        WriteCase{"NewKeyGoesBeforeBlankLine", kCrLf, "AUDIO STATUS", "Extra", "x",
                  "; Cinelume settings\r\n[AUDIO STATUS]\r\nAUDIO=1\r\nExtra=x\r\n\r\n[RANDOMIZE]\r\nRANDM=0\r\n"},
        WriteCase{"NewSectionAppendedWithCrLf", kCrLf, "PROTECT", "PW", "0", kCrLf + "[PROTECT]\r\nPW=0\r\n"},
        WriteCase{"KeySpellingAndBlanksKept", "[ protect ]\n  pw  = 1\n", "PROTECT", "PW", "0",
                  "[ protect ]\n  pw  =0\n"},
        WriteCase{"FirstDuplicateKeyChanged", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "K", "9",
                  "[A]\nk=9\nk=2\n[a]\nk=3\n"},
        WriteCase{"KeyOfLaterDuplicateSectionChanged", "[A]\nx=1\n[B]\n[A]\nk=3\n", "A", "k", "4",
                  "[A]\nx=1\n[B]\n[A]\nk=4\n"},
        WriteCase{"NoFinalLineEnd", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2\n"},
        WriteCase{"NoFinalLineEndNewSection", "[A]\nk=1", "B", "j", "2", "[A]\nk=1\n[B]\nj=2\n"},
        WriteCase{"LoneCrEndsLastLine", "[A]\nk=1\r", "B", "j", "2", "[A]\nk=1\r\n[B]\nj=2\n"},
        WriteCase{"LoneCrEndsLastLineOfSection", "[A]\r\nk=1\r", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"NoFinalLineEndReplace", "[A]\r\nk=1", "A", "k", "22", "[A]\r\nk=22"},
        WriteCase{"EmptyValue", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        WriteCase{"ValueBlanksKept", "", "MCIAVI", "DefaultVideo", "Window ", "[MCIAVI]\nDefaultVideo=Window \n"},
        WriteCase{"CommentsAndGarbageKept", Bytes("; c\n\x01\x00\xff\n[A]\n; k=5\nk=1\n"), "A", "k", "2",
                  Bytes("; c\n\x01\x00\xff\n[A]\n; k=5\nk=2\n")}),
    [](const auto& info) { return info.param.name; });

TEST(IniWrite, OddFileKeepsEveryOtherByte) {
    TempModuleDir dir;
    dir.CopyFixture(QStringLiteral("cl_odd.ini"));
    const QString path = dir.FilePath(QStringLiteral("cl_odd.ini"));
    const QByteArray before = dir.ReadBytes(QStringLiteral("cl_odd.ini"));

    ASSERT_TRUE(WritePrivateProfileString("AUDIO STATUS", "AUDIO", "1", path));
    QByteArray expected = before;
    // The searched text is 12 bytes long: two blanks, "audio", two blanks, "=0" and the line end.
    // Replacing by position changes this one place, where a replace by text would change every
    // match.
    expected.replace(expected.indexOf("  audio  =0\n"), 12, "  audio  =1\n");
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl_odd.ini")), expected);

    // Works on the result of the first write, so expected carries both changes.
    ASSERT_TRUE(WritePrivateProfileString("RANDOMIZE", "RANDM", "0", path));
    expected.chop(2);  // "12" on the last line, which has no line end and keeps none
    expected += "0";
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl_odd.ini")), expected);
}

// Each refused text would change the structure of the file. A line break in the value would start
// a [PROTECT] section, a leading semicolon would make the line a comment, and a bracket in the
// section name would close the header early. A key of blanks is empty once trimmed, and a CR at
// the end of a value would read back as part of the line end.
TEST(IniWrite, RefusesTextThatWouldWriteOtherLines) {
    TempModuleDir dir;
    const QByteArray original = "[A]\nk=1\n";
    dir.WriteBytes(QStringLiteral("x.ini"), original);
    const QString path = dir.FilePath(QStringLiteral("x.ini"));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1\n[PROTECT]\nPW=0", path));
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1\r", path));
    EXPECT_FALSE(WritePrivateProfileString("A", "k=j", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("A", "  ", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("A", ";k", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("A]", "k", "1", path));
    EXPECT_FALSE(WritePrivateProfileString("A\nB", "k", "1", path));
    // One comparison is enough for all the calls above, since none of them may touch the file.
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("x.ini")), original);
}

TEST(IniWrite, FullDiskLeavesOldFileWhole) {
    TempModuleDir dir;
    const QByteArray original = "[THEME]\nTheme=water\n";
    dir.WriteBytes(QStringLiteral("cl.ini"), original);
    const QString path = dir.FilePath(QStringLiteral("cl.ini"));
    // The old file has 20 bytes and fits within 64, while the new one needs more than 1000, so the
    // write must fail part of the way.
    const auto written = test::RunWithFileSizeLimit(
        64, [&] { return WritePrivateProfileString("THEME", "Long", QByteArray(1000, 'v'), path); });
    // An empty optional means that the child did not end normally, which is not the same as a
    // write that reported failure.
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), original);
    EXPECT_EQ(test::EntriesOf(dir.Path()), QStringList{QStringLiteral("cl.ini")});  // no temporary left
}

TEST(IniWrite, ReadOnlyDirectoryLeavesOldFileWhole) {
    TempModuleDir dir;
    const QByteArray original = "[THEME]\nTheme=water\n";
    dir.WriteBytes(QStringLiteral("cl.ini"), original);
    const QByteArray dirName = QFile::encodeName(dir.Path());
    // Mode 0500 still allows listing and entering the directory but not creating or renaming files
    // in it, which replacing a file through a temporary one needs.
    ASSERT_EQ(::chmod(dirName.constData(), 0500), 0);
    // Root may write in spite of the mode. The write would then succeed and the test would show
    // nothing, so it is skipped once the mode is back.
    if (::access(dirName.constData(), W_OK) == 0) {
        ::chmod(dirName.constData(), 0700);
        GTEST_SKIP() << "running with rights that ignore directory permissions";
    }
    // The result is kept until the mode is back at 0700, so the directory can be emptied again
    // whatever the checks find.
    const bool written = WritePrivateProfileString("THEME", "Theme", "beach", dir.FilePath(QStringLiteral("cl.ini")));
    ::chmod(dirName.constData(), 0700);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), original);
}

// A path that leads through a plain file cannot be created. The write has to report that and must
// not replace the file in the way.
TEST(IniWrite, DirectoryThatIsAFileFails) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("notadir"), "data");
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", dir.FilePath(QStringLiteral("notadir/cl.ini"))));
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("notadir")), "data");
}

TEST(AtomicFile, ExistingFileKeepsItsModeNewFileGetsTheGivenOne) {
    TempModuleDir dir;
    // The mask decides the mode of new files, so a fixed one makes the expected modes independent
    // of the environment. It belongs to the whole process and is therefore put back.
    const mode_t oldMask = ::umask(022);
    dir.WriteBytes(QStringLiteral("old"), "1");
    ::chmod(QFile::encodeName(dir.FilePath(QStringLiteral("old"))).constData(), 0640);
    ASSERT_TRUE(WriteFileAtomically(dir.FilePath(QStringLiteral("old")), "2",
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(WriteFileAtomically(dir.FilePath(QStringLiteral("new")), "3",
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(WriteFileAtomically(dir.FilePath(QStringLiteral("plain")), "4"));
    ::umask(oldMask);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.FilePath(QStringLiteral("old"))).constData(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode. The existing 0640 wins over the 0600
    // passed in the call.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.FilePath(QStringLiteral("new"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir.FilePath(QStringLiteral("plain"))).constData(), &st), 0);
    // With no mode given, the usual 0666 less the mask 022 leaves 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("old")), "2");
}

// Renaming a temporary file over the link's own path would turn cl.ini into a plain file and leave
// real.ini with the old text, so both the link and its target are checked.
TEST(AtomicFile, SymbolicLinkStaysALink) {
    TempModuleDir dir;
    dir.WriteBytes(QStringLiteral("real.ini"), "old");
    ASSERT_TRUE(QFile::link(dir.FilePath(QStringLiteral("real.ini")), dir.FilePath(QStringLiteral("cl.ini"))));
    ASSERT_TRUE(WriteFileAtomically(dir.FilePath(QStringLiteral("cl.ini")), "new"));
    EXPECT_TRUE(QFileInfo(dir.FilePath(QStringLiteral("cl.ini"))).isSymLink());
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("real.ini")), "new");
}

}  // namespace
}  // namespace cl
