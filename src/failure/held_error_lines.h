// Lines for standard error kept back until the dialogue has given the
// terminal back. While the keyboard is the source the terminal is in raw
// mode and the screen's rows are the console's own to count: a line written
// beside it then would stair-step and throw the console's position off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/error_lines.h"

namespace tovek {

class HeldErrorLines : public ErrorLines {
 public:
  explicit HeldErrorLines(ErrorLines& destination) : destination_(destination) {}
  void WriteLine(std::string_view line) override { held_.emplace_back(line); }
  // Writes every line kept so far, in the order it came, and forgets them.
  void Release();

 private:
  ErrorLines& destination_;
  std::vector<std::string> held_;
};

}  // namespace tovek
