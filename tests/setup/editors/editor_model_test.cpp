// The editor rules shared by both configurations (one fixture run against each), then the
// main editor's groups and the backup editor's differences.

#include <QFileInfo>
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace cl::test {
namespace {

// Gives the suffix googletest appends to the test name, as in
// Editors/BothEditors.TheSameClipAddedTwiceIsSavedTwice/Backup. Suffixes must differ within a
// suite and hold just letters, digits and underscores.
std::string KindName(const testing::TestParamInfo<EditorKind>& info) {
    return info.param == EditorKind::Main ? "Main" : "Backup";
}

// EditorTest is deliberately not a googletest class, so it can be joined with TestWithParam here
// and with testing::Test in MainEditor without a second testing::Test base.
class BothEditors : public testing::TestWithParam<EditorKind>, public EditorTest {
protected:
    // The clips must be on disk before Open, because opening reads the directory. A file made
    // later needs a fresh reading such as Activate before it is listed.
    PlaylistEditorModel& OpenWithClips(const QStringList& names) {
        for (const QString& name : names) MakeFile(name);
        return Open(GetParam());
    }
    // The file that Done writes for this editor.
    QString SavedFile() const { return GetParam() == EditorKind::Main ? QStringLiteral("default.dat") : kBackupPlaylistFile; }
    // Adds the first count files in list order, so entry i is file i and count must not exceed the
    // number of listed clips. It picks files but no playlist entry, so SelIndex stays at -1 until
    // a test calls PickEntry.
    void AddEntries(int count) {
        for (int i = 0; i < count; ++i) {
            model->PickFile(i);
            model->AddVideo();
        }
    }
};

TEST_P(BothEditors, OpeningWritesWindowModeAndStartsWithNothingPicked) {
    // Starting from another value shows that it is Open that writes Window.
    settings.WriteDriverSetting("DefaultVideo", "240 Line Fullscreen");
    PlaylistEditorModel& m = Open(GetParam());
    EXPECT_EQ(settings.ReadDefaultVideo(), QStringLiteral("Window"));
    EXPECT_TRUE(m.CurrentVideo().isEmpty());
    EXPECT_EQ(m.SelIndex(), -1);
    EXPECT_FALSE(m.AddEnabled());
    EXPECT_TRUE(m.CopyEnabled());
    // A missing playlist file is created at opening with zero bytes, before Done is ever called.
    EXPECT_TRUE(dir.Exists(SavedFile()));
    EXPECT_EQ(dir.ReadBytes(SavedFile()).size(), 0);
}

TEST_P(BothEditors, FileListMatchesClipsWithoutRegardToCaseSorted) {
    PlaylistEditorModel& m =
        OpenWithClips({"b.MOV", "a.avi", "notes.txt", "D.Avi", "c.mpg", ".hidden.avi", "e.MKV", "f.webm", "song.mp3"});
    // A directory whose name ends like a clip must stay out of the list. It is made after opening,
    // so without the Activate below the check would pass on an old listing.
    QDir().mkpath(QDir(ClipDir()).filePath("folder.avi"));
    m.Activate();
    // The order ignores case: D.Avi stands between c.mpg and e.MKV, where a plain byte order would
    // put it first.
    EXPECT_EQ(m.Files(), QStringList({"a.avi", "b.MOV", "c.mpg", "D.Avi", "e.MKV", "f.webm"}));
}

TEST_P(BothEditors, PickingAFileMakesItsFullPathAndEnablesAdd) {
    PlaylistEditorModel& m = OpenWithClips({"surf.avi"});
    m.PickFile(IndexOfFile("surf.avi"));
    EXPECT_EQ(m.CurrentVideo(), ClipDir() + "/surf.avi");
    EXPECT_TRUE(m.AddEnabled());
    EXPECT_EQ(m.SelectedFileName(), QStringLiteral("surf.avi"));
}

TEST(PickedPath, RootDirectoryGetsOneSlash) {
    // The root already ends in a slash; joining with another one would give //SURF.AVI.
    EXPECT_EQ(JoinPickedPath("/", "SURF.AVI"), QStringLiteral("/SURF.AVI"));
    EXPECT_EQ(JoinPickedPath("/videos", "SURF.AVI"), QStringLiteral("/videos/SURF.AVI"));
    // The root test ignores trailing blanks, the path keeps them (a directory named "clips ").
    EXPECT_EQ(JoinPickedPath("/clips ", "a.avi"), QStringLiteral("/clips /a.avi"));
}

TEST_P(BothEditors, AddVideoIsDisabledAfterADirectoryChangeAndAfterAPlaylistPick) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi", "sub/b.avi"});
    m.PickFile(0);
    ASSERT_TRUE(m.AddEnabled());
    // The pick belonged to the directory just left, so Add is disabled until a file of the new one
    // is picked.
    ASSERT_TRUE(m.ChangeDirectory(ClipDir() + "/sub"));
    EXPECT_FALSE(m.AddEnabled());
    EXPECT_EQ(m.Files(), QStringList({"b.avi"}));
    // Row 0 is now sub/b.avi. Adding it leaves Add enabled, so the same clip can be added again.
    m.PickFile(0);
    m.AddVideo();
    EXPECT_TRUE(m.AddEnabled());
    // Picking an entry makes its path the current video, but it is in the playlist already, so Add
    // goes off.
    m.PickEntry(0);
    EXPECT_FALSE(m.AddEnabled());
    EXPECT_EQ(m.CurrentVideo(), ClipDir() + "/sub/b.avi");
    EXPECT_EQ(m.SelIndex(), 0);
}

TEST_P(BothEditors, ADirectoryThatCannotBeReadKeepsTheOneShown) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi"});
    m.PickFile(0);
    // Both refusals beep once and show no box. Directory, file list and pick must stay as they
    // were, so the user can go on from there.
    EXPECT_FALSE(m.ChangeDirectory(ClipDir() + "/gone"));
    EXPECT_FALSE(m.ChooseDrive(ClipDir() + "/no-such-volume"));
    EXPECT_EQ(boxes.beeps, 2);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(m.Directory(), ClipDir());
    EXPECT_EQ(m.Files(), QStringList({"a.avi"}));
    EXPECT_TRUE(m.AddEnabled());
}

