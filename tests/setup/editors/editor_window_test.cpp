// The editor windows and the groups dialog as a user meets them: real widgets under Xvfb,
// real files in a temporary module directory, a fake preview device (and the real one once).

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>

#include "platform/free_space.h"
#include "platform/video_device_factory.h"
#include "platform/qt_message_boxes.h"
#include "platform/qt_window_handle.h"
#include "platform/save_file_dialog.h"
#include "playlists/playlist_files.h"
#include "setup/copy_video.h"
#include "setup/copy_watch.h"
#include "setup/editor_widgets.h"
#include "setup/frm_playlist_editor.h"
#include "setup/frm_themes.h"
#include "store/display.h"
#include "store/settings.h"
#include "support/fake_video_device.h"
#include "support/gated_fuse_file.h"
#include "support/modal_dialogs.h"
#include "support/recording_message_boxes.h"
#include "support/temp_module_dir.h"
#include "support/test_clips.h"
#include "support/wait.h"

namespace cl::test {
namespace {

// Finds a widget at any depth by its object name. A wrong name or a wrong type T is reported with
// the name, and null is returned: ASSERT cannot be used here, because it returns without a value.
template <typename T = QWidget>
T* Child(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QStringList Items(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// Clicks the middle of a row. The rectangle is in viewport coordinates and the viewport is what
// receives the mouse, so the event must go there and not to the list. The row has to exist and be
// scrolled into view. A double-click comes after a plain click, so the row is already selected
// when it arrives.
void ClickItem(QListWidget* list, int row, bool doubleClick = false) {
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    if (doubleClick) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A fake device that leaves its command log behind when the editor destroys it.
class LoggedDevice : public FakeVideoDevice {
public:
    // The log belongs to the caller and must outlive the device, which writes to it in its
    // destructor.
    explicit LoggedDevice(QStringList* log) : log_(log) {}
    // Replaces the log instead of adding to it, so it holds the commands of the device destroyed
    // last.
    ~LoggedDevice() override { *log_ = commands; }

private:
    QStringList* log_;
};

class EditorWindow : public testing::Test {
protected:
    // An editor made by MakeEditor gets no start directory and shows the current one, so the tests
    // move the process into the clip directory first.
    EditorWindow() {
        previous_ = QDir::currentPath();
        QDir::setCurrent(clips_.path());
    }
    // Runs before the members are destroyed, so the process has left the clip directory by the
    // time QTemporaryDir removes it.
    ~EditorWindow() override { QDir::setCurrent(previous_); }

    QString ClipDir() const { return QDir(clips_.path()).absolutePath(); }
    QString MakeFile(const QString& relative, const QByteArray& bytes = "clip") const {
        const QString path = QDir(ClipDir()).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Builds an editor on the fixture's settings and files. Without a second argument its messages
    // are recorded and nothing blocks; tests that need a real box pass QtMessageBoxes, which must
    // outlive the editor.
    std::unique_ptr<FrmPlaylistEditor> MakeEditor(EditorKind kind, MessageBoxes* boxes = nullptr) {
        SetupServices services{settings, files, boxes != nullptr ? *boxes : this->boxes, shared, [] {},
                               [this]() -> std::unique_ptr<VideoDevice> {
                                   // Read when the editor asks for its device, so a test has to
                                   // set useRealDevice before it calls MakeEditor.
                                   if (useRealDevice) return MakeVideoDevice();
                                   auto device = std::make_unique<LoggedDevice>(&destroyedDeviceCommands);
                                   // The editor owns the device; this plain pointer is just for
                                   // sending events to it and reading its log. It dangles as soon
                                   // as the editor drops the device, which reject already does.
                                   lastDevice = device.get();
                                   return device;
                               }};
        auto editor = std::make_unique<FrmPlaylistEditor>(kind, services, [this] { return audio; });
        editor->SetSaveFileDialog(saveDialog);
        editor->SetFreeSpace(freeSpace);
        return editor;
    }
    // Returns void because ASSERT_TRUE demands it. Waiting for exposure matters: clicks and screen
    // grabs need a window that is laid out and painted. A failure here leaves this function, not
    // the calling test.
    static void Show(QWidget* window) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    TempModuleDir dir;
    Settings settings{dir.Path()};
    PlaylistFiles files{dir.Path()};
    RecordingMessageBoxes boxes;
    SharedState shared;
    bool audio = true;
    bool useRealDevice = false;
    FakeVideoDevice* lastDevice = nullptr;  // valid while the editor keeps it
    QStringList destroyedDeviceCommands;

    // Answers the save dialog with a path chosen by the test and keeps the name it was offered.
    // While answer is unset it acts like a user who cancels.
    class ChosenPath : public SaveFileDialog {
    public:
        std::optional<QString> GetSaveFileName(QWidget*, const QString&, const QString& name, const QStringList&) override {
            initialName = name;
            return answer;
        }
        std::optional<QString> answer;
        QString initialName;
    } saveDialog;
    class Plenty : public FreeSpace {
    public:
        // 1 shifted by 40 is 1 TiB, far more than the clips here need, so no copy is refused for
        // lack of space.
        qint64 BytesFree(const QString&) const override { return 1LL << 40; }
    } freeSpace;

private:
    QTemporaryDir clips_{QDir::tempPath() + QStringLiteral("/clXXXXXX")};
    QString previous_;
};

struct Control {
    const char* name;
    const char* text;  // caption, or nullptr for a control without one
};

// WithParamInterface and not TestWithParam, because EditorWindow already brings in testing::Test.
class BothWindows : public EditorWindow, public testing::WithParamInterface<EditorKind> {};

// The model tests define the same function; the unnamed namespace in each source file keeps the
// two apart.
std::string KindName(const testing::TestParamInfo<EditorKind>& info) {
    return info.param == EditorKind::Main ? "Main" : "Backup";
}

// Line edits count as well as labels and buttons. Other widgets give a null string, which differs
// from each caption in the tables.
QString CaptionOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}

TEST_P(BothWindows, ControlsCaptionsAndKeyboardOrder) {
    const bool main = GetParam() == EditorKind::Main;
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    EXPECT_EQ(editor->objectName(), main ? "frmMainSetup" : "frmBackupSetup");
    EXPECT_EQ(editor->windowTitle(), main ? " Main Video Playlists - Cinelume" : " Backup Video Playlist - Cinelume");
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(editor->windowFlags() & Qt::WindowMinMaxButtonsHint);

    // The controls that both editors have with the same caption. The two lists below are kept
    // apart because names such as Label2, Label4 and lblNum3 carry another text in each editor.
    std::vector<Control> controls{
        {"lblNum1", "#1 Select an AVI or MOV video"}, {"File1", nullptr}, {"Dir1", nullptr}, {"Label5", "Drives:"},
        {"Drive1", nullptr}, {"cmdCopy", "Copy &Video"}, {"lblNum2", "#2 Preview video (optional)"},
        {"Picture1", nullptr}, {"cmdPreview", "&Preview"}, {"MMControl1", nullptr}, {"PictureCopy", nullptr},
        {"cmdAdd", "&Add Video"}, {"cmdAll", "A&dd All"}, {"cmdRemove", "&Remove Video"}, {"cmdClear", "Clear &List"},
        {"lstMain", nullptr}};
    if (main) {
        controls.insert(controls.end(), {{"Shape2", nullptr}, {"Label2", "File Name:"}, {"Label4", "Directories:"},
                                         {"lblNum3", "#3 Select or create a video group"}, {"Shape3", nullptr},
                                         {"Text1", "Select a group:"}, {"lstTheme", nullptr},
                                         {"cmdThemes", "Add/Delete &Groups"},
                                         {"lblNum4", "#4 Add or remove videos for group"}, {"lblGroup", "default"},
                                         {"Label1", "#5 Select Done, Help or Cancel"}, {"Shape1", nullptr},
                                         {"cmdExit", "&Done"}, {"cmdHelp", "&Help"}, {"cmdCancel", "&Cancel"}});
    } else {
        controls.insert(controls.end(), {{"Shape1", nullptr}, {"Label3", "File Name:"}, {"Label6", "Directories:"},
                                         {"Label1", "#3 Backup video group"}, {"Shape2", nullptr},
                                         {"Label2", "All videos will be stored in the 'backup' video group."},
                                         {"lstGroup", nullptr}, {"lblNum3", "#4 Add or remove videos for group backup"},
                                         {"Label4", "#5 Select Done, Help or Cancel"}, {"Shape3", nullptr},
                                         {"cmdExit2", "&Done"}, {"cmdHelp2", "&Help"}, {"cmdCancel2", "&Cancel"}});
    }
    for (const Control& control : controls) {
        QWidget* widget = Child(editor.get(), control.name);
        // Child has already reported a missing control; the null test lets the loop go on and
        // report the others too.
        if (widget != nullptr && control.text != nullptr) {
            EXPECT_EQ(CaptionOf(widget), control.text) << control.name;
        }
    }
    // Box titles are dark blue.
    for (const char* heading : {"lblNum1", "lblNum2", "lblNum3"})
        EXPECT_EQ(Child(editor.get(), heading)->palette().color(QPalette::WindowText), QColor(0, 0, 192)) << heading;
    EXPECT_FALSE(Child(editor.get(), "PictureCopy")->isVisible());
    EXPECT_FALSE(Child(editor.get(), "cmdAdd")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(editor.get(), main ? "cmdExit" : "cmdExit2")->isDefault());
    EXPECT_EQ(Items(Child<QListWidget>(editor.get(), main ? "lstTheme" : "lstGroup")), QStringList({main ? "default" : "backup"}));
    EXPECT_EQ(Child<QListWidget>(editor.get(), main ? "lstTheme" : "lstGroup")->currentRow(), 0);
    auto* bar = Child(editor.get(), "MMControl1");
    // Three buttons, the ones named Prev, Play and Stop in the keyboard order below.
    EXPECT_EQ(bar->findChildren<QToolButton*>().size(), 3);

    // Keyboard order among the focusable controls.
    QStringList expected = {"Drive1", "Dir1", "File1", "cmdPreview", "MMControl1Prev", "MMControl1Play",
                            "MMControl1Stop", "cmdAdd", "cmdRemove", "cmdClear", "lstMain"};
    // The rest of the order differs by editor, and so do the names of the Done, Help and Cancel
    // buttons.
    expected << (main ? QStringList{"cmdCopy", "cmdExit", "cmdCancel", "cmdAll", "lstTheme", "cmdThemes", "Text1", "cmdHelp"}
                      : QStringList{"cmdAll", "cmdExit2", "cmdCopy", "lstGroup", "cmdHelp2", "cmdCancel2"});
    QStringList order;
    QWidget* start = Child(editor.get(), "Drive1");
    QWidget* w = start;
    do {
        // The focus chain is a ring through all widgets of the window, including labels and the
        // inner parts of lists. Only the expected names are kept, in the order met, and the walk
        // ends when it is back at Drive1.
        if (expected.contains(w->objectName()) && !order.contains(w->objectName())) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    EXPECT_EQ(order, expected);
    // The window manager's activation may come a moment after the window shows.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == start; })) << QApplication::focusWidget();

    // Esc is Cancel: nothing written.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    // Both checks are needed: the window is gone, and it closed as Cancel and not as Done.
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_FALSE(editor->isVisible());
}

TEST_P(BothWindows, PickingAddingAndRemovingWithTheMouse) {
    MakeFile("a.avi");
    MakeFile("b.AVI");
    MakeFile("sub/c.mov");
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    auto* file1 = Child<QListWidget>(editor.get(), "File1");
    auto* dir1 = Child<QListWidget>(editor.get(), "Dir1");
    auto* lstMain = Child<QListWidget>(editor.get(), "lstMain");
    auto* cmdAdd = Child<QPushButton>(editor.get(), "cmdAdd");
    ASSERT_EQ(Items(file1), QStringList({"a.avi", "b.AVI"}));

    // Row 1 is b.AVI, since the list is sorted without regard to case.
    ClickItem(file1, 1);
    EXPECT_TRUE(cmdAdd->isEnabled());
    EXPECT_EQ(editor->Model().CurrentVideo(), ClipDir() + "/b.AVI");
    QTest::mouseClick(cmdAdd, Qt::LeftButton);
    ClickItem(file1, 0, true);  // a double-click adds
    // The playlist keeps the order of adding, b before a, and not the order of the file list.
    EXPECT_EQ(Items(lstMain), QStringList({ClipDir() + "/b.AVI", ClipDir() + "/a.avi"}));

    // Into the subdirectory: Add Video is disabled until a new pick.
    int sub = -1;
    // The row is found by the full path stored with the item, so the test does not depend on how
    // directories are displayed or sorted.
    for (int i = 0; i < dir1->count(); ++i)
        if (dir1->item(i)->data(Qt::UserRole).toString() == ClipDir() + "/sub") sub = i;
    ASSERT_GE(sub, 0);
    // A directory is entered by a double-click.
    ClickItem(dir1, sub, true);
    EXPECT_EQ(editor->Model().Directory(), ClipDir() + "/sub");
    EXPECT_EQ(Items(file1), QStringList({"c.mov"}));
    EXPECT_FALSE(cmdAdd->isEnabled());
    // Add All takes the clips of the directory now shown, which is one: 2 entries and c.mov make
    // 3. It works although Add Video is disabled.
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdAll"), Qt::LeftButton);
    ASSERT_EQ(lstMain->count(), 3);

    // A pick in the playlist disables Add Video; Remove Video reselects the next entry.
    ClickItem(file1, 0);
    // Row 1 is a.avi. After its removal c.mov moves up from row 2 to row 1 and is selected.
    ClickItem(lstMain, 1);
    EXPECT_FALSE(cmdAdd->isEnabled());
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdRemove"), Qt::LeftButton);
    EXPECT_EQ(Items(lstMain), QStringList({ClipDir() + "/b.AVI", ClipDir() + "/sub/c.mov"}));
    EXPECT_EQ(lstMain->currentRow(), 1);
    EXPECT_EQ(editor->Model().CurrentVideo(), ClipDir() + "/sub/c.mov");
    // The click in the playlist has also cleared the file row picked just before.
    EXPECT_EQ(file1->selectedItems().size(), 0);

    QTest::mouseClick(Child<QPushButton>(editor.get(), GetParam() == EditorKind::Main ? "cmdExit" : "cmdExit2"),
                      Qt::LeftButton);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    const QString saved = GetParam() == EditorKind::Main ? "default.dat" : kBackupPlaylistFile;
    // Two entries are left, so the file has 2 times 60, that is 120 bytes.
    EXPECT_EQ(dir.ReadBytes(saved).size(), 2 * kPlaylistRecordLength);
}

TEST_P(BothWindows, PreviewPlaysInPicture1AndHoldsCopyUntilTheDeviceIsDone) {
    MakeFile("a.avi");
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    // The editor has asked the factory for its device by now; all that follows goes through this
    // pointer.
    ASSERT_NE(lastDevice, nullptr);
    FakeVideoDevice* device = lastDevice;
    // The device is told to draw in Picture1's native window, or the film would appear somewhere
    // else.
    EXPECT_EQ(device->displayWindow, HandleOf(Child(editor.get(), "Picture1")));
    ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
    auto* cmdCopy = Child<QPushButton>(editor.get(), "cmdCopy");
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdPreview"), Qt::LeftButton);
    EXPECT_EQ(device->commands, QStringList({"Close", "Open " + ClipDir() + "/a.avi", "Play window notify"}));
    EXPECT_FALSE(cmdCopy->isEnabled());
    QTest::mouseClick(Child<QToolButton>(editor.get(), "MMControl1Stop"), Qt::LeftButton);
    EXPECT_EQ(device->commands.last(), QStringLiteral("Stop"));
    // Plays the part of the device reporting the end of the clip, which is what enables Copy
    // again.
    device->FinishClip();
    EXPECT_TRUE(cmdCopy->isEnabled());
    // Emptied so that the check below sees just the commands sent while the window closes.
    device->commands.clear();
    editor->reject();
    // The log is filled by the device's destructor, while the editor object is still alive. So
    // reject itself drops the device, and the local pointer must not be used after it.
    EXPECT_EQ(destroyedDeviceCommands, QStringList({"Close"}));  // the preview ends with the window
}

TEST_P(BothWindows, CopyVideoCopiesThePickedClipWithTheNameAsInitialName) {
    MakeFile("a.avi", "the clip");
    // The target directory is made here, but there is no file of that name in it, so no question
    // about replacing comes up.
    QDir().mkpath(ClipDir() + "/out");
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
    saveDialog.answer = ClipDir() + "/out/copy.avi";
    // The copy runs its own event loop inside the click, so it has ended when this returns and the
    // result can be checked at once.
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdCopy"), Qt::LeftButton);
    // The dialog is offered the bare file name, not the full path of the clip.
    EXPECT_EQ(saveDialog.initialName, QStringLiteral("a.avi"));
    QFile copy(ClipDir() + "/out/copy.avi");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("the clip"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Copying does not add the clip to the playlist.
    EXPECT_EQ(Child<QListWidget>(editor.get(), "lstMain")->count(), 0);
    EXPECT_FALSE(Child(editor.get(), "PictureCopy")->isVisible());
}

// Steps taken in turn from the event loop, each once its condition holds, whatever modal loop
// runs meanwhile (a message box's, the copy's own); no step ever blocks. Past the deadline the
// rescue runs, so that a stuck flow fails instead of hanging.
class Steps {
public:
    // Steps are taken strictly in the order they were added; a later condition is not looked at
    // while an earlier step waits.
    void Then(std::function<bool()> when, std::function<void()> action) { steps_.push_back({when, action}); }
    // Call it just before the click that starts the flow, because that click may not return until
    // the flow is over. The 30 seconds cover all steps together. The timer looks every 10 ms and
    // takes at most one step each time.
    void Start(std::function<void()> rescue) {
        deadline_ = QDeadlineTimer(30000);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, rescue] {
            if (steps_.empty()) return timer_.stop();
            if (deadline_.hasExpired()) {
                // The steps left in the queue keep Done false, so the test fails on its own check
                // after the rescue has freed it.
                timer_.stop();
                rescue();
                return;
            }
            if (!steps_.front().first()) return;
            // Copied before pop_front destroys the stored function. The step has left the queue
            // when its action starts, so Done is already true during the last action.
            const auto action = steps_.front().second;
            steps_.pop_front();
            action();
        });
        timer_.start();
    }
    bool Done() const { return steps_.empty(); }

private:
    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    QTimer timer_;
    QDeadlineTimer deadline_;
};

// Grabs the pixels that are really on the screen. QWidget::grab would paint the widget afresh and
// so would hide a window that has stopped repainting or is covered by another.
QImage OnScreen(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// The whole flow on a slow device: the real question box, the progress moving on screen while
// the rest of the window takes no input, and Escape leaving the old file as it was.
TEST_P(BothWindows, CopyAsksBeforeReplacingShowsItsProgressAndEscapeLeavesTheOldFile) {
    // 8 MiB, so the two stops at 1 MiB and 3 MiB lie at an eighth and three eighths of the clip.
    const qint64 size = 8 << 20;
    GatedFuseFile device(QStringLiteral("slow.avi"), size);
    // Where the slow file cannot be mounted, the test is skipped and does not fail.
    if (!device.Mounted()) GTEST_SKIP() << device.Error().toStdString();
    // The file must exist beforehand: it brings up the question, and its text shows at the end
    // whether it was touched.
    const QString destination = MakeFile("out/slow.avi", "old clip");
    const QString out = QFileInfo(destination).path();
    QDir::setCurrent(device.Directory());  // the file list shows the slow device
    QtMessageBoxes realBoxes;
    auto editor = MakeEditor(GetParam(), &realBoxes);
    Show(editor.get());
    auto* file1 = Child<QListWidget>(editor.get(), "File1");
    ASSERT_EQ(Items(file1), QStringList({"slow.avi"}));
    ClickItem(file1, 0);
    saveDialog.answer = destination;
    auto* bar = Child<QProgressBar>(editor.get(), "prgCopy");
    auto* cancel = Child<QPushButton>(editor.get(), "cmdCancelCopy");
    auto* done = Child<QPushButton>(editor.get(), GetParam() == EditorKind::Main ? "cmdExit" : "cmdExit2");
    // Hidden files are listed too, so a partial copy left under a dotted name would be seen.
    const auto entries = [&] { return QDir(out).entryList(QDir::Files | QDir::Hidden); };

    QString question;
    QString title;
    QMessageBox::StandardButtons buttons;
    QAbstractButton* byDefault = nullptr;
    QList<int> progress;
    QImage firstShot;
    // The start values are the failing ones, so a step that did not run cannot pass for a good
    // result.
    bool focusOnCancel = false;
    bool tookOtherInput = true;
    QStringList afterEscape;
    Steps steps;
    // Step 1 waits for the question. The box belongs to the copy and is gone later, so its texts
    // and buttons are read while it is open.
    steps.Then([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        question = box->text();
        title = box->windowTitle();
        buttons = box->standardButtons();
        byDefault = box->defaultButton();
        // Compared at once, since these button pointers are of no use after the box has closed. No
        // is the default, so a hasty Return replaces nothing.
        EXPECT_EQ(byDefault, box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    // The Cancel button shows that the copy has begun. Until then the device lets no byte through,
    // so no progress can be missed.
    steps.Then([&] { return cancel->isVisible(); }, [&] { device.Allow(1 << 20); });
    // The device holds the copy at this point, so the bar rests at exactly this value and the test
    // can take its time.
    steps.Then([&] { return bar->value() == ProgressSteps(1 << 20, size); }, [&] {
        progress << bar->value();
        firstShot = OnScreen(bar);
        if (const QByteArray shots = qgetenv("CL_EDITOR_SHOTS"); !shots.isEmpty())
            OnScreen(editor.get()).save(QString::fromLocal8Bit(shots) + "/copying.png");
        focusOnCancel = editor->focusWidget() == cancel;
        // Neither a click nor a mnemonic reaches the rest of the window.
        QTest::mouseClick(done, Qt::LeftButton);
        // Alt+D is the mnemonic of the Done button. If it or the click above got through, the
        // dialog would be hidden with a result other than 0.
        QTest::keyClick(editor.get(), Qt::Key_D, Qt::AltModifier);
        QTest::mouseClick(Child(editor.get(), "cmdCopy"), Qt::LeftButton);
        tookOtherInput = !editor->isVisible() || editor->result() != 0;
        device.Allow(3 << 20);
    });
    // The window keeps painting: the bar on screen grows with the count.
    steps.Then([&] { return bar->value() == ProgressSteps(3 << 20, size) && OnScreen(bar) != firstShot; }, [&] {
        progress << bar->value();
        // Escape goes to the Cancel button, which has the focus while the copy runs. It must stop
        // the copy and not close the editor.
        QTest::keyClick(cancel, Qt::Key_Escape);
        // The listing is taken before the device is released, so it shows that the folder is tidy
        // at once and not just after the blocked read has come back.
        afterEscape = entries();  // while the copy still waits in a read of the device
        device.AllowAll();
    });
    // If the flow gets stuck, this opens the device so that a waiting read can end, then closes an
    // open box. The editor itself is spared, because the checks below still use it.
    steps.Start([&] {
        device.AllowAll();
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != editor.get()) modal->close();
    });
    // Blocks until the copy has ended. All steps run from the timer inside this call, so they had
    // to be set up first.
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdCopy"), Qt::LeftButton);

    EXPECT_TRUE(steps.Done());
    // The box shows its text with line breaks normalized, so the expected text has to take the
    // same way.
    EXPECT_EQ(question, NormalizeMessageLineBreaks(ReplaceQuestionText("slow.avi")));
    EXPECT_EQ(title, QStringLiteral("Cinelume"));
    EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
    ASSERT_EQ(progress.size(), 2);
    EXPECT_GT(progress[0], 0);
    EXPECT_GT(progress[1], progress[0]);
    // A full bar would mean that the copy had finished before Escape, and the checks of the old
    // file would prove nothing.
    EXPECT_LT(progress[1], kProgressSteps);
    EXPECT_TRUE(focusOnCancel);
    EXPECT_FALSE(tookOtherInput);
    EXPECT_EQ(afterEscape, QStringList({"slow.avi"}));
    EXPECT_EQ(entries(), QStringList({"slow.avi"}));
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old clip"));
    // Back as before: no notice, the window takes input, Done is the default button again.
    for (const char* part : {"PictureCopy", "prgCopy", "cmdCancelCopy"}) EXPECT_FALSE(Child(editor.get(), part)->isVisible()) << part;
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(done->isDefault());
    EXPECT_EQ(Child<QListWidget>(editor.get(), "lstMain")->count(), 0);
    QTest::mouseClick(done, Qt::LeftButton);
    // The same button that was dead during the copy works again and closes the editor.
    EXPECT_EQ(editor->result(), QDialog::Accepted);
}

TEST_P(BothWindows, ACopyThatFailsPartWayTellsWhyInABoxAndLeavesNothing) {
    GatedFuseFile device(QStringLiteral("slow.avi"), 4 << 20);
    if (!device.Mounted()) GTEST_SKIP() << device.Error().toStdString();
    // Opens the whole file, so that nothing waits and the failure below is the only disturbance.
    device.AllowAll();
    // Of 4 MiB the first 2 MiB can be read, so a part has been copied when the error comes and
    // there is something to clean up.
    device.FailReadsFrom(2 << 20, EIO);  // the stick pulled half-way
    const QString out = ClipDir() + "/out";
    QDir().mkpath(out);
    QDir::setCurrent(device.Directory());
    QtMessageBoxes realBoxes;
    auto editor = MakeEditor(GetParam(), &realBoxes);
    Show(editor.get());
    ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
    // No file of that name exists, so no question comes first and the first message box is the one
    // about the failure.
    saveDialog.answer = out + "/slow.avi";
    QString text;
    QMessageBox::Icon icon{};
    // Starts as true, so the check fails if the step does not run.
    bool noticeShown = true;
    Steps steps;
    steps.Then([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        text = box->text();
        icon = box->icon();
        // Looked at while the box is still open; afterwards it could not be told which of the two
        // went first.
        noticeShown = Child(editor.get(), "PictureCopy")->isVisible() || Child(editor.get(), "prgCopy")->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    steps.Start([&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != editor.get()) modal->close();
    });
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdCopy"), Qt::LeftButton);
    EXPECT_TRUE(steps.Done());
    // The text is built by the program's own function from the source side and EIO, so the test is
    // about the right cause being passed on, not about the wording.
    EXPECT_EQ(text, NormalizeMessageLineBreaks(CopyFailedText(device.Path(), *saveDialog.answer,
                                                              {FileCopy::Side::Source, EIO})));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_FALSE(noticeShown);  // the notice goes before the box comes
    // The hidden filter matters here as well: neither a partial file nor a temporary one may stay
    // behind.
    EXPECT_TRUE(QDir(out).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_P(BothWindows, TheWaitNoticeIsShownAndPaintedOverThePreviewArea) {
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    QWidget* notice = Child(editor.get(), "PictureCopy");
    // Called directly, so the notice can be looked at without a copy running.
    editor->ShowCopyNotice();
    EXPECT_TRUE(notice->isVisible());
    const QRect inPicture = Child(editor.get(), "Picture1")->geometry();
    // Both rectangles are relative to the parent widget, so the comparison needs the two to have
    // the same parent.
    EXPECT_TRUE(inPicture.contains(notice->geometry()));
    const QImage shot = notice->grab().toImage();
    // A point an eighth of the way in lies inside the border and shows the background, while the
    // pixel at 1,1 belongs to the grey border.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 8, shot.height() / 8)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(128, 128, 128));
    int dark = 0;  // the text
    // Counts pixels with a grey value below 64. The border has 128 and the background 255, so what
    // counts is the lettering; more than 100 such pixels mean that text was really painted.
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y) dark += qGray(shot.pixel(x, y)) < 64;
    EXPECT_GT(dark, 100);
    editor->HideCopyNotice();
    EXPECT_FALSE(notice->isVisible());
}

TEST_P(BothWindows, HelpOpensTheEditorsHelpWindowAndActivationFollows) {
    MakeFile("a.avi");
    auto editor = MakeEditor(GetParam());
    Show(editor.get());
    auto* file1 = Child<QListWidget>(editor.get(), "File1");
    ClickItem(file1, 0);
    // Without a selected row at this point, the -1 checked at the end would say nothing.
    ASSERT_EQ(file1->currentRow(), 0);
    QString shown;
    // Must be set up before the click, which returns only when the modal help window has closed.
    AnswerNextModal([&](QWidget* modal) {
        shown = modal->objectName();
        modal->close();
    });
    QTest::mouseClick(Child<QPushButton>(editor.get(), GetParam() == EditorKind::Main ? "cmdHelp" : "cmdHelp2"),
                      Qt::LeftButton);
    EXPECT_EQ(shown, GetParam() == EditorKind::Main ? "frmHelpVideosM" : "frmHelpVideosB");
    // Closing the help window makes the editor active again, and this clears the selection.
    EXPECT_EQ(file1->currentRow(), -1);  // Activation cleared the pick's selection
    EXPECT_EQ(editor->Model().CurrentVideo(), ClipDir() + "/a.avi");
}

INSTANTIATE_TEST_SUITE_P(Editors, BothWindows, testing::Values(EditorKind::Main, EditorKind::Backup), KindName);

TEST_F(EditorWindow, FirstOpeningThenCancelThenDone) {
    {
        // The block destroys the first editor before the second one opens the same files.
        auto editor = MakeEditor(EditorKind::Main);
        Show(editor.get());
        auto* lstTheme = Child<QListWidget>(editor.get(), "lstTheme");
        EXPECT_EQ(Items(lstTheme), QStringList({"default"}));
        EXPECT_EQ(lstTheme->currentRow(), 0);
        EXPECT_EQ(Child<QLabel>(editor.get(), "lblGroup")->text(), QStringLiteral("default"));
        QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdCancel"), Qt::LeftButton);
        EXPECT_EQ(editor->result(), QDialog::Rejected);
    }
    // Cancel leaves the list file empty although the window showed a group; the playlist file was
    // created by opening alone.
    EXPECT_EQ(dir.ReadBytes(kThemeListFile).size(), 0);
    EXPECT_TRUE(dir.Exists("default.dat"));
    auto editor = MakeEditor(EditorKind::Main);
    Show(editor.get());
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdExit"), Qt::LeftButton);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // One record of eight bytes: the seven letters of the name and one blank.
    EXPECT_EQ(dir.ReadBytes(kThemeListFile), QByteArray("default "));
    EXPECT_EQ(settings.ReadThemeSetting(), QStringLiteral("default"));
}

TEST_F(EditorWindow, GroupsDialogAddsAGroupAndExitShowsTheFirstGroup) {
    // Eight bytes, the name and three blanks, make one group record.
    dir.WriteBytes(kThemeListFile, "water   ");
    settings.WriteSetting("THEME", "Theme", "water");
    MakeFile("w.avi");
    auto editor = MakeEditor(EditorKind::Main);
    Show(editor.get());
    ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdAdd"), Qt::LeftButton);
    // The editor already has the dialog before the first click; it is just hidden. Its list
    // therefore lives as long as the editor and not as long as one showing.
    FrmThemes* themes = editor->Themes();
    ASSERT_NE(themes, nullptr);
    EXPECT_FALSE(themes->isVisible());

    bool checked = false;
    // Set up before the click on Add/Delete Groups, which blocks while the dialog is open. The
    // checks inside run from that dialog's event loop.
    AnswerNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal, themes);
        EXPECT_EQ(themes->windowTitle(), QStringLiteral(" Video Groups"));
        auto* txtTheme = Child<QLineEdit>(themes, "txtTheme");
        // Focus follows the activation of the window, which may come a moment later, so it is
        // waited for.
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == txtTheme; }));
        EXPECT_EQ(Child<QPushButton>(themes, "cmdAddTheme")->text(), QStringLiteral("&Add  New Group"));
        EXPECT_TRUE(Child<QPushButton>(themes, "cmdAddTheme")->isDefault());
        EXPECT_EQ(Child<QLineEdit>(themes, "Text1")->text(), QStringLiteral("(max 8 characters)"));
        // Nine letters are typed and eight stay, the length of a group record; a longer name would
        // not fit the list file.
        QTest::keyClicks(txtTheme, "abcdefghi");
        EXPECT_EQ(txtTheme->text(), QStringLiteral("abcdefgh"));  // no ninth character
        txtTheme->clear();
        QTest::keyClicks(txtTheme, "Beach");
        QTest::keyClick(txtTheme, Qt::Key_Return);  // the default button
        // Return has added the name in lower case and sorted it before water, and the dialog is
        // still open.
        EXPECT_EQ(Items(Child<QListWidget>(themes, "lstTheme")), QStringList({"beach", "water"}));
        EXPECT_TRUE(txtTheme->text().isEmpty());
        // Tells the outer test that the dialog really came up; without it a click that opened
        // nothing would pass over all the checks in here.
        checked = true;
        QTest::mouseClick(Child<QPushButton>(themes, "cmdExit"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdThemes"), Qt::LeftButton);
    ASSERT_TRUE(checked);
    EXPECT_FALSE(themes->isVisible());
    EXPECT_EQ(editor->Themes(), themes);  // kept for the next showing
    auto* lstTheme = Child<QListWidget>(editor.get(), "lstTheme");
    EXPECT_EQ(Items(lstTheme), QStringList({"beach", "water"}));
    // Leaving the dialog selects the first group, beach, although water was shown before.
    EXPECT_EQ(lstTheme->currentRow(), 0);
    EXPECT_EQ(Child<QLabel>(editor.get(), "lblGroup")->text(), QStringLiteral("beach"));
    // The clip added to water before the dialog was opened makes one record of 60 bytes.
    EXPECT_EQ(dir.ReadBytes("water.dat").size(), kPlaylistRecordLength);  // written at the switch

    // A click on a group switches at once.
    ClickItem(lstTheme, 1);
    EXPECT_EQ(editor->Model().ShownTheme(), QStringLiteral("water"));
    // The entry is read back from water.dat, so switching away and back loses nothing.
    EXPECT_EQ(Child<QListWidget>(editor.get(), "lstMain")->count(), 1);
}

TEST_F(EditorWindow, RealMessageBoxForAClipThatHasGone) {
    QtMessageBoxes realBoxes;
    // A record for a file that does not exist. The backup editor checks for the file itself, so
    // the fake device needs no preparation.
    dir.WriteBytes(kBackupPlaylistFile, QByteArray("/gone/surf.avi").leftJustified(60, ' '));
    auto editor = MakeEditor(EditorKind::Backup, &realBoxes);
    Show(editor.get());
    ClickItem(Child<QListWidget>(editor.get(), "lstMain"), 0);
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set up first, because the click on Preview does not return before the box is closed.
    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        box->accept();
    });
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdPreview"), Qt::LeftButton);
    EXPECT_EQ(text, kMovedClipText);
    EXPECT_EQ(title, QStringLiteral("Cinelume"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    // No preview has begun, so Copy is not held back.
    EXPECT_TRUE(Child(editor.get(), "cmdCopy")->isEnabled());
}

TEST(QtSaveFileDialogTest, OffersTheThreeTypesAndTheInitialNameAndNeverAsksToOverwrite) {
    QTemporaryDir temp;
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    // Choosing an existing name is what would bring up a question about overwriting.
    QFile(temp.path() + "/existing.avi").open(QIODevice::WriteOnly);
    QStringList filters;
    QString selectedFilter;
    QString initial;
    // Starts as the failing value, in case the dialog does not appear.
    bool native = true;
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        // This is the object name inside Qt's own file dialog. A native dialog has no such child,
        // so the test also depends on the option checked above.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        initial = name->text();
        name->setText(QStringLiteral("existing.avi"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QtSaveFileDialog dialog;
    // Blocks until the callback above has pressed Return in the dialog.
    const std::optional<QString> chosen = dialog.GetSaveFileName(nullptr, temp.path(), "surf.avi", CopyFileTypes());
    EXPECT_EQ(filters, QStringList({"AVI Files (*.avi)", "MOV Files (*.mov)", "All Files (*.*)"}));
    EXPECT_EQ(selectedFilter, QStringLiteral("AVI Files (*.avi)"));
    EXPECT_FALSE(native);
    EXPECT_EQ(initial, QStringLiteral("surf.avi"));
    ASSERT_TRUE(chosen.has_value());
    // The typed name was relative; the answer is an absolute path in the directory given to the
    // dialog.
    EXPECT_EQ(*chosen, QDir(temp.path()).absoluteFilePath("existing.avi"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A cancelled dialog has to give no value at all, which differs from an empty path.
    AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialog.GetSaveFileName(nullptr, temp.path(), "surf.avi", CopyFileTypes()).has_value());
}

TEST_F(EditorWindow, RealDevicePlaysThePreviewInsidePicture1) {
    // Long enough to be seen on the screen, short enough for the test to wait for its end. One
    // plain colour makes the centre of the picture easy to recognize.
    const QString clip = MakeClip({.name = "editor_red.avi", .seconds = 1.5, .color = "red"});
    CopyClip(clip, ClipDir() + "/a\"b red.avi");  // the name reaches the device as it is
    // Set before MakeEditor, whose device factory reads it.
    useRealDevice = true;
    audio = true;  // the setup window's default
    auto editor = MakeEditor(EditorKind::Main);
    Show(editor.get());
    // The video's own X window must stay inside the preview area: below it lie the Preview
    // button and the media bar. (Frames painted through the render API have no window.)
    if (RunVideoOutput() == VideoOutput::X11) {
        auto* surface = editor->findChild<QWidget*>(QStringLiteral("videoSurface"));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->size(), Child(editor.get(), "Picture1")->size());
    }
    ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
    auto* cmdCopy = Child<QPushButton>(editor.get(), "cmdCopy");
    QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdPreview"), Qt::LeftButton);
    EXPECT_FALSE(cmdCopy->isEnabled());
    EXPECT_TRUE(boxes.shown.isEmpty());
    QWidget* picture = Child(editor.get(), "Picture1");
    // Playback takes a moment to start, so the screen is looked at again and again for up to 10
    // seconds. A patch of 4 by 4 pixels around the centre is taken from the screen, since a
    // separate video window would not show up in QWidget::grab.
    const bool red = WaitUntil([&] {
        const QPoint centre = picture->mapToGlobal(picture->rect().center());
        const QImage shot = picture->screen()->grabWindow(0, centre.x() - 2, centre.y() - 2, 4, 4).toImage();
        const QColor c(shot.pixel(1, 1));
        // Limits and not an exact colour, because encoding and conversion of the video shift the
        // values a little.
        return c.red() > 180 && c.green() < 80 && c.blue() < 80;
    }, 10000);
    EXPECT_TRUE(red);
    if (const QByteArray shots = qgetenv("CL_EDITOR_SHOTS"); !shots.isEmpty()) {
        const QRect frame = editor->frameGeometry();
        editor->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QString::fromLocal8Bit(shots) + "/playing.png");
    }
    // Copy comes back only when the real device reports the end of the clip, so this checks that
    // the message arrives.
    EXPECT_TRUE(WaitUntil([&] { return cmdCopy->isEnabled(); }, 10000));

    // The wait notice shows above the video's window, painted before the copy starts.
    QWidget* notice = Child(editor.get(), "PictureCopy");
    editor->ShowCopyNotice();
    // The same spot as in the test of the notice alone, but read from the screen: a video window
    // lying above the notice would show here and not in a grab of the widget.
    const QPoint corner = notice->mapToGlobal(QPoint(notice->width() / 8, notice->height() / 8));
    const QImage shot = notice->screen()->grabWindow(0, corner.x(), corner.y(), 2, 2).toImage();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(Qt::white));
    editor->HideCopyNotice();
    editor->reject();
}

// Screenshots for a look by eye: CL_EDITOR_SHOTS=<dir> writes one PNG of each window.
TEST_F(EditorWindow, Screenshots) {
    const QByteArray shots = qgetenv("CL_EDITOR_SHOTS");
    // An ordinary run has no directory set and skips this.
    if (shots.isEmpty()) GTEST_SKIP() << "set CL_EDITOR_SHOTS to a directory";
    MakeFile("surf.avi");
    MakeFile("waves.mov");
    QDir().mkpath(ClipDir() + "/more");
    // Two records of eight bytes each, so the pictures show a list with more than one group.
    dir.WriteBytes(kThemeListFile, "water   beach   ");
    for (EditorKind kind : {EditorKind::Main, EditorKind::Backup}) {
        auto editor = MakeEditor(kind);
        Show(editor.get());
        ClickItem(Child<QListWidget>(editor.get(), "File1"), 0);
        QTest::mouseClick(Child<QPushButton>(editor.get(), "cmdAdd"), Qt::LeftButton);
        editor->grab().save(QString::fromLocal8Bit(shots) + (kind == EditorKind::Main ? "/main.png" : "/backup.png"));
        if (kind == EditorKind::Main) {
            editor->ShowCopyNotice();
            editor->grab().save(QString::fromLocal8Bit(shots) + "/notice.png");
            editor->HideCopyNotice();
            FrmThemes* themes = editor->Themes();
            // Shown without its own event loop, so the call returns and the picture can be taken.
            // It must be exposed first, or its layout may not be finished.
            themes->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(themes));
            themes->grab().save(QString::fromLocal8Bit(shots) + "/themes.png");
            themes->hide();
        }
    }
}

}  // namespace
}  // namespace cl::test
