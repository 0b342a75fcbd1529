#include "failure/memory_reserve.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>

#include "failure/message_key.h"
#include "failure/message_table.h"

namespace tovek {

namespace {

// Enough for the exception, the report and the ending, many times over.
constexpr size_t kReserveBytes = 64 * 1024;

// The one record a new-handler can reach.
void* g_reserve = nullptr;

void GiveBackReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  // From now on a failed allocation raises std::bad_alloc by itself.
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

}  // namespace

bool KeepMemoryReserve() {
  g_reserve = std::malloc(kReserveBytes);
  if (g_reserve == nullptr) return false;
  std::set_new_handler(GiveBackReserve);
  return true;
}

int ReportOutOfMemoryAtStart() {
  const std::string_view text = *LookUpMessage(message::kOutOfMemoryAtStart);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t moved = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    written += static_cast<size_t>(moved);
  }
  // Nothing was done, but the run the operator asked for did not happen:
  // a script must not take this for success.
  return 255;
}

}  // namespace tovek
