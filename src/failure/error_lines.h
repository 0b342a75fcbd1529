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

}  // namespace tovek