TEST_P(BothEditors, ChoosingADriveReturnsToItsLastDirectory) {
    PlaylistEditorModel& m = OpenWithClips({"sub/b.avi"});
    ASSERT_TRUE(m.ChangeDirectory(ClipDir() + "/sub"));
    // The clip directory's own volume is chosen, and the result is the last directory shown there,
    // not the volume's root.
    ASSERT_TRUE(m.ChooseDrive(VolumeRootOf(ClipDir())));
    EXPECT_EQ(m.Directory(), ClipDir() + "/sub");
}

TEST_P(BothEditors, ActivationClearsBothSelectionsAndReadsTheFilesAgain) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi"});
    m.PickFile(0);
    m.AddVideo();
    m.PickEntry(0);
    m.PickFile(0);
    MakeFile("b.avi");
    // Activate resets the row selections of both lists, yet the path of the current video outlives
    // them. HelpOpensTheEditorsHelpWindowAndActivationFollows checks the same with a real window.
    m.Activate();
    EXPECT_EQ(m.FileSelection(), -1);
    EXPECT_EQ(m.EntrySelection(), -1);
    EXPECT_EQ(m.Files(), QStringList({"a.avi", "b.avi"}));
    EXPECT_EQ(m.CurrentVideo(), ClipDir() + "/a.avi");  // not a pick
}

