/*
 * Folds a copy of the text in place, byte for byte, so offsets and length stay the same.
 */
#include "text/upper_case.h"

#include <algorithm>

namespace tovek {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCaseByte);
  return upper;
}

}  // namespace tovek
