#include "failure/run_time_error.h"

namespace tovek {

void RaiseRunTimeError(int number) { throw RunTimeError{NumberedErrorKey(number), std::nullopt}; }

}  // namespace tovek
