#include "failure/run_time_error.h"

#include <utility>

namespace tovek {

RunTimeError NumberedRunTimeError(int number) {
  RunTimeError error{};
  error.failure.number = number;
  return error;
}

void RaiseRunTimeError(int number) { throw NumberedRunTimeError(number); }

void RaiseRunTimeError(Failure failure) {
  RunTimeError error{};
  error.failure = std::move(failure);
  throw error;
}

}  // namespace tovek
