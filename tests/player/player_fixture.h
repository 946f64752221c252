#pragma once
// A player over real settings and playlist files in a temporary module directory, with a
// recording device, view, prompt, cursor and message boxes.

#include <QCoreApplication>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

#include "player/player.h"
#include "playlists/playlist_files.h"
#include "store/display.h"
#include "store/settings.h"
#include "support/fake_cursor_display.h"
#include "support/fake_video_device.h"
#include "support/recording_message_boxes.h"
#include "support/temp_module_dir.h"

namespace cl::test {

// The device's Done notice is queued: the tests need an event loop to deliver it.
inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "player_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

inline void DeliverQueuedEvents() { QCoreApplication::processEvents(); }

class FakePlayerView : public PlayerView {
public:
    void SetBackupNoticeVisible(bool visible) override { noticeVisible = visible; log << (visible ? "notice on" : "notice off"); }
    void SetBackupTimerEnabled(bool enabled) override { timerEnabled = enabled; log << (enabled ? "timer on" : "timer off"); }
    void ShowSaverWindow() override {
        if (!shown) log << "show";
        shown = true;
    }
    WindowHandle* DisplayArea() override { return displayArea(); }
    void PlaceDisplayArea(const QRect& pixels) override { placed = pixels; log << "place"; }
    QSize ScreenSizePixels() const override { return screen; }
    void SetInputEnabled(bool enabled) override { inputEnabled = enabled; log << (enabled ? "enable" : "disable"); }
    void MakeTopmost() override { log << "topmost"; }
    void MakeSystemModal() override { log << "sysmodal"; }
    void HoldInputGrab() override { log << "hold grab"; }
    void ReleaseInputGrab() override { log << "release grab"; }
    WindowHandle* MessageParent() override { return nullptr; }
    void Yield() override {
        ++yields;
        if (onYield) onYield();
    }
    // The run's QuitPlayer, as the player calls it.
    void QuitPlayer() {
        ++quits;
        log << "quit";
    }

    // A stand-in for picVideo: the device only keeps the handle.
    static WindowHandle* displayArea() {
        static char area;
        return reinterpret_cast<WindowHandle*>(&area);
    }

    QStringList log;
    bool shown = false;
    bool noticeVisible = false;
    bool timerEnabled = false;
    bool inputEnabled = true;
    QRect placed;
    QSize screen{1280, 800};
    int yields = 0;
    int quits = 0;
    std::function<void()> onYield;
};

// Answers the password dialog from a queue; a dialog asked for while one is open cannot open.
class FakePasswordPrompt : public PasswordPrompt {
public:
    std::optional<PasswordResult> AskPassword(const QByteArray& stored) override {
        ++asks;
        lastStored = stored;
        if (open_) return std::nullopt;
        open_ = true;
        if (whileOpen) whileOpen();
        open_ = false;
        if (answers.empty()) return PasswordResult::Cancelled;
        const std::optional<PasswordResult> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool ShowIncorrectPassword() override {
        ++noticesShown;
        if (noticeThrows) throw std::runtime_error("notice");
        return noticeOpens;
    }

    std::deque<std::optional<PasswordResult>> answers;
    std::function<void()> whileOpen;  // runs while the dialog is "open"
    int asks = 0;
    int noticesShown = 0;
    bool noticeOpens = true;
    bool noticeThrows = false;
    QByteArray lastStored;

private:
    bool open_ = false;
};

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        EnsureCoreApplication();
        shared.cursorBaseline = cursor.position;
        // A saver run that is its own gate, as on Wayland; a preview (the setup run's) is not.
        shared.gatesHere = true;
    }

    // Writes the playlist file of a group: each path a 60-byte record filled with spaces.
    void WritePlaylist(const QString& fileName, const QStringList& clips) {
        QByteArray bytes;
        for (const QString& clip : clips) bytes += clip.toUtf8().leftJustified(60, ' ', true);
        dir.WriteBytes(fileName, bytes);
    }
    void WriteSettings(const QByteArray& clIni, const QByteArray& display = "Window") {
        dir.WriteBytes(QStringLiteral("cl.ini"), clIni);
        dir.WriteBytes(QStringLiteral("win.ini"), "[MCIAVI]\nDefaultVideo=" + display + "\n");
    }
    // A group "nature" holding the clips, list order, no sound, no password.
    void WriteGroup(const QStringList& clips, const QByteArray& display = "Window", const QByteArray& extra = {}) {
        WriteSettings("[THEME]\nTheme=nature\n[RANDOMIZE]\nRANDM=0\n[AUDIO STATUS]\nAUDIO=0\n" + extra, display);
        WritePlaylist(QStringLiteral("nature.dat"), clips);
    }

    Player& MakePlayer() {
        player = std::make_unique<Player>(
            PlayerServices{settings, playlists, device, view, boxes, cursor, shared, prompt, [this] { view.QuitPlayer(); }});
        return *player;
    }
    Player& StartPlayer() {
        MakePlayer();
        started = player->Start();
        return *player;
    }

    // The playing clip reaches its end and the poll sees it.
    void EndClipAndPoll() {
        device.FinishClip();
        player->PollPlayback();
        DeliverQueuedEvents();
    }

    // Commands the device got since the last call.
    QStringList TakeCommands() {
        QStringList taken = device.commands;
        device.commands.clear();
        return taken;
    }

    TempModuleDir dir;
    Settings settings{dir.Path()};
    PlaylistFiles playlists{dir.Path()};
    FakeVideoDevice device;
    FakePlayerView view;
    RecordingMessageBoxes boxes;
    FakeCursorDisplay cursor{-1};
    SharedState shared;
    FakePasswordPrompt prompt;
    std::unique_ptr<Player> player;
    bool started = false;
};

}  // namespace cl::test
