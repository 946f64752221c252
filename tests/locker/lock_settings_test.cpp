// The locker's own settings reader answers as the store's does: the same fixtures, the fuzz
// corpus of the INI reader and a table of odd bytes, each read by both.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "locker/lock_settings.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl::lock {
namespace {

// EXPECT and not ASSERT: a fatal check can only stand in a function that returns nothing. A file
// that cannot be opened marks the test as failed and reads as empty.
QByteArray Fixture(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Copies by size, so a zero byte inside a value is compared like any other and does not cut the
// string.
std::string Bytes(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

// Both readers over the same two files in a module directory of their own.
void ExpectSameAnswers(const QByteArray& clIni, const QByteArray& winIni, const std::string& what) {
    // A directory of its own for each pair, so no file of an earlier case can be read by mistake.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [name, bytes] : {std::pair{"cl.ini", clIni}, std::pair{"win.ini", winIni}}) {
        // The file object ends with each round of the loop and so writes out and closes its file
        // before either reader opens it.
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const Settings store(dir.path());
    const LockSettings mine = ReadLockSettings(QFile::encodeName(dir.path()).toStdString());
    // The store gives a number and the locker a yes or no: only 1 means yes, and every other
    // answer of the store must read as no.
    EXPECT_EQ(mine.protect, store.ReadProtectSetting() == 1) << what;
    EXPECT_EQ(mine.storedPassword, Bytes(store.ReadPasswordSetting())) << what;
    // Compared as Latin-1 bytes, the form in which the locker keeps the name, so bytes such as
    // 0xff in a theme's name are checked too.
    EXPECT_EQ(mine.group, Bytes(store.ReadThemeSetting().toLatin1())) << what;
    // Motion ends the lock unless the display mode is full screen, so a missing or misspelt mode
    // must come out as true.
    EXPECT_EQ(mine.motionEnds, store.ReadDefaultVideo() != kDisplayFullscreen) << what;
}

TEST(LockSettings, TheFixturesReadAsTheStoreReadsThem) {
    const QDir data(QStringLiteral(CL_TEST_DATA));
    const QByteArray winBlank = Fixture(data.filePath(QStringLiteral("win_window_blank.ini")));
    for (const char* name : {"cl_crlf.ini", "cl_odd.ini", "win_window_blank.ini"}) {
        const QByteArray bytes = Fixture(data.filePath(QString::fromLatin1(name)));
        // First the fixture stands for cl.ini only, beside a fixed win.ini. Then it stands for
        // both, so that what the readers take from win.ini is tried on the same odd bytes.
        ExpectSameAnswers(bytes, winBlank, name);
        ExpectSameAnswers(bytes, bytes, std::string(name) + " as both files");
    }
}

TEST(LockSettings, TheIniFuzzCorpusReadsAsTheStoreReadsIt) {
    const QDir corpus(QStringLiteral(CL_FUZZ_CORPUS) + QStringLiteral("/ini"));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // Without this an empty or misplaced corpus would pass, because the loop would compare
    // nothing.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QByteArray bytes = Fixture(corpus.filePath(name));
        ExpectSameAnswers(bytes, bytes, name.toStdString());
    }
}

TEST(LockSettings, OddBytesReadAsTheStoreReadsThem) {
    // What counts is that both readers agree, so no row says what the right answer is. The strings
    // with a zero byte carry a length, since they would end there otherwise; in "\0001" the escape
    // takes three digits, which gives a zero byte and then the character 1.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"[PROTECT]\nPW=1\n[PASSWORD]\nPword=$5$abc  \n[THEME]\nTheme=NATURE\n", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen\n"},
        {"[protect]\r\npw=1\r\n[password]\r\npword= x y \r\n", "[mciavi]\r\ndefaultvideo=240 Line Fullscreen\r\n"},
        {"\xEF\xBB\xBF[PROTECT]\nPW=1", "\xEF\xBB\xBF[MCIAVI]\nDefaultVideo=240 Line Fullscreen  "},
        {"[PROTECT]\nPW= 1\n", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen x\n"},
        {"[PROTECT]\nPW=1x\n", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen\t\n"},
        {"[PROTECT]\nPW=+1\n", "[MCIAVI]\nDefaultVideo= 240 Line Fullscreen\n"},
        {std::string("[PROTECT]\nPW=\0001\n[PASSWORD]\nPword=ab\0cd\n", 36), std::string("[MCIAVI]\nDefaultVideo=240 Line Fullscreen\0x\n", 45)},
        {"PW=1\n[PROTECT]\n; PW=0\n PW = 1 \n[PROTECT]\nPW=0\n", "[MCIAVI\nDefaultVideo=240 Line Fullscreen\n"},
        {"[ PROTECT ]x\n\tPW\t=1\n[THEME]\nTheme=ABCDEFGHIJ\n", "[MCIAVI]\nDefaultVideo\n[MCIAVI]\nDefaultVideo=240 Line Fullscreen\n"},
        {"[PROTECT]\rPW=1\r", "[MCIAVI]\rDefaultVideo=240 Line Fullscreen\r"},
        {"[PASSWORD]\nPword=a=b=c\r\r\n[THEME]\nTheme=  \n", "[OTHER]\nDefaultVideo=240 Line Fullscreen\n"},
        {"[PROTECT]\n[PW]\nPW=1\n", "[MCIAVI]\n=240 Line Fullscreen\nDefaultVideo=240 Line Fullscreen\n"},
        {"[PASSWORD]\nPword=" + std::string(20000, 'v') + "\n", "[MCIAVI]\r\nDefaultVideo=240 Line Fullscreen\r"},
        {"[PROTECT]\nPW=1\n[PROTECT]\nPW=0\n[THEME]\nTheme=\xff\xfe\x80\n", "[MCIAVI]\nDefaultVideo=\n"},
    };
    // The label is cut to 40 bytes, so the row with a value of 20000 characters does not flood the
    // output.
    for (const auto& [cl, win] : cases)
        ExpectSameAnswers(QByteArray(cl.data(), static_cast<qsizetype>(cl.size())),
                          QByteArray(win.data(), static_cast<qsizetype>(win.size())), cl.substr(0, 40));
}

TEST(LockSettings, MissingFilesReadAsDefaults) {
    // No directory at all: no protection, no password and no group, but motion still ends the run,
    // as in window mode. A reader that failed here would keep the locker from starting with its
    // defaults.
    const LockSettings settings = ReadLockSettings("/nonexistent/cinelume");
    EXPECT_FALSE(settings.protect);
    EXPECT_EQ(settings.storedPassword, "");
    EXPECT_EQ(settings.group, "");
    EXPECT_TRUE(settings.motionEnds);
}

}  // namespace
}  // namespace cl::lock
