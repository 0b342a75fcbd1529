#include "failure/error_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace tovek {

void StandardErrorLines::WriteLine(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t moved = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
    if (moved < 0 && errno == EINTR) continue;
    // Nowhere to say that standard error is gone: the line is lost.
    if (moved <= 0) return;
    written += static_cast<size_t>(moved);
  }
}

ErrorLines& StandardError() {
  static StandardErrorLines standard_error;
  return standard_error;
}

}  // namespace tovek
