#include "failure/error_lines.h"

#include <unistd.h>

#include <string>

#include "posix/signal_safe_calls.h"

namespace tovek {

void StandardErrorLines::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  // Nowhere to say that standard error is gone: the line is lost.
  WriteAll(STDERR_FILENO, bytes);
}

ErrorLines& StandardError() {
  static StandardErrorLines standard_error;
  return standard_error;
}

}  // namespace tovek
