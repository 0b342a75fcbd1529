/*
 * Reads single bytes from standard input and writes whole runs to standard output, trying
 * interrupted calls again.
 */
#include "console/standard_streams.h"

#include <unistd.h>

#include <cerrno>

#include "failure/stop_signal.h"

namespace tovek {

int RealStandardStreams::ReadByte() {
  for (;;) {
    if (WaitForInput(STDIN_FILENO, -1) == InputWait::kInterrupted) continue;
    // Unsigned, so that the byte 0xFF comes back as 255 and not as the -1 of the end.
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) {
      ThrowIfStopRequested();
      continue;
    }
    return -1;  // the end of the input, or input that cannot be read any more
  }
}

void RealStandardStreams::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    // A short write keeps the rest: 4 of 10 bytes taken leaves 6.
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

bool RealStandardStreams::InputIsTerminal() const { return ::isatty(STDIN_FILENO) == 1; }

bool RealStandardStreams::OutputIsTerminal() const { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tovek
