#pragma once
// The start-up of the program: the creation of frmVideo and the steps that follow it, for the
// plan the launcher gave. It owns everything that lives for the whole process.
//
// Lifetimes. The process-wide objects (settings, playlist files, boxes, cursor, the shared
// values and the setup run's previous-instance guard; a saver run's is the launcher's) live here for the whole process. A saver run or a
// preview is a PlayerRun of its own, which owns frmVideo, the video device and the Player;
// libmpv must end before the X windows it draws into, so the run destroys the device just
// before frmVideo closes, and this object outlives every run.

#include <QString>
#include <memory>

#include "app/hosted_messages.h"
#include "app/player_run.h"
#include "app/saver_plan.h"
#include "platform/instance_guard.h"
#include "platform/lock_child.h"
#include "platform/qt_cursor_display.h"
#include "platform/qt_message_boxes.h"
#include "playlists/playlist_files.h"
#include "store/display.h"
#include "store/settings.h"

namespace cl {

class Startup {
public:
    // child: what the screen locker asks the video plan's process to be.
    explicit Startup(const SaverPlan& plan, LockChild child = {});
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Takes the pointer's baseline and hides it, then opens the setup window (refused while
    // another run goes on) or starts the saver: playlist, settings, device and the first clip,
    // covering the screen, in the locker's stage or in a host's window as the plan says. True
    // when the saver runs and the event loop must run; false when the program has nothing left
    // to do (second instance, configuration run closed, a fatal start-up condition).
    bool Run();

    // The setup window's preview: frmVideo opened modally inside the configuration run.
    void RunPreview();

    // Ends the process from outside (a signal): closes the device and every window, puts the
    // pointer back and leaves every event loop. A run in a host's window ends at once, status 0.
    void EndBySignal();
    // SIGUSR1 from a host (xsecurelock resets its saver so as its prompt closes): a run in a
    // host's window starts its group again; any other run, or one not playing, goes on as it is.
    void StartAgainBySignal();

    // The status the program ends with: 1 after a run inside a host's window that could not
    // play (its window is gone or no window), else 0.
    int ExitStatus() const;

private:
    RunServices Services(MessageBoxes& boxes);
    std::unique_ptr<PlayerRun> MakeRun(bool withDevice);
    bool RunInHostWindow(quint32 hostWindow);
    bool RunInLockerStage(quint32 stage);
    bool RunEmbedded(quint32 window, MessageBoxes& messages);
    void RunSetup();

    SaverPlan plan_;
    Settings settings_;
    PlaylistFiles playlists_;
    QtMessageBoxes boxes_;
    HostedMessages hostedMessages_;
    HeldMessages heldMessages_;
    QtCursorDisplay cursor_;
    SharedState shared_;
    InstanceGuard guard_;
    LockChild child_;
    std::unique_ptr<PlayerRun> run_;
    PlayerRun* preview_ = nullptr;
    bool hostLost_ = false;
    bool endedBySignal_ = false;
};

}  // namespace cl
