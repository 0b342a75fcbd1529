/*
 * Hands the terminal back across a job stop by means of two signal handlers that share one
 * process-wide record. Installing fills that record before either handler goes in; a stop then
 * writes the screen bytes, restores the found settings and really stops, and a continue sets raw
 * mode and raises a flag. Ordinary code polls the flag and clears it by taking it.
 */
#include "terminal/job_control.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "posix/signal_safe_calls.h"

namespace tovek {

namespace {

// What the handlers need, fixed while they are installed.
struct JobControlRecord {
  int settings_fd = -1;
  int screen_fd = -1;
  termios found{};
  termios raw{};
  char stopped[128] = {};
  size_t stopped_length = 0;
  struct sigaction former_stop {};
  struct sigaction former_continue {};
  volatile std::sig_atomic_t continued = 0;
  bool installed = false;
};

JobControlRecord g_job;

// The handler can land between a failing call and the check of its errno, so errno is put back on
// the way out.
void OnContinue(int) {
  const int saved_errno = errno;
  SetSettings(g_job.settings_fd, g_job.raw);
  g_job.continued = 1;
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  WriteAll(g_job.screen_fd, std::string_view(g_job.stopped, g_job.stopped_length));
  SetSettings(g_job.settings_fd, g_job.found);
  // Stop for real, with the default action, then come back here.
  InstallHandler(SIGTSTP, SIG_DFL);
  // A signal is normally blocked while its own handler runs, so without the unblock the raised
  // SIGTSTP would stay pending.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  InstallHandler(SIGTSTP, OnStop);
  errno = saved_errno;
}

}  // namespace

void InstallJobControl(int settings_fd, int screen_fd, const termios& found, const termios& raw,
                       const std::string& stopped_bytes) {
  // Without this, a second install would save OnStop itself as the former handler, and removal
  // would never bring the first one back.
  if (g_job.installed) RemoveJobControl();
  g_job.settings_fd = settings_fd;
  g_job.screen_fd = screen_fd;
  g_job.found = found;
  g_job.raw = raw;
  // A longer string is cut to fit: of 200 bytes the first 128 are kept.
  g_job.stopped_length = std::min(stopped_bytes.size(), sizeof g_job.stopped);
  std::memcpy(g_job.stopped, stopped_bytes.data(), g_job.stopped_length);
  g_job.continued = 0;
  ::sigaction(SIGTSTP, nullptr, &g_job.former_stop);
  ::sigaction(SIGCONT, nullptr, &g_job.former_continue);
  InstallHandler(SIGTSTP, OnStop);
  InstallHandler(SIGCONT, OnContinue);
  g_job.installed = true;
}

void RemoveJobControl() {
  if (!g_job.installed) return;
  ::sigaction(SIGTSTP, &g_job.former_stop, nullptr);
  ::sigaction(SIGCONT, &g_job.former_continue, nullptr);
  g_job.installed = false;
}

bool JobContinuedPending() { return g_job.continued != 0; }

bool TakeJobContinued() {
  if (g_job.continued == 0) return false;
  g_job.continued = 0;
  return true;
}

}  // namespace tovek
