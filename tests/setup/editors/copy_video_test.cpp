// Copy Video: the order of its checks at their boundaries, the exact warnings, the same-file
// test through other spellings, the question before a file is replaced, a cancelled copy and
// the message of a failed one.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/free_space.h"
#include "platform/save_file_dialog.h"
#include "setup/copy_video.h"
#include "support/recording_message_boxes.h"
#include "support/scratch_tmpfs.h"

namespace cl::test {
namespace {

// Runs CopyVideo against real files in a temporary directory, with fakes for what a test must
// steer: the free space figure, the save dialog and the message boxes. A test writes a source,
// sets the dialog's answer and calls Run; the copy itself happens in the callback Run hands over,
// which logs "show" and "hide" around it. What was decided is then read from the recorded boxes,
// beeps and events and from the files on disk. The fakes live as long as the test, so a loop over
// cases has to clear what it counts.
class FakeFreeSpace : public FreeSpace {
public:
    // Keeps the path of the last call, so a test can check that the destination's directory is
    // asked about and not the file; askedFor is mutable because the interface makes this method
    // const.
    qint64 BytesFree(const QString& path) const override {
        askedFor = path;
        return bytes;
    }
    // 1 TiB unless a test sets less, so the space check passes for every small clip here.
    qint64 bytes = 1LL << 40;
    mutable QString askedFor;
};

class FakeSaveDialog : public SaveFileDialog {
public:
    // Answers at once without a window. The arguments of the last call are kept and the calls
    // counted, so a test can also prove that no dialog came up.
    std::optional<QString> GetSaveFileName(QWidget*, const QString& start, const QString& initialName,
                                           const QStringList& fileTypes) override {
        ++shown;
        startDirectory = start;
        name = initialName;
        types = fileTypes;
        return answer;
    }
    // Empty means the user cancelled, which is what a test gets when it sets nothing. The answer
    // stays set for later runs.
    std::optional<QString> answer;
    int shown = 0;
    QString startDirectory;
    QString name;
    QStringList types;
};

class CopyVideoTest : public testing::Test {
protected:
    // CopyVideo moves the process into the destination's directory, often inside temp. TearDown
    // runs before the members are destroyed, so the process has left that directory when
    // QTemporaryDir removes it.
    void SetUp() override { previous_ = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(previous_); }

    QString PathIn(const QString& name) const { return QDir(temp.path()).filePath(name); }
    // Replaces a file of the same name. The file is closed, and so flushed, on return. The open is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(PathIn(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return PathIn(name);
    }
    // An unreadable file and an empty one both give an empty array, so a test of an empty copy
    // needs a check of existence as well.
    QByteArray Read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Run(const QString& source, const QString& selected = {}) {
        CopyVideo(source, selected, CopyVideoPorts{boxes, dialog, freeSpace, nullptr, [this](FileCopy& copy) {
                                                       noticeEvents << "show";
                                                       // Cancelling before Start makes the result
                                                       // independent of how fast the disk is; a cancel
                                                       // during the copy could come too late.
                                                       if (cancelCopy) copy.Cancel();
                                                       copy.Start();
                                                       copy.Wait();
                                                       noticeEvents << "hide";
                                                   }});
    }
    // Hidden files are listed so that a partial copy left under a dot name would be noticed.
    // Directories are left out, and the order is QDir's default, by name ignoring case: "new.avi"
    // comes before "Old Clip.avi".
    QStringList Entries(const QString& dir = {}) const {
        return QDir(dir.isEmpty() ? temp.path() : dir).entryList(QDir::Files | QDir::Hidden);
    }
    // Demands exactly one box, so loops clear boxes.shown before each run. The ASSERT protects the
    // index below it but leaves only this helper; the calling test goes on.
    void ExpectWarning(const QString& text) const {
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Warning"));
        EXPECT_EQ(boxes.shown[0].text, text);
    }