TEST_P(BothEditors, FocusRulesOfTheTwoLists) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi", "b.avi"});
    AddEntries(2);
    m.PickEntry(1);
    // Focus on the file list takes the selection away from the playlist, so that two rows do not
    // look picked at once.
    m.FileGotFocus();
    EXPECT_EQ(m.EntrySelection(), -1);
    m.PickFile(0);
    // The opposite move is harsher: with no entry selected, focus on the playlist also forgets the
    // current video and resets SelIndex to -1.
    m.EntryGotFocus();  // nothing selected in the playlist
    EXPECT_EQ(m.FileSelection(), -1);
    EXPECT_EQ(m.SelIndex(), -1);
    EXPECT_TRUE(m.CurrentVideo().isEmpty());
    // Add is still enabled although there is nothing to add, so AddVideo itself has to refuse an
    // empty path. It beeps and the list stays at two entries.
    EXPECT_TRUE(m.AddEnabled());  // keeps its state
    m.AddVideo();                 // an empty pick adds no empty entry
    EXPECT_EQ(m.Entries().size(), 2);
    EXPECT_EQ(boxes.beeps, 1);
}

TEST_P(BothEditors, TheSameClipAddedTwiceIsSavedTwice) {
    PlaylistEditorModel& m = OpenWithClips({"surf.avi"});
    m.PickFile(0);
    m.AddVideo();
    m.AddVideo();
    ASSERT_EQ(m.Entries().size(), 2);
    m.Done();
    // The expected bytes come from the file system's encoding of the path, filled with blanks to
    // 60. Two records follow each other without a separator, 120 bytes in all. Record fills but
    // does not cut, so the temporary path has to fit in 60 bytes.
    const QByteArray record = Record(QFile::encodeName(ClipDir() + "/surf.avi"));
    EXPECT_EQ(dir.ReadBytes(SavedFile()), record + record);
}

TEST_P(BothEditors, RemoveVideoReselectsTheEntryThatMovesUp) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi", "b.avi", "c.avi"});
    AddEntries(3);
    m.PickEntry(1);
    // Removing row 1 (b.avi) moves c.avi up into row 1, and that entry becomes the new pick, so
    // repeated removals work without another click.
    m.RemoveVideo();
    EXPECT_EQ(m.EntryTexts(), QStringList({ClipDir() + "/a.avi", ClipDir() + "/c.avi"}));
    EXPECT_EQ(m.EntrySelection(), 1);
    EXPECT_EQ(m.SelIndex(), 1);
    EXPECT_EQ(m.CurrentVideo(), ClipDir() + "/c.avi");
    // Removing the last entry leaves nothing selected.
    m.RemoveVideo();
    // c.avi was in the last row, so nothing moved up to take its place and the selection ends at
    // -1. Both removals had a pick, hence no beep.
    EXPECT_EQ(m.EntryTexts(), QStringList({ClipDir() + "/a.avi"}));
    EXPECT_EQ(m.EntrySelection(), -1);
    EXPECT_EQ(boxes.beeps, 0);
}

TEST_P(BothEditors, RemoveVideoBeforeAnyPickOnlyBeeps) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi"});
    AddEntries(1);
    // AddEntries picked only a file, so SelIndex is still -1. This is the case that beeps.
    m.RemoveVideo();
    EXPECT_EQ(boxes.beeps, 1);
    EXPECT_EQ(m.Entries().size(), 1);
}

TEST_P(BothEditors, RemoveAfterClearListRemovesAndSelectsNothing) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi", "b.avi"});
    AddEntries(2);
    m.PickEntry(1);
    // SelIndex is now 1 with an empty list. RemoveVideo must cope with an index past the end; as
    // there was a pick, it stays silent, unlike a removal before any pick.
    m.ClearList();
    EXPECT_EQ(m.SelIndex(), 1);  // Clear List keeps the pick
    m.RemoveVideo();
    EXPECT_TRUE(m.Entries().isEmpty());
    EXPECT_EQ(m.EntrySelection(), -1);
    EXPECT_EQ(boxes.beeps, 0);
    m.Done();
    EXPECT_EQ(dir.ReadBytes(SavedFile()).size(), 0);
}

