#pragma once
// The locker's children that are not the video: the password prompt and the held stop
// message (platform/lock_child.h tells the protocol). The video child is a Startup run.

#include "platform/lock_child.h"

namespace cl {

class Settings;

// Hardens a process that holds typed text: no core file, not dumpable, and nothing it does
// reaches the accessibility bus. Call before the application object is made.
void HardenPromptProcess();

// frmEnterPass, and frmError after a wrong password, inside the locker's stage, driven by the
// input the locker forwards. Reports each dialog's window and then the result; the exit
// status is 0 only for the right password.
int RunPromptRole(const LockChild& child, Settings& settings);

// The held stop message in its box, after the lock has ended.
int RunMessageRole(const LockChild& child);

}  // namespace cl