    QTemporaryDir temp;
    RecordingMessageBoxes boxes;
    FakeSaveDialog dialog;
    FakeFreeSpace freeSpace;
    QStringList noticeEvents;
    bool cancelCopy = false;

private:
    QString previous_;
};

// Zero gives an empty text, not "0". 2,147,483,648 is one more than a signed 32-bit number holds,
// and the separator is whatever the caller passes.
TEST(CopyTexts, ThousandsGroupingAsThePatternGivesIt) {
    struct Case {
        qint64 n;
        const char* separator;
        const char* text;
    } cases[] = {{0, ",", ""},           {1, ",", "1"},           {999, ",", "999"},
                 {1000, ",", "1,000"},   {1234567, ",", "1,234,567"}, {2000000, ".", "2.000.000"},
                 {2147483648LL, ",", "2,147,483,648"}, {5000000000LL, "'", "5'000'000'000"}};
    for (const Case& c : cases) EXPECT_EQ(FormatThousands(c.n, c.separator), QString::fromUtf8(c.text)) << c.n;
}

// The free figure comes first, the needed one second. The line ends are "\n\r" here, unlike the
// "\r\n" of the replace question, and two blanks follow "needed:".
TEST(CopyTexts, InsufficientSpaceMessageIsExact) {
    EXPECT_EQ(InsufficientSpaceText(1234567, 2000000, ","),
              QStringLiteral("Insufficient disk space available!\n\r\n\rFree disk space: 1,234,567 bytes\n\r"
                             "Space needed:  2,000,000 bytes"));
}

TEST_F(CopyVideoTest, DialogGetsTheThreeTypesAndTheSelectedName) {
    const QString source = Write("surf.avi", "clip");
    Run(source, "surf.avi");
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.name, QStringLiteral("surf.avi"));
    EXPECT_EQ(dialog.types, QStringList({"AVI Files (*.avi)", "MOV Files (*.mov)", "All Files (*.*)"}));
    EXPECT_EQ(dialog.startDirectory, QDir::currentPath());
    EXPECT_TRUE(boxes.shown.isEmpty());  // cancelled: nothing
    EXPECT_EQ(boxes.beeps, 0);
    EXPECT_TRUE(noticeEvents.isEmpty());
}

// This check comes ahead of the dialog: one beep and no dialog.
TEST_F(CopyVideoTest, ACurrentVideoStartingWithABlankOnlyBeeps) {
    Run(" /videos/surf.avi");
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(dialog.shown, 0);
}

// No free bytes, or a negative figure, gives the drive text whatever the size, even for an empty
// clip. Above zero the size decides: 10 bytes fit in 10, while 10 in 9 names both figures.
TEST_F(CopyVideoTest, FreeSpaceBoundaries) {
    struct Case {
        qint64 size;
        qint64 freeBytes;
        bool copied;
        int beeps;
        QString message;
    };
    const QString full = kCannotCopyToDriveText;
    const Case cases[] = {
        {0, 0, false, 1, full},
        {10, 0, false, 1, full},
        {10, -1, false, 1, full},
        {10, 10, true, 0, {}},
        {10, 9, false, 1, InsufficientSpaceText(9, 10, QLocale::system().groupSeparator())},
        {0, 1, true, 0, {}},
    };
    QDir().mkpath(PathIn("dest"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " in " << c.freeBytes);
        boxes.shown.clear();
        boxes.beeps = 0;
        noticeEvents.clear();
        const QString source = Write("source.avi", QByteArray(c.size, 'v'));
        const QString destination = PathIn("dest/copy.avi");
        // A copy left by an earlier case would bring up the replace question and could pass for
        // this case's result.
        QFile::remove(destination);
        freeSpace.bytes = c.freeBytes;
        dialog.answer = destination;
        Run(source);
        EXPECT_EQ(QFile::exists(destination), c.copied);
        EXPECT_EQ(boxes.beeps, c.beeps);
        EXPECT_EQ(freeSpace.askedFor, PathIn("dest"));
        if (c.copied) {
            EXPECT_TRUE(boxes.shown.isEmpty());
            EXPECT_EQ(Read(destination), QByteArray(c.size, 'v'));
            EXPECT_EQ(noticeEvents, QStringList({"show", "hide"}));
        } else {
            ExpectWarning(c.message);
            EXPECT_TRUE(noticeEvents.isEmpty());
        }
    }
    // The destination's directory is the process's current one afterwards.
    EXPECT_EQ(QDir::currentPath(), QDir(PathIn("dest")).canonicalPath());
}

TEST_F(CopyVideoTest, SpaceOverTwoGibibytesIsNotWrapped) {
    const QString source = Write("source.avi", "clip");
    dialog.answer = PathIn("copy.avi");
    // 5,368,709,120 bytes, beyond 32 bits; the LL is needed because 5 << 30 would overflow an int.
    freeSpace.bytes = 5LL << 30;
    Run(source);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(Read(PathIn("copy.avi")), QByteArray("clip"));
}

