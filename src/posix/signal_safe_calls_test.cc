#include "posix/signal_safe_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tovek {
namespace {

void Ignore(int) {}

// A pipe of one page, read slowly, takes each write only in part, and a
// signal every millisecond breaks off the writes that wait for room: all of
// it arrives all the same.
[[noreturn]] void WriteThroughInterruptions() {
  int ends[2];
  if (::pipe(ends) != 0 || ::fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) ::_exit(3);
  const std::string sent(1 << 18, 'x');
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) received.append(buffer, static_cast<size_t>(got));
      ::usleep(2000);
    }
  });
  InstallHandler(SIGALRM, Ignore);
  const itimerval every_ms{{0, 1000}, {0, 1000}};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);
  const bool all = WriteAll(ends[1], sent);
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::close(ends[1]);
  reader.join();
  ::_exit(all && received == sent ? 0 : 1);
}

TEST(SignalSafeCalls, WriteAllDeliversEverythingThroughInterruptionsAndPartialWrites) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WriteThroughInterruptions(), testing::ExitedWithCode(0), "");
}

TEST(SignalSafeCalls, WriteAllSaysWhenTheReaderIsGone) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  struct sigaction former {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &former);
  EXPECT_FALSE(WriteAll(ends[1], "abc"));
  EXPECT_TRUE(WriteAll(ends[1], "")) << "nothing to write is written";
  ::sigaction(SIGPIPE, &former, nullptr);
  ::close(ends[1]);
}

TEST(SignalSafeCalls, SetSettingsAppliesToATerminalAndSaysWhenThereIsNone) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios settings{};
  ASSERT_EQ(::tcgetattr(slave, &settings), 0);
  settings.c_lflag ^= ECHO;
  EXPECT_TRUE(SetSettings(slave, settings));
  termios now{};
  ASSERT_EQ(::tcgetattr(slave, &now), 0);
  EXPECT_EQ(now.c_lflag & ECHO, settings.c_lflag & ECHO);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(SetSettings(ends[0], settings));
  for (int fd : {slave, master, ends[0], ends[1]}) ::close(fd);
}

// A read that waits for a byte is broken off by the handled signal instead
// of being restarted. The signal is sent to the reading thread again and
// again until its read has returned, so one of them comes while it waits
// however late the read begins; were the read restarted, only the byte
// written at the end of a long wait would end it.
[[noreturn]] void ReadBrokenOffBySignal() {
  int ends[2];
  if (::pipe(ends) != 0) ::_exit(3);
  InstallHandler(SIGALRM, Ignore);
  const pthread_t reader = ::pthread_self();
  std::atomic<bool> returned = false;
  std::thread signaller([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!returned && std::chrono::steady_clock::now() < give_up) {
      ::pthread_kill(reader, SIGALRM);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!returned && ::write(ends[1], "x", 1) != 1) ::_exit(3);
  });
  char byte = 0;
  const ssize_t got = ::read(ends[0], &byte, 1);
  const bool broken_off = got < 0 && errno == EINTR;
  returned = true;
  signaller.join();
  ::_exit(broken_off ? 0 : 1);
}

TEST(SignalSafeCalls, InstallHandlerWaitsAreBrokenOffNotRestarted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadBrokenOffBySignal(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tovek
