// Lines for standard error: what the operator must know about the file
// beside the dialogue and its reports, which go to standard output.
#pragma once

#include <string_view>

namespace tovek {

class ErrorLines {
 public:
  virtual ~ErrorLines() = default;
  // One line, given without its line end.
  virtual void WriteLine(std::string_view line) = 0;
};

// Standard error itself: each line written whole, ended by a line feed.
class StandardErrorLines : public ErrorLines {
 public:
  void WriteLine(std::string_view line) override;
};

// The one standard error the program has; it holds no state.
ErrorLines& StandardError();

// The lines the program writes there.
inline constexpr std::string_view kEditedWithoutLockLine =
    "tovek: no lock can be taken on this file system; the file is edited without one.";
// After "tovek: record " and the record's number.
inline constexpr std::string_view kHalfEditedLineEnd = " may be half edited; compare it with your backup.";

}  // namespace tovek