TEST_F(CopyVideoTest, TheSameFileUnderAnySpellingIsRefusedWithoutABeep) {
    const QString source = Write("Surf.avi", "original");
    // The directory has to exist for the system to resolve "sub/../Surf.avi".
    QDir().mkpath(PathIn("sub"));
    ASSERT_EQ(::symlink(QFile::encodeName(source).constData(), QFile::encodeName(PathIn("link.avi")).constData()), 0);
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(PathIn("hard.avi")).constData()), 0);
    // No single comparison catches them all: SURF.AVI matches only when case is ignored, while the
    // hard link is a second name that no path resolution leads back to Surf.avi.
    const QString spellings[] = {source, PathIn("SURF.AVI"), PathIn("sub/../Surf.avi"), PathIn("link.avi"),
                                 PathIn("hard.avi"), PathIn("./Surf.avi")};
    for (const QString& destination : spellings) {
        SCOPED_TRACE(destination.toStdString());
        boxes.shown.clear();
        dialog.answer = destination;
        Run(source);
        ExpectWarning(kCopyOverItselfText);
        // Beeps are not reset in this loop, so the zero covers all the spellings tried so far.
        EXPECT_EQ(boxes.beeps, 0);
        EXPECT_EQ(Read(source), QByteArray("original"));
    }
}

TEST_F(CopyVideoTest, TooLittleSpaceIsToldBeforeTheSameFile) {
    const QString source = Write("surf.avi", "original");
    dialog.answer = source;
    // The source is 8 bytes long, so both refusals apply, and the single warning shows which check
    // runs first.
    freeSpace.bytes = 3;
    Run(source);
    ExpectWarning(InsufficientSpaceText(3, 8, QLocale::system().groupSeparator()));
    EXPECT_EQ(boxes.beeps, 1);
}

TEST_F(CopyVideoTest, AVanishedSourceShowsTheDialogThenNothing) {
    for (const QString& source : {PathIn("gone.avi"), QString(), PathIn("")}) {
        dialog.shown = 0;
        // With the dialog answered, the silence comes from the source and not from a cancelled
        // dialog.
        dialog.answer = PathIn("copy.avi");
        Run(source);
        EXPECT_EQ(dialog.shown, 1);
        EXPECT_TRUE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.beeps, 0);
        EXPECT_FALSE(QFile::exists(PathIn("copy.avi")));
    }
}

TEST_F(CopyVideoTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    const struct {
        MessageAnswer answer;
        // The old content has 16 bytes and the new 8, so a copy written over the old file without
        // cutting it would leave a tail and fail.
        QByteArray after;
    } cases[] = {{MessageAnswer::Yes, "new clip"}, {MessageAnswer::No, "old clip, longer"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.constData());
        boxes.shown.clear();
        noticeEvents.clear();
        const QString source = Write("new.avi", "new clip");
        // Written anew for each case, since the Yes case replaces it.
        const QString destination = Write("Old Clip.avi", "old clip, longer");
        dialog.answer = destination;
        boxes.SetNextAnswer(c.answer);
        Run(source);
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("\"Old Clip.avi\" already exists.\r\nDo you want to replace it?"));
        EXPECT_EQ(boxes.beeps, 0);
        EXPECT_EQ(Read(destination), c.after);
        EXPECT_EQ(noticeEvents.size(), c.answer == MessageAnswer::Yes ? 2 : 0);
        // Nothing but the two files may remain, whichever answer was given.
        EXPECT_EQ(Entries(), QStringList({"new.avi", "Old Clip.avi"}));
    }
}

TEST_F(CopyVideoTest, ANewFileIsCopiedWithoutAQuestion) {
    const QString source = Write("new.avi", "new clip");
    dialog.answer = PathIn("copy.avi");
    Run(source);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(Read(PathIn("copy.avi")), QByteArray("new clip"));
}

