// A run stopped from outside (SIGTSTP) gives the terminal back as it was
// found while it is stopped, and takes its raw settings back when it is
// continued (SIGCONT); the console then asks where the cursor is and draws
// afresh. The handlers work on one record set up here, since a signal
// handler can reach nothing else.
#pragma once

#include <termios.h>

#include <string>

namespace tovek {

// `settings_fd` is the terminal whose settings the run changed; `screen_fd`
// the one it draws on; `stopped_bytes` give the screen back at a stop.
void InstallJobControl(int settings_fd, int screen_fd, const termios& found, const termios& raw,
                       const std::string& stopped_bytes);
void RemoveJobControl();

// The run was continued since the last call that returned true.
bool JobContinuedPending();
bool TakeJobContinued();

}  // namespace tovek
