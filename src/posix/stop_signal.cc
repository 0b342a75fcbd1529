#include "posix/stop_signal.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "posix/signal_safe_calls.h"

namespace tovek {

namespace {

// Written only by the handlers; the one piece of state a signal may touch.
// Atomic and free of locks, so a handler may store it and the workers of a
// run over many files read it at their block boundaries without a race.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void RecordStop(int signal) {
  int none = 0;
  g_stop_signal.compare_exchange_strong(none, signal);
}

// Every signal whose default ends the process and that the program does not
// raise itself: sent from outside, each asks the run to end, and it ends at
// the next safe point as for SIGTERM. The real-time ones are added from
// SIGRTMIN on, which the C library fixes only at run time.
constexpr std::initializer_list<int> kStopSignals = {SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                                                     SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};

// The signals the processor or the kernel sends for a fault of the program's
// own (a bad address, an illegal instruction, a forbidden call) or that
// abort() raises. Such a fault cannot be returned from; only when another
// process sent one is it a request to stop like the others.
constexpr std::array<int, 7> kFaultSignals = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// What each fault signal did before, for a real fault to get: the default
// (a core dump), or the sanitizers' report. Filled in once, before the
// handler that reads it is installed.
std::array<struct sigaction, kFaultSignals.size()> g_former_fault_actions{};

size_t FaultIndex(int signal) {
  for (size_t at = 0; at < kFaultSignals.size(); ++at) {
    if (kFaultSignals[at] == signal) return at;
  }
  return 0;
}

void OnFault(int signal, siginfo_t* info, void*) {
  // Codes from 1 up are the kernel's own: a fault in this very program.
  const bool sent_by_another = info->si_code <= 0 && info->si_pid != ::getpid();
  if (sent_by_another) {
    RecordStop(signal);
    return;
  }
  ::sigaction(signal, &g_former_fault_actions[FaultIndex(signal)], nullptr);
  // A fault comes again as the instruction is run again; a signal the
  // program sent itself is sent again, to reach the former action.
  if (info->si_code <= 0) ::raise(signal);
}

template <typename Each>
void ForEachStopSignal(Each each) {
  for (const int signal : kStopSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
  for (const int signal : kFaultSignals) each(signal);
  each(SIGINT);
}

void InstallFaultHandlers() {
  for (size_t at = 0; at < kFaultSignals.size(); ++at) {
    ::sigaction(kFaultSignals[at], nullptr, &g_former_fault_actions[at]);
  }
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  for (const int signal : kFaultSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallStopSignals() {
  // Without restart: a read that waits for a key returns, so the stop is seen.
  for (const int signal : kStopSignals) InstallHandler(signal, RecordStop);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) InstallHandler(signal, RecordStop);
  InstallFaultHandlers();
  InstallHandler(SIGINT, SIG_IGN);
  // A closed output: the write fails with EPIPE and that is reported.
  InstallHandler(SIGPIPE, SIG_IGN);
  // A write past the size limit for files is then refused with EFBIG and
  // reported as a full disk, instead of killing the program unannounced.
  InstallHandler(SIGXFSZ, SIG_IGN);
}

void StopOnInterruptToo() { InstallHandler(SIGINT, RecordStop); }

int StopSignalSeen() { return g_stop_signal.load(); }

void HoldStopSignalsInThisThread() {
  sigset_t stops;
  sigemptyset(&stops);
  // The faults stay: one of the thread's own must reach its handler here.
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&stops, signal);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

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
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGXCPU: return "SIGXCPU";
    case SIGIO: return "SIGIO";
    case SIGSTKFLT: return "SIGSTKFLT";
    case SIGPWR: return "SIGPWR";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGSEGV: return "SIGSEGV";
    case SIGSYS: return "SIGSYS";
    default: break;
  }
  if (signal < SIGRTMIN || signal > SIGRTMAX) return "signal " + std::to_string(signal);
  // Named from the nearer end, as the shell's kill -l names them.
  const int above_min = signal - SIGRTMIN;
  const int below_max = SIGRTMAX - signal;
  if (above_min == 0) return "SIGRTMIN";
  if (below_max == 0) return "SIGRTMAX";
  if (above_min <= below_max) return "SIGRTMIN+" + std::to_string(above_min);
  return "SIGRTMAX-" + std::to_string(below_max);
}

InputWait WaitForInput(int fd, int timeout_ms) {
  sigset_t stops;
  sigemptyset(&stops);
  ForEachStopSignal([&](int signal) { sigaddset(&stops, signal); });
  sigset_t before;
  // Held back while the flag is checked; let in again only inside the wait.
  sigprocmask(SIG_BLOCK, &stops, &before);
  if (g_stop_signal.load() != 0) {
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
