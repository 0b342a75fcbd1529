#include "screen/print_rules.h"

namespace tovek {

bool ItemNeedsLineEnd(int64_t column, size_t item_length, int width) {
  if (column == 1) return false;
  return static_cast<int64_t>(item_length) > width - (column - 1);
}

std::string FormatCount(int64_t count) {
  const bool negative = count < 0;
  // Through unsigned arithmetic so that the most negative value has a magnitude.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (negative ? "-" : " ") + digits + " ";
}

}  // namespace tovek
