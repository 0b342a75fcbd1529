// A system call made again for as long as a signal interrupts it (EINTR).
// The result is the call's own, errno as it left it.
#pragma once

#include <cerrno>

namespace tovek {

template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace tovek
