/*
 * Hands the held lines on in order, then empties the list.
 */
#include "failure/held_error_lines.h"

namespace tovek {

void HeldErrorLines::Release() {
  for (const std::string& line : held_) destination_.WriteLine(line);
  held_.clear();
}

}  // namespace tovek
