#include "failure/memory_reserve.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string_view>

#include "failure/message_key.h"
#include "failure/message_table.h"
#include "posix/signal_safe_calls.h"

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
  WriteAll(STDOUT_FILENO, text);
  // Nothing was done, but the run the operator asked for did not happen:
  // a script must not take this for success.
  return 255;
}

}  // namespace tovek
