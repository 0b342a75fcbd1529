/*
 * Moves bytes between the standard streams and the console without a buffer, waiting for input
 * before each read and starting over after an interruption.
 */
#include "terminal/standard_streams.h"

#include <unistd.h>

#include <cerrno>

#include "posix/signal_safe_calls.h"
#include "posix/stop_signal.h"

namespace tovek {

int RealStandardStreams::ReadByte() {
  for (;;) {
    if (WaitForInput(STDIN_FILENO, -1) == InputWait::kInterrupted) continue;
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    // The byte is unsigned, so 0xFF returns as 255 and stays distinct from -1.
    if (got == 1) return byte;
    // An interrupted read took no byte, so trying again loses nothing.
    if (got < 0 && errno == EINTR) {
      ThrowIfStopRequested();
      continue;
    }
    return -1;  // the end of the input, or input that cannot be read any more
  }
}

void RealStandardStreams::Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

bool RealStandardStreams::InputIsTerminal() const { return ::isatty(STDIN_FILENO) == 1; }

bool RealStandardStreams::OutputIsTerminal() const { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace tovek
