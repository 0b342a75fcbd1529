#include "failure/stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace tovek {

namespace {

// Written only by the handler; the one piece of state a signal may touch.
volatile std::sig_atomic_t g_stop_signal = 0;

void RecordStop(int signal) {
  if (g_stop_signal == 0) g_stop_signal = signal;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read that waits for a key returns, so the stop is seen.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, RecordStop);
  Handle(SIGINT, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

int PendingStopSignal() { return g_stop_signal; }

void ThrowIfStopRequested() {
  if (const int signal = g_stop_signal) throw StopBySignal{signal};
}

}  // namespace tovek
