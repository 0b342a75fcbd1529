// A failure with its context: the number the operator is shown, the
// system's errno, the path the failing call named and why in plain words.
// The thrown error and every outcome of a file carry it whole, so what the
// first failing call knew is never learnt again by asking twice.
#pragma once

#include <string>

namespace tovek {

struct Failure {
  // The run-time error number of the message table; 0: nothing failed.
  int number = 0;
  // The errno of the call that failed; 0 when no call of the system did.
  int error = 0;
  // What that call named (may be empty).
  std::string path;
  // Why, in plain words, where the words say more than the number (may be
  // empty).
  std::string reason;

  bool failed() const { return number != 0; }
};

}  // namespace tovek
