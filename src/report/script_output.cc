/*
 * Reports a write's outcome as 0 or an errno, which is read straight after the failing call.
 */
#include "report/script_output.h"

#include <unistd.h>

#include <cerrno>

#include "posix/signal_safe_calls.h"

namespace tovek {

int StandardOutput::Write(std::string_view bytes) { return WriteAll(STDOUT_FILENO, bytes) ? 0 : errno; }

// Empty bytes lose nothing, so they succeed even here.
int ClosedOutput::Write(std::string_view bytes) { return bytes.empty() ? 0 : EBADF; }

}  // namespace tovek
