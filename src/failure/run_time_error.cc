/*
 * Builds a failure from its number alone, leaving site and half-edited record unset.
 */
#include "failure/run_time_error.h"

namespace tovek {

RunTimeError NumberedRunTimeError(int number) {
  RunTimeError error{};
  error.key = NumberedErrorKey(number);
  return error;
}

void RaiseRunTimeError(int number) { throw NumberedRunTimeError(number); }

}  // namespace tovek
