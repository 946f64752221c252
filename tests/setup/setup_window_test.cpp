// The setup window against real "cl.ini" and "win.ini" files in a temporary module directory;
// the preview is a test function that records what the settings hold while it runs.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "playlists/playlist_files.h"
#include "setup/frm_setup.h"
#include "store/display.h"
#include "store/ini_profile.h"
#include "store/settings.h"
#include "support/fake_video_device.h"
#include "support/recording_message_boxes.h"
#include "support/modal_dialogs.h"
#include "support/temp_module_dir.h"
#include "support/wait.h"
#include "support/window_design.h"

namespace cl {
namespace {

using test::Designed;

// Passed as the fallback for every profile read here, so an absent section or key shows up as this
// text and stays distinct from a key that is stored with an empty value.
const QByteArray kMissing = "<missing>";

// The fixture stands in for the program around the setup window. Googletest builds a new one for
// each test, so files, settings and the preview flag start fresh per test. A test that loops over
// cases keeps one directory for all its passes, which is why such loops overwrite or delete the
// ini files first when leftovers would matter.
class SetupWindowTest : public ::testing::Test {
protected:
    // The preview service is a lambda that looks up the `preview` member when it is called, not
    // when the window is built. A test can therefore create the window first and assign or replace
    // `preview` later. The video device factory hands out fakes, so no real player is needed.
    std::unique_ptr<FrmSetup> MakeWindow() {
        SetupServices services{settings, playlists, boxes, shared, [this] { preview(); },
                               [] { return std::make_unique<test::FakeVideoDevice>(); }};
        return std::make_unique<FrmSetup>(services);
    }

    // Reads one value from a file in the temporary directory, with a buffer size of 256, far above
    // the longest value expected here. Results are compared with plain literals, so a missing key
    // fails with "<missing>" in the output.
    QByteArray Value(const QString& file, const QByteArray& section, const QByteArray& key) const {
        return GetPrivateProfileString(section, key, kMissing, 256, dir.FilePath(file));
    }
    QByteArray ClIni(const QByteArray& section, const QByteArray& key) const {
        return Value(QStringLiteral("cl.ini"), section, key);
    }
    // The video mode is kept in "win.ini" under [MCIAVI], apart from the other options in
    // "cl.ini", so a full save has to touch both files.
    QByteArray DefaultVideo() const { return Value(QStringLiteral("win.ini"), "MCIAVI", "DefaultVideo"); }

