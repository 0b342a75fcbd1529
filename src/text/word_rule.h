// Whole words: a match stands as a word when the bytes on either side of it,
// within its record, are not word bytes, or are the record's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovek {

// The ASCII letters and digits, and the bytes that code page 437 shows as
// letters: 80h to A5h (Ç to Ñ) and E1h (ß). The underscore is not one: in a
// schedule it joins codes, not the letters of a name.
constexpr bool IsWordByte(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 0x80 && byte <= 0xA5) || byte == 0xE1;
}

// Whether the `length` bytes at `at` in `record` stand as a whole word.
// The bytes outside the record play no part: a record's edge is a boundary.
inline bool StandsAsWord(std::string_view record, size_t at, size_t length) {
  const auto word_at = [&](size_t i) { return IsWordByte(static_cast<uint8_t>(record[i])); };
  if (at > 0 && word_at(at - 1)) return false;
  const size_t end = at + length;
  return end >= record.size() || !word_at(end);
}

}  // namespace tovek
