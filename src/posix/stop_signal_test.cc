#include "posix/stop_signal.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace tovek {
namespace {

// The handlers and the stop they record belong to the whole process, so
// each case runs in a child of its own and says how it went by its exit code.
constexpr int kStopped = 40;
constexpr int kReady = 41;
constexpr int kTimedOut = 42;
constexpr int kInterrupted = 43;

[[noreturn]] void ExitWithWait(int fd, int timeout_ms) {
  try {
    switch (WaitForInput(fd, timeout_ms)) {
      case InputWait::kReady: ::_exit(kReady);
      case InputWait::kTimedOut: ::_exit(kTimedOut);
      case InputWait::kInterrupted: ::_exit(kInterrupted);
    }
  } catch (const StopBySignal& stop) {
    ::_exit(stop.signal == SIGTERM ? kStopped : 1);
  }
  ::_exit(2);
}

// A pipe with nothing in it and its writer kept open: a wait on it lasts.
int EmptyPipe() {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(3);
  return ends[0];
}

// Whether the process sleeps: the state letter of /proc/PID/stat is S.
bool Sleeps(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 4, ") S ") == 0;
}

// Sends `signal` to this process, from a process of its own, once this one
// sleeps. Nothing it does after this call sleeps but the wait, so the signal
// comes during the wait however late that begins.
void SignalMeInTheWait(int signal) {
  const pid_t me = ::getpid();
  if (::fork() != 0) return;
  while (::getppid() == me) {
    if (Sleeps(me)) {
      ::kill(me, signal);
      ::_exit(0);
    }
    ::usleep(1000);
  }
  ::_exit(0);
}

void Ignore(int) {}

struct WaitCase {
  const char* name;
  std::function<void()> run;
  int exit_code;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitForInputTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitForInputTest, EndsAsTheSignalsAndInputSay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GetParam().run(), testing::ExitedWithCode(GetParam().exit_code), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitForInputTest,
                         testing::Values(WaitCase{"StopBeforeTheWait",
                                                  [] {
                                                    InstallStopSignals();
                                                    ::raise(SIGTERM);
                                                    ExitWithWait(EmptyPipe(), -1);
                                                  },
                                                  kStopped},
                                         WaitCase{"StopDuringTheWait",
                                                  [] {
                                                    InstallStopSignals();
                                                    SignalMeInTheWait(SIGTERM);
                                                    ExitWithWait(EmptyPipe(), -1);
                                                  },
                                                  kStopped},
                                         WaitCase{"InputWaiting",
                                                  [] {
                                                    InstallStopSignals();
                                                    int ends[2];
                                                    if (::pipe(ends) != 0 || ::write(ends[1], "x", 1) != 1) ::_exit(3);
                                                    ExitWithWait(ends[0], -1);
                                                  },
                                                  kReady},
                                         WaitCase{"NothingWithinTheTimeout",
                                                  [] {
                                                    InstallStopSignals();
                                                    ExitWithWait(EmptyPipe(), 20);
                                                  },
                                                  kTimedOut},
                                         WaitCase{"AnotherSignalBreaksTheWait",
                                                  [] {
                                                    InstallStopSignals();
                                                    struct sigaction action {};
                                                    action.sa_handler = Ignore;
                                                    sigaction(SIGWINCH, &action, nullptr);
                                                    SignalMeInTheWait(SIGWINCH);
                                                    ExitWithWait(EmptyPipe(), -1);
                                                  },
                                                  kInterrupted},
                                         WaitCase{"InterruptKeyIsNoStop",
                                                  [] {
                                                    InstallStopSignals();
                                                    ::raise(SIGINT);
                                                    ExitWithWait(EmptyPipe(), 20);
                                                  },
                                                  kTimedOut},
                                         WaitCase{"ClosedOutputPipeIsNoStop",
                                                  [] {
                                                    InstallStopSignals();
                                                    int ends[2];
                                                    if (::pipe(ends) != 0) ::_exit(3);
                                                    ::close(ends[0]);
                                                    if (::write(ends[1], "x", 1) != -1 || errno != EPIPE) ::_exit(4);
                                                    ExitWithWait(EmptyPipe(), 20);
                                                  },
                                                  kTimedOut},
                                         WaitCase{"WritePastTheFileSizeLimitIsRefusedNotFatal",
                                                  [] {
                                                    InstallStopSignals();
                                                    char name[] = "/tmp/tovek-fsize-XXXXXX";
                                                    const int fd = ::mkstemp(name);
                                                    if (fd < 0) ::_exit(3);
                                                    ::unlink(name);
                                                    rlimit limit{};
                                                    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
                                                    limit.rlim_cur = 0;
                                                    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
                                                    if (::write(fd, "x", 1) != -1 || errno != EFBIG) ::_exit(4);
                                                    ExitWithWait(EmptyPipe(), 20);
                                                  },
                                                  kTimedOut}),
                         [](const testing::TestParamInfo<WaitCase>& info_) { return std::string(info_.param.name); });

constexpr int kSurvived = 44;

// After `fault`, the program must not go on: it did not exit by itself past
// the fault, nor take the fault for a stop. (It dies by the signal, or by
// the sanitizers' report of it.)
bool WentNoFurther(int status) {
  return !WIFEXITED(status) || (WEXITSTATUS(status) != kStopped && WEXITSTATUS(status) != kSurvived);
}

[[noreturn]] void ExitAfter(const std::function<void()>& fault) {
  InstallStopSignals();
  fault();
  try {
    ThrowIfStopRequested();
  } catch (const StopBySignal&) {
    ::_exit(kStopped);
  }
  ::_exit(kSurvived);
}

int* volatile g_nowhere = nullptr;

// A fault of the program's own is not a stop: returning from it would run
// the faulting instruction again for ever, and abort() must end the run.
TEST(FaultSignals, OwnFaultEndsTheProgramAsBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitAfter([] { *g_nowhere = 1; }), WentNoFurther, "");
  EXPECT_EXIT(ExitAfter([] { std::abort(); }), WentNoFurther, "");
  EXPECT_EXIT(ExitAfter([] { ::raise(SIGFPE); }), WentNoFurther, "");
}

// The same signal sent by another process is a request to stop.
TEST(FaultSignals, SentFromOutsideIsAStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGSYS}) {
    EXPECT_EXIT(
        {
          InstallStopSignals();
          SignalMeInTheWait(signal);
          try {
            WaitForInput(EmptyPipe(), -1);
          } catch (const StopBySignal& stop) {
            ::_exit(stop.signal == signal ? kStopped : 1);
          }
          ::_exit(kSurvived);
        },
        testing::ExitedWithCode(kStopped), "")
        << strsignal(signal);
  }
}

}  // namespace
}  // namespace tovek
