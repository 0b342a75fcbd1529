// What a scripted run says about each file, and the exit code it makes.
#pragma once

#include <string>
#include <string_view>

#include "report/file_outcome.h"

namespace tovek {

namespace exit_code {
inline constexpr int kEdited = 0;
inline constexpr int kNothingChanged = 1;  // not found, refused, or failed before its first write
inline constexpr int kUsage = 2;
inline constexpr int kFailed = 3;        // a numbered failure after the first write
inline constexpr int kOutputLost = 4;    // standard output refused a line
inline constexpr int kSignalBase = 128;  // + the stop signal
}  // namespace exit_code

// Lines without their line ends; empty when nothing goes there.
struct OutcomeLine {
  std::string output;
  std::string error;
};

// "FILE: 3 strings were replaced." for standard output, or
// "tovek: FILE: MESSAGE" for standard error.
// Names are shown as ShownName shows them, for a locale of UTF-8 or not.
OutcomeLine LineFor(std::string_view file, const FileOutcome& outcome, bool dry_run, bool utf8);

int ExitCodeFor(const FileOutcome& outcome);

// The line on standard error when a stop signal ends the run in `file`.
std::string StopLine(std::string_view file, int signal, bool untouched, bool utf8);
// The same, when it came between two files: `file` is the next one, left alone.
std::string StopBeforeLine(std::string_view file, int signal, bool utf8);

// The line at the end of a run whose standard output refused a line.
std::string OutputLostLine(int error);

}  // namespace tovek
