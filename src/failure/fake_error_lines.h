// Standard error for tests: the lines collected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/error_lines.h"

namespace tovek {

class FakeErrorLines : public ErrorLines {
 public:
  void WriteLine(std::string_view line) override { lines_.emplace_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace tovek
