// The job-stop handlers on a pseudo-terminal of the test's own: a child
// process keeps raw settings, is stopped and continued from outside, and the
// settings and the screen bytes are read from this side while it is stopped
// and once it runs again. The handlers belong to the whole process, hence
// the child.
#include "terminal/job_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal/terminal_settings.h"

namespace tovek {
namespace {

// What the screen gets at a stop, as the console would hand it over.
const std::string kStoppedBytes =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[?25h";

// Both ends of a pseudo-terminal, closed at the end.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  int master = -1;
  int slave = -1;
};

// The child: raw settings and the handlers, then waits to be continued.
[[noreturn]] void KeepRawAcrossStops(int slave, int report_fd) {
  // A group of its own, whose parent is in another group of the session: a
  // stop signal with its default action then stops it.
  ::setpgid(0, 0);
  termios found{};
  if (::tcgetattr(slave, &found) != 0) ::_exit(2);
  const termios raw = RawSettings(found);
  if (::tcsetattr(slave, TCSANOW, &raw) != 0) ::_exit(3);
  InstallJobControl(slave, slave, found, raw, kStoppedBytes);
  if (::write(report_fd, "r", 1) != 1) ::_exit(4);
  for (int waited_ms = 0; !TakeJobContinued(); ++waited_ms) {
    if (waited_ms > 10000) ::_exit(5);
    ::usleep(1000);
  }
  if (::write(report_fd, "c", 1) != 1) ::_exit(6);
  ::_exit(0);
}

char ReadReport(int fd) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, 10000) != 1) return '?';
  char c = '?';
  return ::read(fd, &c, 1) == 1 ? c : '?';
}

// What the child has drawn on the terminal: the `awaited` bytes, given a
// long while (the kernel hands what the child wrote over to this side in a
// worker of its own, which a busy machine runs late), then whatever follows
// at once.
std::string Drawn(int master, size_t awaited) {
  std::string bytes;
  char buffer[256];
  pollfd ready{master, POLLIN, 0};
  while (::poll(&ready, 1, bytes.size() < awaited ? 10000 : 100) == 1) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

termios SettingsNow(int slave) {
  termios now{};
  ::tcgetattr(slave, &now);
  return now;
}

TEST(JobControl, StoppedTheTerminalIsAsFoundAndContinuedItIsRawAgain) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal";
  const termios found = SettingsNow(pty.slave);
  const termios raw = RawSettings(found);
  ASSERT_FALSE(SameSettings(found, raw));
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) KeepRawAcrossStops(pty.slave, report[1]);
  ::close(report[1]);

  ASSERT_EQ(ReadReport(report[0]), 'r');
  EXPECT_TRUE(SameSettings(SettingsNow(pty.slave), raw));

  ASSERT_EQ(::kill(child, SIGTSTP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_TRUE(SameSettings(SettingsNow(pty.slave), found)) << "stopped, the terminal is as it was found";
  EXPECT_EQ(Drawn(pty.master, kStoppedBytes.size()), kStoppedBytes) << "the screen is given back too";

  ASSERT_EQ(::kill(child, SIGCONT), 0);
  EXPECT_EQ(ReadReport(report[0]), 'c');
  EXPECT_TRUE(SameSettings(SettingsNow(pty.slave), raw)) << "continued, raw mode is back";
  EXPECT_EQ(Drawn(pty.master, 0), "") << "the console itself asks where the cursor is and draws afresh";

  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ::close(report[0]);
}

}  // namespace
}  // namespace tovek