// Paths are measured in their bytes: "é" takes two.
TEST_P(BothEditors, AddVideoRefusesAPathThatDoesNotFitARecord) {
    // The bytes field is the length of the whole encoded path, directory included, and fits is the
    // expected outcome.
    struct Case {
        int bytes;
        bool accented;
        bool fits;
    };
    // The cases stand on both sides of the limit. The accented path of 61 bytes has just 60
    // characters, so it is refused only if bytes are counted.
    for (const Case c : {Case{60, false, true}, Case{61, false, false}, Case{60, true, true}, Case{61, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.bytes << (c.accented ? " accented" : ""));
        // The bytes that are not filler: directory, slash, extension and two for the accent. With
        // a directory of 13 bytes such as /tmp/clAbCdEf this is 18, so 42 x's make 60; with the
        // accent it is 20, so 40 x's do. The directory must be short enough to leave a positive
        // count.
        const int fixed = static_cast<int>(QFile::encodeName(ClipDir() + "/.avi").size()) + (c.accented ? 2 : 0);
        const QString name = QString(c.bytes - fixed, QLatin1Char('x')) + (c.accented ? "é" : "") + ".avi";
        const QString path = MakeFile(name);
        // Guards the sum above: with a file name encoding that does not store the accent in two
        // bytes, the cases would no longer test the limit.
        ASSERT_EQ(QFile::encodeName(path).size(), c.bytes);
        // A new model for each case. The earlier one was dropped without Done, so its entry was
        // not saved and the count below starts from zero. The recorded boxes belong to the fixture
        // and have to be cleared by hand.
        PlaylistEditorModel& m = Open(GetParam());
        boxes.shown.clear();
        m.PickFile(IndexOfFile(name));
        m.AddVideo();
        EXPECT_EQ(m.Entries().size(), c.fits ? 1 : 0);
        if (!c.fits) {
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains("longer than 60 characters"));
            EXPECT_TRUE(boxes.shown[0].text.contains("Copy Video"));
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume"));
        }
        QFile::remove(path);
    }
}

TEST_P(BothEditors, AddAllAddsTheClipsThatFitInFileOrderAndCountsTheOthers) {
    // The name alone takes 64 bytes, so the path is too long in any directory.
    const QString longName = QString(60, QLatin1Char('y')) + ".avi";
    PlaylistEditorModel& m = OpenWithClips({"b.avi", "A.MOV", longName, "c.txt", "d.mp4", "E.ogv"});
    m.AddAll();
    // What the file list shows, in its order.
    EXPECT_EQ(m.Files(), QStringList({"A.MOV", "b.avi", "d.mp4", "E.ogv", longName}));
    // The long clip is left out and the others keep the order of the list. The message counts one
    // video, because c.txt was not a candidate at all.
    EXPECT_EQ(m.EntryTexts(), QStringList({ClipDir() + "/A.MOV", ClipDir() + "/b.avi", ClipDir() + "/d.mp4", ClipDir() + "/E.ogv"}));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.startsWith("1 video was not added"));
    EXPECT_FALSE(m.AddEnabled());
}

TEST_P(BothEditors, RecordsAlreadyInTheFileLoadAndSaveAsTheyAre) {
    // A record whose path was cut to 60 bytes by an older save, and one with fill blanks.
    const QByteArray cut = QByteArray("/videos/") + QByteArray(52, 'z');
    // The first record uses all 60 bytes (8 for the directory and 52 z's) and so has no blank at
    // its end; the second is mostly fill.
    const QByteArray bytes = Record(cut) + Record("/videos/surf.avi");
    dir.WriteBytes(SavedFile(), bytes);
    PlaylistEditorModel& m = Open(GetParam());
    ASSERT_EQ(m.Entries().size(), 2);
    // Entries holds raw records, while a pick yields the path without its fill. Keeping the raw
    // bytes is what lets Done write back an unchanged file, even where a path had been cut.
    EXPECT_EQ(m.Entries()[1], Record("/videos/surf.avi"));  // keeps its fill
    m.PickEntry(1);
    EXPECT_EQ(m.CurrentVideo(), QStringLiteral("/videos/surf.avi"));
    m.Done();
    EXPECT_EQ(dir.ReadBytes(SavedFile()), bytes);
}

