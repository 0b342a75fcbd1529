// An unrecoverable failure. A service that cannot finish its work raises one;
// it travels up to the main procedure, which reports it and ends the run.
// Nothing catches it to retry or undo.
#pragma once

#include <cstdint>
#include <optional>

#include "failure/message_key.h"

namespace tovek {

struct RunTimeError {
  MessageKey key;
  // The call in the main procedure that failed; filled in on the way up.
  std::optional<uint16_t> site;

  int number() const { return key - NumberedErrorKey(0); }
};

[[noreturn]] void RaiseRunTimeError(int number);

}  // namespace tovek
