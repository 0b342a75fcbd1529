// An unrecoverable failure. A service that cannot finish its work raises one;
// it travels up to the main procedure, which reports it and ends the run.
// Nothing catches it to retry or undo.
#pragma once

#include <cstdint>
#include <optional>

#include "failure/failure.h"
#include "failure/message_key.h"

namespace tovek {

struct RunTimeError {
  // The number, and the errno, path and reason of the call that failed.
  Failure failure;
  // The call in the main procedure that failed; filled in on the way up.
  std::optional<uint16_t> site;
  // Set when the put-back after a short write could not be done: the
  // 1-based number of the record that write left half edited, filled in by
  // the write when it is told the length of the records its text holds.
  std::optional<int64_t> half_edited_record;
  // Set by a write the disk cut short: the 0-based offset just past the
  // last byte it took. Nothing after it was written.
  std::optional<int64_t> written_end;

  int number() const { return failure.number; }
  MessageKey key() const { return NumberedErrorKey(failure.number); }
};

RunTimeError NumberedRunTimeError(int number);
[[noreturn]] void RaiseRunTimeError(int number);
[[noreturn]] void RaiseRunTimeError(Failure failure);

}  // namespace tovek