TEST_P(BothEditors, PreviewPlaysThePickedClipAndHoldsCopyUntilDone) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi"});
    m.PickFile(0);
    m.Preview();
    // Close comes first, so a clip still open from an earlier preview is let go before the next
    // one is opened.
    EXPECT_EQ(device.commands, QStringList({"Close", "Open " + ClipDir() + "/a.avi", "Play window notify"}));
    EXPECT_TRUE(device.commands.size() == 3);
    EXPECT_FALSE(m.CopyEnabled());
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The end of the clip gives Copy back, not the return of Preview.
    m.PreviewDone();
    EXPECT_TRUE(m.CopyEnabled());
    m.PreviewBack();
    EXPECT_EQ(device.commands.last(), QStringLiteral("Rewind"));
    m.ClosePreview();
    EXPECT_EQ(device.commands.last(), QStringLiteral("Close"));
}

TEST_P(BothEditors, APreviewThatCannotOpenShowsTheMovedClipMessage) {
    PlaylistEditorModel& m = OpenWithClips({"a.avi"});
    m.PickFile(0);
    // The clip stays on disk and the fake device refuses it. The backup editor looks for the file
    // before it uses the device, so deleting the clip would test another path there.
    device.failingPaths.insert(ClipDir() + "/a.avi");
    m.Preview();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cinelume"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The selected video has been moved from its original location.  "
                                                  "Please delete this video from the playlist."));
    // After a failed open no Play may follow.
    EXPECT_FALSE(device.commands.contains("Play window notify"));
    EXPECT_EQ(m.Entries().size(), 0);
}

// Runs every BothEditors test twice, with the kind that GetParam returns.
INSTANTIATE_TEST_SUITE_P(Editors, BothEditors, testing::Values(EditorKind::Main, EditorKind::Backup), KindName);

// The main editor's video groups.
class MainEditor : public testing::Test, public EditorTest {
protected:
    // Builds the group list file as Done writes it: names filled to eight bytes and simply joined,
    // so water and beach take 16 bytes. A longer name would not be cut and would shift those after
    // it. Call it before Open, which reads the file.
    void WriteGroups(std::initializer_list<const char*> names) {
        QByteArray bytes;
        for (const char* name : names) bytes += GroupRecord(name);
        dir.WriteBytes(kThemeListFile, bytes);
    }
    QString Clip(const char* name) { return MakeFile(name); }
    // Adds a new clip to the shown playlist. Activate is needed to list the new file, and the row
    // is looked up by name because sorting decides its place. The clip also becomes the current
    // video.
    void AddClip(PlaylistEditorModel& m, const char* name) {
        Clip(name);
        m.Activate();
        m.PickFile(IndexOfFile(name));
        m.AddVideo();
    }
};

TEST_F(MainEditor, FirstOpeningShowsDefaultAndCreatesBothFilesEmpty) {
    {
        // The inner scope ends the life of the reference m before the model it refers to is
        // destroyed below.
        PlaylistEditorModel& m = Open(EditorKind::Main);
        EXPECT_EQ(m.Groups().Names(), QStringList({"default"}));
        EXPECT_EQ(m.Groups().Selected(), 0);
        EXPECT_EQ(m.ShownTheme(), QStringLiteral("default"));
        EXPECT_FALSE(m.IgnoreGroupClick());
        EXPECT_TRUE(m.Entries().isEmpty());
        EXPECT_EQ(m.GroupsDialog().List().Names(), QStringList({"default"}));
        ASSERT_TRUE(dir.Exists(kThemeListFile));
        ASSERT_TRUE(dir.Exists("default.dat"));
        // The default group is shown but not yet stored: the list file exists with no bytes until
        // Done.
        EXPECT_EQ(dir.ReadBytes(kThemeListFile).size(), 0);
        EXPECT_EQ(dir.ReadBytes("default.dat").size(), 0);
    }
    model.reset();  // Cancel writes nothing
    EXPECT_EQ(dir.ReadBytes(kThemeListFile).size(), 0);
    EXPECT_TRUE(settings.ReadThemeSetting().isEmpty());

    Open(EditorKind::Main).Done();
    // Done stores the name that had been standing in for the empty list, and the setting then
    // remembers it.
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), GroupRecord("default"));
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("default"));
    EXPECT_EQ(dir.ReadBytes("default.dat").size(), 0);
}

