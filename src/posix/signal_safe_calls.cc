/*
 * Wraps write, tcsetattr and sigaction: the first two loop on EINTR, which handlers installed here
 * can cause because they do not restart calls.
 */
#include "posix/signal_safe_calls.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tovek {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // Zero counts as failure too: with nothing taken, the loop would go round without progress.
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool SetSettings(int fd, const termios& settings, bool drop_typed_input) {
  const int when = drop_typed_input ? TCSAFLUSH : TCSADRAIN;
  for (;;) {
    if (::tcsetattr(fd, when, &settings) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace tovek