    // Finds a descendant by object name and type at any depth. The check does not stop the test:
    // on a wrong name it logs the name and returns null, and the caller's dereference then
    // crashes. The log line above the crash tells which control is gone. T may be a base class,
    // such as QWidget, when only focus or geometry matters.
    template <typename T>
    static T* Child(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Must stay the first member: members are initialised in declaration order, and `settings` and
    // `playlists` take their path from it. Destruction runs in reverse, so the directory also
    // outlives both.
    test::TempModuleDir dir;
    Settings settings{dir.Path()};
    PlaylistFiles playlists{dir.Path()};
    test::RecordingMessageBoxes boxes;
    // Holds `previewFlag`, which the window raises to 1 around a preview and puts back to 0
    // afterwards.
    SharedState shared;
    // Does nothing by default, so tests that never look at the preview need not set one.
    std::function<void()> preview = [] {};
};

// Opening the window, with no click at all, already writes to "win.ini" but must not create
// "cl.ini". The checks after the controls keep those two effects apart.
TEST_F(SetupWindowTest, OpensWithDefaultsWithoutSettingsAndFixesTheDriverOptions) {
    auto window = MakeWindow();
    EXPECT_TRUE(Child<QCheckBox>(window.get(), "chkAudio")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(window.get(), "chkRandom")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(window.get(), "optDisplay_0")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(window.get(), "optDisplay_1")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(window.get(), "chkPassword")->isChecked());

    // The three driver options, in their order; the options themselves wait for a save.
    const QByteArray winIni = dir.ReadBytes(QStringLiteral("win.ini"));
    // The raw bytes are searched because a keyed read could not show the order. indexOf gives -1
    // for absent text, so a first position of at least 0 followed by two larger ones proves that
    // all three lines exist and are in sequence.
    const qsizetype zoom = winIni.indexOf("ZoomBy2=0");
    const qsizetype skip = winIni.indexOf("SkipFrames=1");
    const qsizetype useAviFile = winIni.indexOf("UseAVIFile=0");
    EXPECT_TRUE(zoom >= 0 && zoom < skip && skip < useAviFile) << winIni.toStdString();
    EXPECT_EQ(DefaultVideo(), kMissing);
    EXPECT_FALSE(dir.Exists(QStringLiteral("cl.ini")));
}

// One starting state for both files and the four options it must lead to. `fullScreen` covers both
// radio buttons: true means optDisplay_1 is checked, false means optDisplay_0.
struct StoredCase {
    const char* name;
    QByteArray clIni;
    QByteArray winIni;
    bool audio, random, fullScreen, protect;
};

TEST_F(SetupWindowTest, ShowsStoredOptionsAndExitWritesWhatItShows) {
    // An absent key and an empty one differ: without RANDM randomizing is on, with "RANDM=" it is
    // off. For the mode, "240 Line Fullscreen" is exactly 19 characters, so a trailing blank is
    // the 20th and drops off. A leading blank takes up the first place, the text no longer
    // matches, and Window is shown.
    const StoredCase cases[] = {
        {"audio 2 is off", "[AUDIO STATUS]\nAUDIO=2\n", "", false, true, false, false},
        {"all set", "[AUDIO STATUS]\nAUDIO=1\n[RANDOMIZE]\nRANDM=0\n[PROTECT]\nPW=1\n",
         "[MCIAVI]\nDefaultVideo=240 Line Fullscreen\n", true, false, true, true},
        {"empty values read as off", "[AUDIO STATUS]\nAUDIO=\n[RANDOMIZE]\nRANDM=\n[PROTECT]\nPW=\n", "", false,
         false, false, false},
        {"randm 12 reads as 1", "[RANDOMIZE]\nRANDM=12\n", "", true, true, false, false},
        // "DefaultVideo" is read to at most 19 characters: a blank after the mode is cut off.
        {"mode with a trailing blank", "", "[MCIAVI]\nDefaultVideo=240 Line Fullscreen \n", true, true, true,
         false},
        {"mode with a leading blank is Window", "", "[MCIAVI]\nDefaultVideo= 240 Line Fullscreen\n", true, true,
         false, false},
        {"mode in other letter case is Window", "", "[MCIAVI]\nDefaultVideo=240 line fullscreen\n", true, true,
         false, false},
    };
    // Both files are replaced on each pass, since the exit at the end of the previous pass wrote
    // its own values into them. An empty string in the table leaves an empty file, not a missing
    // one.
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteBytes(QStringLiteral("cl.ini"), c.clIni);
        dir.WriteBytes(QStringLiteral("win.ini"), c.winIni);
        auto window = MakeWindow();
        EXPECT_EQ(Child<QCheckBox>(window.get(), "chkAudio")->isChecked(), c.audio);
        EXPECT_EQ(Child<QCheckBox>(window.get(), "chkRandom")->isChecked(), c.random);
        EXPECT_EQ(Child<QRadioButton>(window.get(), "optDisplay_1")->isChecked(), c.fullScreen);
        EXPECT_EQ(Child<QRadioButton>(window.get(), "optDisplay_0")->isChecked(), !c.fullScreen);
        EXPECT_EQ(Child<QCheckBox>(window.get(), "chkPassword")->isChecked(), c.protect);

        // The window has to be shown before the click, or the visibility check after it would pass
        // even if Exit closed nothing.
        window->show();
        Child<QPushButton>(window.get(), "cmdExitSetup")->click();
        EXPECT_FALSE(window->isVisible());
        // The save writes the state of the controls in its plain form, not the text that was read:
        // AUDIO=2 comes back as 0, RANDM=12 as 1, and a mode in other letter case as "Window".
        EXPECT_EQ(ClIni("AUDIO STATUS", "AUDIO"), c.audio ? "1" : "0");
        EXPECT_EQ(ClIni("RANDOMIZE", "RANDM"), c.random ? "1" : "0");
        EXPECT_EQ(ClIni("PROTECT", "PW"), c.protect ? "1" : "0");
        EXPECT_EQ(DefaultVideo(), c.fullScreen ? "240 Line Fullscreen" : "Window");
    }
}

// All four ways out must end in the same save, so the checks after `leave` are shared. The window
// is read again after it has closed, and the unique_ptr still owns it, so closing must not delete
// it.
TEST_F(SetupWindowTest, EveryWayOutSavesTheOptionsInOrder) {
    struct Way {
        const char* name;
        std::function<void(FrmSetup*)> leave;
    };
    // Esc is sent to a button and not to the window itself, so the key has to pass from the
    // focused control up to the dialog, as it does for a user.
    const Way ways[] = {
        {"Exit button", [](FrmSetup* w) { w->findChild<QPushButton*>(QStringLiteral("cmdExitSetup"))->click(); }},
        {"Esc", [](FrmSetup* w) {
             QTest::keyClick(w->findChild<QPushButton*>(QStringLiteral("cmdMainLibrary")), Qt::Key_Escape);
         }},
        {"File menu Exit", [](FrmSetup* w) { w->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger(); }},
        {"window manager close", [](FrmSetup* w) { w->close(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Without removing both files, the values saved by the previous way out would satisfy the
        // checks even if this one saved nothing.
        QFile::remove(dir.FilePath(QStringLiteral("cl.ini")));
        QFile::remove(dir.FilePath(QStringLiteral("win.ini")));
        auto window = MakeWindow();
        window->show();
        // Three options are moved away from their defaults, so their stored values prove a save of
        // the controls. Randomize is left alone and must still be written, as its default of 1.
        Child<QCheckBox>(window.get(), "chkAudio")->setChecked(false);
        Child<QRadioButton>(window.get(), "optDisplay_1")->setChecked(true);
        Child<QCheckBox>(window.get(), "chkPassword")->setChecked(true);

        way.leave(window.get());

        EXPECT_FALSE(window->isVisible());
        // A plain QDialog reports Rejected for Esc and for a window manager close. Here those
        // count as accepted too, because there is no way to leave without saving.
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(ClIni("AUDIO STATUS", "AUDIO"), "0");
        EXPECT_EQ(ClIni("RANDOMIZE", "RANDM"), "1");
        EXPECT_EQ(ClIni("PROTECT", "PW"), "1");
        EXPECT_EQ(DefaultVideo(), "240 Line Fullscreen");
        // The section order is checked on the raw bytes. The value checks above have already shown
        // that each section is present, so a -1 from indexOf cannot make these comparisons pass by
        // accident.
        const QByteArray clIni = dir.ReadBytes(QStringLiteral("cl.ini"));
        EXPECT_LT(clIni.indexOf("[AUDIO STATUS]"), clIni.indexOf("[RANDOMIZE]"));
        EXPECT_LT(clIni.indexOf("[RANDOMIZE]"), clIni.indexOf("[PROTECT]"));
    }
}

// The preview function looks at the files and the flag from inside the call, which is the one
// moment when the order of save, flag and player can be seen. The button and the menu item must
// behave alike.
TEST_F(SetupWindowTest, PreviewRunsWithTheFlagSetAndProtectionLeftOnInTheFile) {
    for (const char* trigger : {"cmdPreview_0", "mnuPreview"}) {
        SCOPED_TRACE(trigger);
        auto window = MakeWindow();
        window->show();
        Child<QCheckBox>(window.get(), "chkPassword")->setChecked(true);
        Child<QRadioButton>(window.get(), "optDisplay_1")->setChecked(true);
        QByteArray seenPw, seenMode;
        // -1 is neither of the flag's two values, so a preview that never ran cannot look like one
        // that saw the flag cleared or set.
        int seenFlag = -1, runs = 0;
        // Assigned anew in each pass because it holds references to this pass's local variables,
        // which are gone when the pass ends.
        preview = [&] {
            ++runs;
            seenPw = ClIni("PROTECT", "PW");
            seenMode = DefaultVideo();
            seenFlag = shared.previewFlag;
        };
        // A menu item is a QAction, not a widget, so it is triggered where a button is clicked.
        if (QString::fromLatin1(trigger) == QStringLiteral("mnuPreview"))
            Child<QAction>(window.get(), trigger)->trigger();
        else
            Child<QPushButton>(window.get(), trigger)->click();

        EXPECT_EQ(runs, 1);
        EXPECT_EQ(seenPw, "1") << "a preview that dies must not leave protection off";
        EXPECT_EQ(seenFlag, 1);
        EXPECT_EQ(seenMode, "240 Line Fullscreen");  // saved before the player starts
        EXPECT_EQ(ClIni("PROTECT", "PW"), "1");
        // The flag is back at 0 once the click returns, while protection stays at 1 in the file:
        // the first is state of the running preview, the second a stored option.
        EXPECT_EQ(shared.previewFlag, 0);
        EXPECT_TRUE(window->isVisible());
    }
}

// Password protection is off by default, so the save before the player writes PW=0 and there is
// nothing to restore when it ends.
TEST_F(SetupWindowTest, PreviewWithoutProtectionWritesNothingAfterThePlayer) {
    auto window = MakeWindow();
    window->show();
    QByteArray seenPw, filesDuring;
    preview = [&] {
        seenPw = ClIni("PROTECT", "PW");
        // Both files are joined into one byte string while the player runs. Comparing it with the
        // same join after the click catches a change in either file, including one to a key that
        // no other check reads.
        filesDuring = dir.ReadBytes(QStringLiteral("cl.ini")) + dir.ReadBytes(QStringLiteral("win.ini"));
    };
    Child<QPushButton>(window.get(), "cmdPreview_0")->click();
    EXPECT_EQ(seenPw, "0");
    EXPECT_EQ(ClIni("PROTECT", "PW"), "0");
    EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")) + dir.ReadBytes(QStringLiteral("win.ini")), filesDuring);
}

// The exception must be caught on the way out of the click, or it would pass through Qt's signal
// handling into the test. The clean-up has to run on this path as well, so the flag is 0 again and
// protection still 1, and no message box is shown.
TEST_F(SetupWindowTest, AFailingPreviewIsAbsorbedAndTheWindowStaysUsable) {
    auto window = MakeWindow();
    window->show();
    Child<QCheckBox>(window.get(), "chkPassword")->setChecked(true);
    preview = [] { throw std::runtime_error("the player could not start"); };
    Child<QPushButton>(window.get(), "cmdPreview_0")->click();
    EXPECT_EQ(ClIni("PROTECT", "PW"), "1");
    EXPECT_EQ(shared.previewFlag, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.shown.isEmpty());

    // A second preview and Exit still work.
    int runs = 0;
    // The same window picks up the new function, as the service calls whatever `preview` holds at
    // that moment. A run count of 1 shows that the earlier failure did not leave the window
    // refusing further previews.
    preview = [&] { ++runs; };
    Child<QPushButton>(window.get(), "cmdPreview_0")->click();
    EXPECT_EQ(runs, 1);
    Child<QCheckBox>(window.get(), "chkPassword")->setChecked(false);
    Child<QPushButton>(window.get(), "cmdExitSetup")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ClIni("PROTECT", "PW"), "0");
}

// The radio button, not the file, decides what is saved. The file is set to "Window" behind the
// window's back twice, once before a preview and once before Exit, and both saves must put full
// screen back. A save that skipped an option because the user had not touched it since the last
// one would fail the second half.
TEST_F(SetupWindowTest, FullScreenSurvivesAnEditorSettingWindowMode) {
    auto window = MakeWindow();
    window->show();
    Child<QRadioButton>(window.get(), "optDisplay_1")->setChecked(true);
    // What either playlist editor does when it opens.
    settings.WriteDriverSetting("DefaultVideo", "Window");
    QByteArray seenMode;
    preview = [&] { seenMode = DefaultVideo(); };
    Child<QPushButton>(window.get(), "cmdPreview_0")->click();
    EXPECT_EQ(seenMode, "240 Line Fullscreen");

    settings.WriteDriverSetting("DefaultVideo", "Window");
    Child<QPushButton>(window.get(), "cmdExitSetup")->click();
    EXPECT_EQ(DefaultVideo(), "240 Line Fullscreen");
}

// The same rule as in the test before, but with the two real editors, which proves that opening
// one does write "Window" to the file.
TEST_F(SetupWindowTest, FullScreenSurvivesAVisitToEitherRealEditor) {
    for (const char* button : {"cmdMainLibrary", "cmdBackupLibrary"}) {
        SCOPED_TRACE(button);
        auto window = MakeWindow();
        window->show();
        Child<QRadioButton>(window.get(), "optDisplay_1")->setChecked(true);
        QByteArray modeInEditor;
        // The answer has to be registered before the click, because the click does not return
        // until the modal editor has closed. The mode is read inside the callback, after the
        // editor has opened and before it is dismissed.
        test::AnswerNextModal([&](QWidget* editor) {
            modeInEditor = DefaultVideo();
            qobject_cast<QDialog*>(editor)->reject();
        });
        Child<QPushButton>(window.get(), button)->click();
        EXPECT_EQ(modeInEditor, "Window");
        Child<QPushButton>(window.get(), "cmdExitSetup")->click();
        EXPECT_EQ(DefaultVideo(), "240 Line Fullscreen");
    }
}

// Walks the whole focus chain with real Tab presses and compares the names met on the way, once
// for each selected display option.
TEST_F(SetupWindowTest, TabFollowsTheFocusOrder) {
    const QStringList order{"cmdMainLibrary", "cmdBackupLibrary", "chkAudio",     "optDisplay_0",
                            "optDisplay_1",   "cmdPassword",      "chkPassword",  "cmdExitSetup",
                            "chkRandom",      "cmdPreview_0",     "cboMonitors"};
    // Tab enters the two display options at the selected one only, as in any option group.
    for (const char* selected : {"optDisplay_0", "optDisplay_1"}) {
        SCOPED_TRACE(selected);
        auto window = MakeWindow();
        Child<QRadioButton>(window.get(), selected)->setChecked(true);
        window->show();
        window->activateWindow();
        // Keyboard focus exists only in an active window, and activation arrives through the event
        // loop. Going on without it would leave focusWidget() null, so this stops the test.
        ASSERT_TRUE(test::WaitUntil([&] { return window->isActiveWindow(); }));
        QStringList expected = order;
        expected.removeOne(QString::fromLatin1(selected) == QStringLiteral("optDisplay_0") ? "optDisplay_1"
                                                                                           : "optDisplay_0");
        // The first control is added at the end to check that Tab wraps round. Eleven names less
        // the unselected option plus this one make eleven again, so the loop presses Tab ten
        // times.
        expected << expected.front();
        Child<QWidget>(window.get(), "cmdMainLibrary")->setFocus();
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << QApplication::focusWidget()->objectName();
        }
        // Joined into one string each, so that a failure prints both complete orders side by side.
        EXPECT_EQ(seen.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

// The name label gets its text when the window is activated, so its look is checked before the
// window is shown and its text after.
TEST_F(SetupWindowTest, TitleAreaShowsTheProductNameOverTheBoxOnEveryActivation) {
    auto window = MakeWindow();
    auto* lblName = Child<QLabel>(window.get(), "lblName");
    auto* lblScreenSaver = Child<QLabel>(window.get(), "lblScreenSaver");
    EXPECT_EQ(lblScreenSaver->text(), QStringLiteral("THE  VIDEO SCREEN SAVER "));
    EXPECT_EQ(lblName->font().family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(lblName->font().pointSizeF(), 24);
    EXPECT_EQ(lblName->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // Drawn over the rectangle.
    const QObjectList order = lblName->parentWidget()->children();
    // In Qt, siblings are painted in the order of the children list, later ones on top. The
    // rectangle must therefore come before both labels, or it would cover them.
    EXPECT_LT(order.indexOf(Child<QWidget>(window.get(), "Shape1")), order.indexOf(lblName));
    EXPECT_LT(order.indexOf(lblName), order.indexOf(lblScreenSaver));

    window->show();
    window->activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return window->isActiveWindow(); }));
    EXPECT_EQ(lblName->text(), QStringLiteral("CINELUME"));

    // Coming back from another window sets it again.
    lblName->setText(QString());
    // A second window has to take the activation first. If the setup window stayed active,
    // activating it again would change nothing and the cleared label would stay empty.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return other.isActiveWindow(); }));
    window->activateWindow();
    EXPECT_TRUE(test::WaitUntil([&] { return lblName->text() == QStringLiteral("CINELUME"); }));
}

// The "&" in a caption marks the key that works with Alt, so its place matters as much as the
// words: "Pre&view" answers to V because P belongs to "Set &Password". The blanks around "Video
// Size" are part of the caption too.
TEST_F(SetupWindowTest, CaptionsAndMnemonics) {
    auto window = MakeWindow();
    // Inside the frame the positions count from the frame's corner.
    test::ExpectAsDesigned(window.get(), {
        {"frmSetup", Designed::Window, "Cinelume"},
        {"cmdMainLibrary", Designed::Button, "Select Videos for &Main Video Playlists", {1050, 1575, 5370, 405}},
        {"cmdBackupLibrary", Designed::Button, "Select Videos for &Backup Video Playlist", {1050, 2205, 5370, 405}},
        {"chkAudio", Designed::Button, "Audio", {210, 265, 855, 315}},
        {"Label1", Designed::Label, "  Video Size  ", {2940, 150, 1590, 255}},
        {"optDisplay_0", Designed::Button, "Window", {2940, 400, 1065, 225}},
        {"optDisplay_1", Designed::Button, "Full Screen", {2940, 630, 1605, 285}},
        {"chkPassword", Designed::Button, "Password Protect", {5130, 190, 1800, 255}},
        {"cmdPassword", Designed::Button, "Set &Password", {5145, 495, 1695, 390}},
        {"chkRandom", Designed::Button, "Randomize Videos", {420, 3465, 1905, 315}},
        {"cmdPreview_0", Designed::Button, "Pre&view", {5040, 4590, 1905, 390}},
        {"cmdExitSetup", Designed::Button, "E&xit", {630, 4635, 1905, 750}},
        {"mnuPreview", Designed::MenuItem, "Pre&view"},
        {"mnuExit", Designed::MenuItem, "E&xit"},
        {"mnuHelpNotes", Designed::MenuItem, "Help &Notes"},
        {"mnuAbout", Designed::MenuItem, "&About"},
    });
    // Disabled, so the picture takes neither clicks nor focus and stays out of the Tab order.
    EXPECT_FALSE(Child<QWidget>(window.get(), "picQuellmarkLogo")->isEnabled());
}

// Opens a modal window from the setup window and closes it again, returning its name.
QString OpenAndCloseModal(const std::function<void()>& open) {
    // Filled by the callback while `open` is still waiting for the modal window to close, so it is
    // ready when `open` returns. It stays empty if the callback never runs, and then matches no
    // expected name.
    QString name;
    test::AnswerNextModal([&](QWidget* modal) {
        name = modal->objectName();
        // frmHelp and frmAbout ignore reject(): close them with their own button.
        for (const char* button : {"Command1", "cmdOk"})
            if (auto* b = modal->findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
        // A window that its own button has closed is skipped. The others, such as the password
        // window, are closed through reject().
        if (modal->isVisible()) qobject_cast<QDialog*>(modal)->reject();
    });
    open();
    return name;
}

// Each action must open the window with the expected object name, and the setup window must still
// be there afterwards. The missing "cl.ini" shows that these three paths do not save, unlike a
// preview.
TEST_F(SetupWindowTest, OpensItsSecondaryWindowsModally) {
    auto window = MakeWindow();
    window->show();
    EXPECT_EQ(OpenAndCloseModal([&] { Child<QAction>(window.get(), "mnuHelpNotes")->trigger(); }),
              QStringLiteral("frmHelp"));
    EXPECT_EQ(OpenAndCloseModal([&] { Child<QAction>(window.get(), "mnuAbout")->trigger(); }),
              QStringLiteral("frmAbout"));
    EXPECT_EQ(OpenAndCloseModal([&] { Child<QPushButton>(window.get(), "cmdPassword")->click(); }),
              QStringLiteral("frmPassword"));
    EXPECT_TRUE(window->isVisible());
    // None of them saved the options.
    EXPECT_FALSE(dir.Exists(QStringLiteral("cl.ini")));
}

// Where every visible named control lies in the window's area under the menu bar, in pixels
// at the tests' 96 DPI, one "name x y width height" line each, sorted; the area's own size
// first. The monitors choice is left out: the lines are the window as it was before it had one.
QStringList LayoutLines(QWidget* window) {
    // Positions are taken relative to this area, so controls nested in a frame and controls
    // directly in the window are listed on one common scale.
    auto* client = window->findChild<QWidget*>(QStringLiteral("client"));
    auto* monitors = window->findChild<QWidget*>(QStringLiteral("cboMonitors"));
    QStringList lines;
    for (QWidget* widget : client->findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // isVisibleTo(window) asks whether the control would show if the window did, so the list
        // does not depend on the window being on screen. Names that begin with "qt_" belong to
        // helper widgets that Qt creates inside its own controls.
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || !widget->isVisibleTo(window)) continue;
        // A combo box has child widgets of its own, so its descendants are left out along with it.
        // The null check keeps the function usable on a window without the box.
        const bool added = name == QStringLiteral("lblMonitors") ||
                           (monitors && (widget == monitors || monitors->isAncestorOf(widget)));
        if (added) continue;
        const QPoint at = widget->mapTo(client, QPoint(0, 0));
        // A control at 14, 18 inside the area with a size of 57 by 21 gives "name 14 18 57 21".
        lines << QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(at.x()).arg(at.y()).arg(widget->width()).arg(
                     widget->height());
    }
    // Sorting removes any dependence on the order in which controls are created. The area's size
    // is put in front after the sort, or it would land among the other names.
    lines.sort();
    lines.prepend(QStringLiteral("client %1 %2").arg(client->width()).arg(client->height()));
    return lines;
}

// Two separate checks: the existing controls match the recorded layout line by line, and the label
// and the box added to the window find room without touching them.
TEST_F(SetupWindowTest, TheMonitorsChoiceMovesNoControlAndCoversNone) {
    auto window = MakeWindow();
    window->show();
    ASSERT_TRUE(test::WaitUntil([&] { return window->isVisible(); }));
    // Recorded from the window as it was before the monitors choice.
    QFile recorded(QDir(QStringLiteral(CL_TEST_DATA)).filePath(QStringLiteral("setup_window_layout.txt")));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // Empty parts are dropped, so a line feed at the end of the recording does not count as an
    // extra line.
    const QStringList before = QString::fromLatin1(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList now = LayoutLines(window.get());
    EXPECT_EQ(now.join(u'\n').toStdString(), before.join(u'\n').toStdString());

    // The two new controls lie inside the frame's border and on no other control.
    auto* frame = Child<QWidget>(window.get(), "FrameOptions");
    auto* label = Child<QLabel>(window.get(), "lblMonitors");
    auto* choice = Child<QComboBox>(window.get(), "cboMonitors");
    EXPECT_EQ(label->parentWidget(), frame);
    EXPECT_EQ(choice->parentWidget(), frame);
    // The frame's own rectangle drawn in by 2 pixels on each side: a frame of 200 by 100 leaves
    // 196 by 96, starting at 2, 2. A child's geometry() counts from its parent's corner, so the
    // comparison holds because both controls were just shown to be direct children of the frame.
    const QRect inside = frame->rect().adjusted(2, 2, -2, -2);
    for (QWidget* added : {static_cast<QWidget*>(label), static_cast<QWidget*>(choice)}) {
        SCOPED_TRACE(added->objectName().toStdString());
        EXPECT_TRUE(inside.contains(added->geometry())) << "inside the frame";
        // Other controls may have different parents, so both rectangles are converted to window
        // coordinates before they are compared.
        const QRect placed(added->mapTo(window.get(), QPoint(0, 0)), added->size());
        for (QWidget* other : window->findChildren<QWidget*>()) {
            // Skipped are the added pair itself, the containers around the control, which overlap
            // it by nature, the inner widgets of the combo box, and helper or hidden widgets. The
            // pair is compared with each other separately below.
            if (other == label || other == choice || other->isAncestorOf(added) || choice->isAncestorOf(other) ||
                other->objectName().isEmpty() || other->objectName().startsWith(QStringLiteral("qt_")) ||
                !other->isVisibleTo(window.get()))
                continue;
            const QRect otherPlaced(other->mapTo(window.get(), QPoint(0, 0)), other->size());
            EXPECT_FALSE(placed.intersects(otherPlaced)) << other->objectName().toStdString();
        }
        EXPECT_FALSE(label->geometry().intersects(choice->geometry()));
    }
}

TEST_F(SetupWindowTest, TheMonitorsChoiceIsLabelledPlainly) {
    auto window = MakeWindow();
    auto* label = Child<QLabel>(window.get(), "lblMonitors");
    auto* choice = Child<QComboBox>(window.get(), "cboMonitors");
    EXPECT_EQ(label->text(), QStringLiteral("Monitors:"));
    // The buddy link ties the label to the box, so a mnemonic added to the label later would move
    // the focus there.
    EXPECT_EQ(label->buddy(), choice);
    QStringList entries;
    for (int i = 0; i < choice->count(); ++i) entries << choice->itemText(i);
    // The order is part of the file format: the position of an entry is the number stored under
    // MONITORS, 0 to 2. Reordering the entries would change the meaning of files already saved.
    EXPECT_EQ(entries, (QStringList{"Primary only", "Each its own clips", "The same clip on all"}));
    EXPECT_FALSE(choice->isEditable());
    EXPECT_EQ(choice->font(), Child<QCheckBox>(window.get(), "chkAudio")->font()) << "the window's own font";
    // Every entry shows whole.
    const int widest = choice->fontMetrics().horizontalAdvance(entries.at(2));
    EXPECT_LT(widest, choice->width() - 24);
}

// A settings file, in one of its stored forms, and the entry it shows.
struct MonitorsFileCase {
    const char* name;
    const char* fixture;  // in tests/data; null: no cl.ini at all
    // The entry the box must show after opening, before anything is touched.
    const char* shown;
};

// The last row shows "Primary only" just as a file without the section does, yet the file holds a
// different value. Saving must not turn what is shown into what is stored.
const MonitorsFileCase kMonitorsFiles[] = {
    {"no file", nullptr, "Primary only"},
    {"as the setup window writes it without the choice", "cl_no_monitors.ini", "Primary only"},
    {"CR LF and comments", "cl_crlf.ini", "Primary only"},
    {"each its own, written oddly", "cl_monitors_odd.ini", "Each its own clips"},
    {"the same clip", "cl_monitors_same.ini", "The same clip on all"},
    {"a value this version does not know", "cl_monitors_unknown.ini", "Primary only"},
};

// The monitors value may be written only after the user has changed it. Otherwise an unknown value
// would be replaced by 0 on a plain Exit, and a file without the section would gain one. Comparing
// whole files also covers comments, line endings and odd spacing, which the rewrite of the other
// three options must preserve.
TEST_F(SetupWindowTest, SavingWithoutTouchingTheMonitorsChoiceLeavesTheFileAsItWas) {
    for (const MonitorsFileCase& c : kMonitorsFiles) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.FilePath(QStringLiteral("cl.ini")));
        if (c.fixture) dir.CopyFixture(QString::fromLatin1(c.fixture), QStringLiteral("cl.ini"));
        const QByteArray before = dir.ReadBytes(QStringLiteral("cl.ini"));
        auto window = MakeWindow();
        window->show();
        EXPECT_EQ(Child<QComboBox>(window.get(), "cboMonitors")->currentText(), QString::fromLatin1(c.shown));
        Child<QPushButton>(window.get(), "cmdExitSetup")->click();
        // With no file the save writes the three options exactly as before the choice existed.
        const QByteArray expected =
            c.fixture ? before : QByteArray("[AUDIO STATUS]\nAUDIO=1\n[RANDOMIZE]\nRANDM=1\n[PROTECT]\nPW=0\n");
        EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), expected);
    }
}

// The counterpart of the test before: once the choice has changed, the save appends a [MONITORS]
// section if there is none and otherwise changes the value in place.
TEST_F(SetupWindowTest, AChosenMonitorsEntryIsSavedWithTheOtherOptions) {
    const struct {
        const char* name;
        const char* fixture;
        int keyDowns;  // from the entry shown; negative: up
        // A new section takes over the line endings of the file: CR LF after the CR LF fixture, a
        // plain line feed when the file is new.
        QByteArray expectedTail;  // what follows the fixture's bytes (or the three options)
        // Where the section exists, its spelling is kept. In the odd file the box opens on entry
        // 1, one press up gives 0, and just the digit in " Monitors =" changes. Leave this as {}
        // to use the tail instead: the test looks for a null array, and "" is empty but not null.
        QByteArray expectedFile;  // instead, the whole file, when the section was there already
    } cases[] = {
        {"no file, each its own", nullptr, 1, "[MONITORS]\nMONITORS=1\n", {}},
        {"no file, the same clip", nullptr, 2, "[MONITORS]\nMONITORS=2\n", {}},
        {"CR LF file, the same clip", "cl_crlf.ini", 2, "[MONITORS]\r\nMONITORS=2\r\n", {}},
        {"odd section back to primary only", "cl_monitors_odd.ini", -1, {},
         "; monitors chosen by hand\r\n[AUDIO STATUS]\r\nAUDIO=0\r\n[RANDOMIZE]\r\nRANDM=1\r\n"
         "[PROTECT]\r\nPW=0\r\n[ monitors ]\r\n Monitors =0\r\n"},
        {"unknown value to each its own", "cl_monitors_unknown.ini", 1, {},
         "[AUDIO STATUS]\nAUDIO=1\n[RANDOMIZE]\nRANDM=1\n[PROTECT]\nPW=0\n[MONITORS]\nMONITORS=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.FilePath(QStringLiteral("cl.ini")));
        if (c.fixture) dir.CopyFixture(QString::fromLatin1(c.fixture), QStringLiteral("cl.ini"));
        // With no file to start from, the base is what a save writes for the three untouched
        // options, and the monitors section must follow them.
        const QByteArray before =
            c.fixture ? dir.ReadBytes(QStringLiteral("cl.ini"))
                      : QByteArray("[AUDIO STATUS]\nAUDIO=1\n[RANDOMIZE]\nRANDM=1\n[PROTECT]\nPW=0\n");
        auto window = MakeWindow();
        window->show();
        window->activateWindow();
        // The choice is made with real key presses, which need an active window and focus on the
        // box.
        ASSERT_TRUE(test::WaitUntil([&] { return window->isActiveWindow(); }));
        auto* choice = Child<QComboBox>(window.get(), "cboMonitors");
        choice->setFocus();
        // Each press on the closed box moves the selection by one entry, so 2 from "Primary only"
        // lands on "The same clip on all".
        for (int i = 0; i < std::abs(c.keyDowns); ++i)
            QTest::keyClick(choice, c.keyDowns > 0 ? Qt::Key_Down : Qt::Key_Up);
        Child<QPushButton>(window.get(), "cmdExitSetup")->click();
        EXPECT_EQ(dir.ReadBytes(QStringLiteral("cl.ini")), c.expectedFile.isNull() ? before + c.expectedTail
                                                                                   : c.expectedFile);
    }
}

// The player reads its settings from the file, so the choice has to be stored before the preview
// function is called.
TEST_F(SetupWindowTest, APreviewSavesTheMonitorsChoiceBeforeThePlayerStarts) {
    auto window = MakeWindow();
    window->show();
    Child<QComboBox>(window.get(), "cboMonitors")->setCurrentIndex(2);
    // Starts at a value other than the expected one, so the check fails if the preview never runs.
    MonitorsSetting seen = MonitorsSetting::PrimaryOnly;
    preview = [&] { seen = settings.ReadMonitorsSetting(); };
    Child<QPushButton>(window.get(), "cmdPreview_0")->click();
    EXPECT_EQ(seen, MonitorsSetting::SameClipOnAll);

    // Going back before Exit writes the section again, now at the default.
    Child<QComboBox>(window.get(), "cboMonitors")->setCurrentIndex(0);
    Child<QPushButton>(window.get(), "cmdExitSetup")->click();
    // "0" and not "<missing>": the preview has already stored a 2, so the return to the default
    // must be written out. Leaving the file alone, as for an untouched box, would keep the old
    // choice.
    EXPECT_EQ(ClIni("MONITORS", "MONITORS"), "0");
}

}  // namespace
}  // namespace cl