TEST_F(MainEditor, OpeningShowsTheRememberedGroupOrElseTheFirst) {
    WriteGroups({"water", "beach", "city"});
    settings.WriteSetting("THEME", "Theme", "city");
    PlaylistEditorModel& m = Open(EditorKind::Main);
    // The list is sorted, whatever the order in the file.
    EXPECT_EQ(m.Groups().Names(), QStringList({"beach", "city", "water"}));
    EXPECT_EQ(m.ShownTheme(), QStringLiteral("city"));
    // Opening creates the playlist file of the shown group only; beach.dat has to wait until its
    // group is shown.
    EXPECT_TRUE(dir.Exists("city.dat"));
    EXPECT_FALSE(dir.Exists("beach.dat"));

    settings.WriteSetting("THEME", "Theme", "gone");
    // The remembered name is not in the list, so the first one after sorting is shown: beach,
    // although water is first in the file.
    EXPECT_EQ(Open(EditorKind::Main).ShownTheme(), QStringLiteral("beach"));
}

TEST_F(MainEditor, NamesThatWouldShareAnotherDataFileAreNotListed) {
    // A group's playlist is its name plus .dat in the module directory, so a name such as ../x
    // would lead out of it, and a name shared with another data file would let Done write over
    // that file.
    WriteGroups({"vidback", "water", "clthemes", "../x"});
    dir.WriteBytes(kBackupPlaylistFile, Record("/v/backup.avi"));
    PlaylistEditorModel& m = Open(EditorKind::Main);
    EXPECT_EQ(m.Groups().Names(), QStringList({"water"}));
    m.Done();
    EXPECT_EQ(dir.ReadBytes(kBackupPlaylistFile), Record("/v/backup.avi"));
    // The refused names are also dropped from the list that Done writes back.
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), GroupRecord("water"));
}

TEST_F(MainEditor, SelectingAnotherGroupWritesTheShownPlaylistAtOnce) {
    WriteGroups({"alpha", "beta"});
    settings.WriteSetting("THEME", "Theme", "alpha");
    PlaylistEditorModel& m = Open(EditorKind::Main);
    AddClip(m, "a.avi");
    // The switch saves alpha before it loads beta. Otherwise the clip just added would be lost
    // with the old list.
    m.SelectGroup(m.Groups().IndexOf("beta"));
    EXPECT_EQ(m.ShownTheme(), QStringLiteral("beta"));
    EXPECT_TRUE(m.Entries().isEmpty());
    const QByteArray written = Record(QFile::encodeName(ClipDir() + "/a.avi"));
    EXPECT_EQ(dir.ReadBytes("alpha.dat"), written);
    EXPECT_TRUE(dir.Exists("beta.dat"));
    // The pick survives the switch.
    EXPECT_EQ(m.CurrentVideo(), ClipDir() + "/a.avi");

    model.reset();  // Cancel
    // Cancel does not take back what the switch has written. The remembered group, however,
    // changes only with Done, so it is still alpha.
    EXPECT_EQ(dir.ReadBytes("alpha.dat"), written);
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("alpha"));
    EXPECT_EQ(Open(EditorKind::Main).Entries(), QList<QByteArray>({written}));
}

