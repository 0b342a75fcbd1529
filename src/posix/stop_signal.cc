#include "posix/stop_signal.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "posix/signal_safe_calls.h"

namespace tovek {

namespace {

// Written only by the handler; the one piece of state a signal may touch.
volatile std::sig_atomic_t g_stop_signal = 0;

void RecordStop(int signal) {
  if (g_stop_signal == 0) g_stop_signal = signal;
}

constexpr std::initializer_list<int> kStopSignals = {SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void InstallStopSignals() {
  // Without restart: a read that waits for a key returns, so the stop is seen.
  for (int signal : kStopSignals) InstallHandler(signal, RecordStop);
  InstallHandler(SIGINT, SIG_IGN);
  InstallHandler(SIGPIPE, SIG_IGN);
  // A write past the size limit for files is then refused with EFBIG and
  // reported as a full disk, instead of killing the program unannounced.
  InstallHandler(SIGXFSZ, SIG_IGN);
}

void StopOnInterruptToo() { InstallHandler(SIGINT, RecordStop); }

void ThrowIfStopRequested() {
  if (const int signal = g_stop_signal) throw StopBySignal{signal};
}

void ThrowIfStopRequested(int64_t last_done, int64_t last) {
  if (const int signal = g_stop_signal) throw StopBySignal{signal, last_done, last};
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGINT: return "SIGINT";
    default: return "signal " + std::to_string(signal);
  }
}

InputWait WaitForInput(int fd, int timeout_ms) {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : kStopSignals) sigaddset(&stops, signal);
  sigset_t before;
  // Held back while the flag is checked; let in again only inside the wait.
  sigprocmask(SIG_BLOCK, &stops, &before);
  if (g_stop_signal != 0) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ThrowIfStopRequested();
  }
  const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  pollfd input{fd, POLLIN, 0};
  const int ready = ppoll(&input, 1, timeout_ms < 0 ? nullptr : &timeout, &before);
  const int error = errno;
  // One that came as the wait ended is let in here, and seen.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  ThrowIfStopRequested();
  if (ready > 0) return InputWait::kReady;
  if (ready == 0) return InputWait::kTimedOut;
  // Any other failure: the read that follows tells.
  return error == EINTR ? InputWait::kInterrupted : InputWait::kReady;
}

}  // namespace tovek