TEST_F(CopyVideoTest, ACancelledCopyLeavesNothingAndSaysNothing) {
    const QString source = Write("surf.avi", QByteArray(3 << 20, 'v'));
    const QString existing = Write("old.avi", "old clip");
    cancelCopy = true;
    for (const QString& destination : {PathIn("copy.avi"), existing}) {
        SCOPED_TRACE(destination.toStdString());
        boxes.shown.clear();
        dialog.answer = destination;
        boxes.SetNextAnswer(MessageAnswer::Yes);
        Run(source);
        EXPECT_EQ(boxes.shown.size(), destination == existing ? 1 : 0);  // only the question
        EXPECT_EQ(Entries(), QStringList({"old.avi", "surf.avi"}));
        EXPECT_EQ(Read(existing), QByteArray("old clip"));
        // Taking "hide" off leaves "show" last, so the second round passes only if it adds its own
        // "hide".
        EXPECT_EQ(noticeEvents.takeLast(), QStringLiteral("hide"));
    }
}

TEST_F(CopyVideoTest, AFailedCopyKeepsTheOldFileLeavesNoPartAndSaysWhy) {
    const QString destination = Write("old.avi", "old clip");
    dialog.answer = destination;
    boxes.SetNextAnswer(MessageAnswer::Yes);
    // A file that opens but fails to read.
    const QString source = QStringLiteral("/proc/self/mem");
    // Reading starts at address 0 of the process's own memory, which is not mapped, so Linux fails
    // the read with EIO, the error expected below.
    Run(source);
    ASSERT_EQ(boxes.shown.size(), 2);  // the question, then the failure
    EXPECT_EQ(boxes.shown[1].icon, MessageIcon::Stop);
    EXPECT_EQ(boxes.shown[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Cinelume"));
    EXPECT_EQ(boxes.shown[1].text, CopyFailedText(source, destination, {FileCopy::Side::Source, EIO}));
    EXPECT_EQ(Read(destination), QByteArray("old clip"));
    EXPECT_EQ(Entries(), QStringList({"old.avi"}));
    EXPECT_EQ(noticeEvents, QStringList({"show", "hide"}));
}

TEST_F(CopyVideoTest, ACopyThatFillsTheDiskSaysSo) {
    // 256 KiB for a clip of 1 MiB: the fake figure lets the copy start and the write itself runs
    // into ENOSPC. Mounting needs privileges, hence the skip.
    ScratchTmpfs small("size=256k");
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
    const QString source = Write("surf.avi", QByteArray(1 << 20, 'v'));
    dialog.answer = QDir(small.Path()).filePath("surf.avi");
    Run(source);  // the figure of free space claims room enough
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, CopyFailedText(source, *dialog.answer, {FileCopy::Side::Destination, ENOSPC}));
    EXPECT_TRUE(boxes.shown[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(Entries(small.Path()).isEmpty());
}

// Only a source failure names a second path. The reason is taken from strerror because its wording
// depends on the system and the locale.
TEST(CopyTexts, TheFailureNamesTheSideAndTheReason) {
    EXPECT_EQ(CopyFailedText("/cd/surf.avi", "/media/stick/surf.avi", {FileCopy::Side::Source, EIO}),
              QStringLiteral("The video could not be copied to \"/media/stick/surf.avi\".\r\n\r\n"
                             "Reading \"/cd/surf.avi\" failed: ") +
                  QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(CopyFailedText("/cd/surf.avi", "/media/stick/surf.avi", {FileCopy::Side::Destination, ENOSPC}),
              QStringLiteral("The video could not be copied to \"/media/stick/surf.avi\".\r\n\r\n"
                             "Writing the copy failed: ") +
                  QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

TEST_F(CopyVideoTest, ADestinationInAMissingDirectoryEndsSilently) {
    const QString source = Write("surf.avi", "clip");
    // The fake reports ample space even for a missing directory, so the space check does not stop
    // this run.
    dialog.answer = PathIn("missing/copy.avi");
    Run(source);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(boxes.beeps, 0);
    EXPECT_FALSE(QFile::exists(PathIn("missing/copy.avi")));
}

// The real implementation. A path that does not exist gives -1, a figure FreeSpaceBoundaries feeds
// to CopyVideo as well.
TEST(VolumeFreeSpaceTest, GivesTheVolumesFreeBytes) {
    QTemporaryDir temp;
    const qint64 bytes = VolumeFreeSpace().BytesFree(temp.path());
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(VolumeFreeSpace().BytesFree(temp.path() + "/missing/dir"), -1);
}

}  // namespace
}  // namespace cl::test