TEST_F(MainEditor, DoneWritesTheDialogListThePlaylistAndTheGroup) {
    WriteGroups({"alpha", "beta"});
    PlaylistEditorModel& m = Open(EditorKind::Main);
    QString name = "gamma";
    // The name goes into the dialog's own list, and ApplyGroupsDialogExit is not called here. That
    // gamma is saved all the same shows that Done writes the dialog's list.
    ASSERT_TRUE(m.GroupsDialog().AddNewGroup(name));
    m.SelectGroup(m.Groups().IndexOf("beta"));
    AddClip(m, "b.avi");
    m.Done();
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), GroupRecord("alpha") + GroupRecord("beta") + GroupRecord("gamma"));
    EXPECT_EQ(dir.ReadBytes("beta.dat"), Record(QFile::encodeName(ClipDir() + "/b.avi")));
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("beta"));
}

TEST_F(MainEditor, GroupsDialogExitSelectsTheFirstGroupAfterSavingTheShownOne) {
    WriteGroups({"beta", "gamma"});
    settings.WriteSetting("THEME", "Theme", "gamma");
    PlaylistEditorModel& m = Open(EditorKind::Main);
    AddClip(m, "g.avi");
    // The name is stored in lower case and sorts before beta, so the new group becomes the first
    // one.
    QString name = "Alpha";
    ASSERT_TRUE(m.GroupsDialog().AddNewGroup(name));
    // Exit saves the playlist shown so far, gamma, and then shows the group in row 0.
    m.ApplyGroupsDialogExit();
    EXPECT_EQ(m.Groups().Names(), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_EQ(m.Groups().Selected(), 0);
    EXPECT_EQ(m.ShownTheme(), QStringLiteral("alpha"));
    EXPECT_EQ(dir.ReadBytes("gamma.dat"), Record(QFile::encodeName(ClipDir() + "/g.avi")));
    EXPECT_TRUE(dir.Exists("alpha.dat"));
}

TEST_F(MainEditor, AGroupRemovedInTheDialogKeepsItsFileDeleted) {
    WriteGroups({"beta", "gamma"});
    settings.WriteSetting("THEME", "Theme", "gamma");
    PlaylistEditorModel& m = Open(EditorKind::Main);
    AddClip(m, "g.avi");
    GroupsDialogModel& dialog = m.GroupsDialog();
    dialog.List().Select(dialog.List().IndexOf("gamma"));
    // The group's file is deleted right away, while the editor still shows that group and holds
    // its clip.
    dialog.RemoveGroup();
    ASSERT_FALSE(dir.Exists("gamma.dat"));
    // Exit normally saves the shown playlist first. Here that would bring gamma.dat back, so a
    // group no longer listed must be skipped; the same holds for Done below.
    m.ApplyGroupsDialogExit();
    EXPECT_FALSE(dir.Exists("gamma.dat"));
    EXPECT_EQ(m.ShownTheme(), QStringLiteral("beta"));
    m.Done();
    EXPECT_FALSE(dir.Exists("gamma.dat"));
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), GroupRecord("beta"));
}

TEST_F(MainEditor, RemovingEveryGroupThenExitLeavesDefault) {
    WriteGroups({"water"});
    PlaylistEditorModel& m = Open(EditorKind::Main);
    GroupsDialogModel& dialog = m.GroupsDialog();
    dialog.List().Select(0);
    dialog.RemoveGroup();
    ASSERT_EQ(dialog.List().Count(), 0);
    m.ApplyGroupsDialogExit();
    // The default name is put back into the dialog's list as well as the editor's, so the two
    // agree.
    EXPECT_EQ(dialog.List().Names(), QStringList({"default"}));
    EXPECT_EQ(m.Groups().Names(), QStringList({"default"}));
    EXPECT_EQ(m.Groups().Selected(), 0);
    EXPECT_EQ(m.ShownTheme(), QStringLiteral("default"));
}

