#include "terminal/real_terminal_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "posix/signal_safe_calls.h"
#include "posix/stop_signal.h"
#include "terminal/job_control.h"

namespace tovek {

namespace {

// The same terminal as `fd`, opened again with `flags`; -1 when that fails.
int Reopen(int fd, int flags) {
  const char* name = ::ttyname(fd);
  if (name == nullptr) return -1;
  return ::open(name, flags | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

std::unique_ptr<RealTerminalIo> RealTerminalIo::ForStandardStreams(bool input_is_terminal, bool output_is_terminal) {
  if (input_is_terminal && output_is_terminal) {
    return std::unique_ptr<RealTerminalIo>(new RealTerminalIo(STDIN_FILENO, STDOUT_FILENO, -1));
  }
  if (input_is_terminal) {
    // Output redirected: the echo goes to the keyboard's terminal.
    const int screen = Reopen(STDIN_FILENO, O_WRONLY);
    return std::unique_ptr<RealTerminalIo>(
        new RealTerminalIo(STDIN_FILENO, screen >= 0 ? screen : STDIN_FILENO, screen));
  }
  // Input redirected: the screen's terminal is read only for its answer to
  // where the cursor is.
  const int keys = Reopen(STDOUT_FILENO, O_RDONLY);
  return std::unique_ptr<RealTerminalIo>(new RealTerminalIo(keys >= 0 ? keys : STDOUT_FILENO, STDOUT_FILENO, keys));
}

RealTerminalIo::~RealTerminalIo() {
  if (owned_fd_ >= 0) ::close(owned_fd_);
}

std::optional<termios> RealTerminalIo::GetSettings() {
  termios settings{};
  if (::tcgetattr(key_fd_, &settings) < 0) return std::nullopt;
  return settings;
}

void RealTerminalIo::ApplySettings(const termios& settings) { SetSettings(key_fd_, settings); }

void RealTerminalIo::GiveBackSettings(const termios& settings) {
  SetSettings(key_fd_, settings, /*drop_typed_input=*/true);
}

std::optional<ScreenSize> RealTerminalIo::Size() {
  winsize size{};
  if (::ioctl(screen_fd_, TIOCGWINSZ, &size) < 0) return std::nullopt;
  if (size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return ScreenSize{size.ws_row, size.ws_col};
}

ReadResult RealTerminalIo::ReadByte(int timeout_ms) {
  for (;;) {
    // A stop signal, even one that comes just as the wait begins, ends it.
    const InputWait waited = WaitForInput(key_fd_, timeout_ms);
    if (waited == InputWait::kInterrupted) {
      // A continue after a stop: the caller redraws, then waits again.
      if (JobContinuedPending()) return ReadResult::Timeout();
      continue;
    }
    if (waited == InputWait::kTimedOut) return ReadResult::Timeout();
    unsigned char byte = 0;
    const ssize_t got = ::read(key_fd_, &byte, 1);
    if (got == 1) return ReadResult::Byte(byte);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadResult::End();
  }
}

void RealTerminalIo::WriteScreen(std::string_view bytes) { WriteAll(screen_fd_, bytes); }

void RealTerminalIo::DiscardInput() { ::tcflush(key_fd_, TCIFLUSH); }

void RealTerminalIo::Pause(int milliseconds) { ::poll(nullptr, 0, milliseconds); }

void RealTerminalIo::AwaitStopSignal(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    // No descriptor: only the time and the signals end the wait.
    WaitForInput(-1, static_cast<int>(left));
  }
}

void RealTerminalIo::KeepAcrossJobStops(const termios& found, const termios& raw, const std::string& stopped_bytes) {
  InstallJobControl(key_fd_, screen_fd_, found, raw, stopped_bytes);
}

void RealTerminalIo::StopKeepingAcrossJobStops() { RemoveJobControl(); }

bool RealTerminalIo::TakeContinued() { return TakeJobContinued(); }

}  // namespace tovek