TEST_F(MainEditor, SoundIsReadAtEachPreview) {
    Clip("a.avi");
    PlaylistEditorModel& m = Open(EditorKind::Main);
    m.PickFile(0);
    // The model holds a callback that reads this field, so the change reaches it after Open.
    audio = false;
    m.Preview();
    EXPECT_TRUE(device.silent);
    audio = true;
    m.Preview();
    EXPECT_FALSE(device.silent);
}

TEST_F(MainEditor, AMissingClipIsTriedOnTheDeviceAndHoldsCopy) {
    dir.WriteBytes("default.dat", Record("/gone/surf.avi"));
    PlaylistEditorModel& m = Open(EditorKind::Main);
    m.PickEntry(0);
    // There is no such file, yet the main editor still asks the device, and the failure comes from
    // there. Copy then stays off, since no end of clip follows; the backup editor differs in both
    // points.
    device.failingPaths.insert("/gone/surf.avi");
    m.Preview();
    EXPECT_TRUE(device.commands.contains("Open /gone/surf.avi"));
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_FALSE(m.CopyEnabled());
}

// Takes over the helpers WriteGroups and AddClip. The tests of MainEditor do not run again for it.
class BackupEditor : public MainEditor {};

TEST_F(BackupEditor, EditsOnlyTheBackupPlaylist) {
    // Group data is laid out beside the backup file so that the checks at the end can show it
    // untouched.
    WriteGroups({"water"});
    settings.WriteSetting("THEME", "Theme", "water");
    dir.WriteBytes("water.dat", Record("/w/water.avi"));
    dir.WriteBytes(kBackupPlaylistFile, Record("/b/one.avi"));
    PlaylistEditorModel& m = Open(EditorKind::Backup);
    // The single group name is fixed and does not come from the group list file.
    EXPECT_EQ(m.Groups().Names(), QStringList({"backup"}));
    EXPECT_EQ(m.Groups().Selected(), 0);
    EXPECT_EQ(m.EntryTexts(), QStringList({"/b/one.avi"}));
    AddClip(m, "two.avi");
    m.Done();
    EXPECT_EQ(dir.ReadBytes(kBackupPlaylistFile), Record("/b/one.avi") + Record(QFile::encodeName(ClipDir() + "/two.avi")));
    EXPECT_EQ(dir.ReadBytes("water.dat"), Record("/w/water.avi"));
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), GroupRecord("water"));
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("water"));
}

TEST_F(BackupEditor, OpeningWithoutTheFileLeavesItEmptyAlsoAfterCancel) {
    Open(EditorKind::Backup);
    model.reset();
    EXPECT_TRUE(dir.Exists(kBackupPlaylistFile));
    EXPECT_EQ(dir.ReadBytes(kBackupPlaylistFile).size(), 0);
    // The backup editor does not even create the group list file, which the main editor does at
    // opening.
    EXPECT_FALSE(dir.Exists(kThemeListFile));
}

TEST_F(BackupEditor, SoundIsReadOnceAtOpening) {
    Clip("a.avi");
    // Must be set before Open, where this editor asks for the sound setting; the later change has
    // no effect on the preview.
    audio = false;
    PlaylistEditorModel& m = Open(EditorKind::Backup);
    m.PickFile(0);
    audio = true;
    m.Preview();
    EXPECT_TRUE(device.silent);
}

TEST_F(BackupEditor, AMissingClipIsNotOpenedAndLeavesCopyEnabled) {
    dir.WriteBytes(kBackupPlaylistFile, Record("/gone/surf.avi"));
    PlaylistEditorModel& m = Open(EditorKind::Backup);
    m.PickEntry(0);
    m.Preview();
    // The missing file is noticed before the device gets any command, not even Close. So no
    // preview begins and Copy stays enabled.
    EXPECT_TRUE(device.commands.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, kMovedClipText);
    EXPECT_TRUE(m.CopyEnabled());
    // The message asks the user to delete the entry; the model does not do so itself.
    EXPECT_EQ(m.Entries().size(), 1);
}

}  // namespace
}  // namespace cl::test
