// The edit of one record done as its steps say, one at a time and slowly:
// upper-case the rest of the record, find the search text in it, overwrite
// the match, resume just after the replacement, and again. It shares no code
// with the program's search, so the tests and the fuzz targets can check the
// fast search against it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovek {

namespace step_by_step {

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperCopy(std::string_view text) {
  std::string upper;
  for (const char c : text) upper += Upper(c);
  return upper;
}

// 1-based position of the needle in the haystack, 0 when it is not there,
// when it is longer, or when the haystack is empty.
inline size_t FindFirst(std::string_view haystack, std::string_view needle) {
  if (haystack.empty() || needle.size() > haystack.size()) return 0;
  for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
    if (haystack.substr(at, needle.size()) == needle) return at + 1;
  }
  return 0;
}

// Copies min(length, source's length, target's length - column + 1) bytes.
inline void Overwrite(std::string& target, size_t column, size_t length, std::string_view source) {
  const size_t count = std::min({length, source.size(), target.size() - column + 1});
  for (size_t i = 0; i < count; ++i) target[column - 1 + i] = source[i];
}

}  // namespace step_by_step

// `replacement` is at least as long as `search`, as the dialogue hands it
// over. An empty search text matches nothing. The upper-cased record is kept
// beside it and mended where each replacement overwrote it, which is what
// upper-casing the rest of the record again would give: on records of tens
// of kilobytes with a match every few bytes that would take most of a test's
// time, and minutes under the sanitizers.
inline int64_t StepByStepReplace(std::string& record, std::string_view search, std::string_view replacement) {
  if (search.empty()) return 0;
  const std::string needle = step_by_step::UpperCopy(search);
  std::string upper = step_by_step::UpperCopy(record);
  size_t start = 1;
  int64_t count = 0;
  for (;;) {
    if (start > record.size()) return count;
    const size_t found = step_by_step::FindFirst(std::string_view(upper).substr(start - 1), needle);
    if (found == 0) return count;
    const size_t match = start + found - 1;
    step_by_step::Overwrite(record, match, replacement.size(), replacement);
    for (size_t i = match - 1; i < std::min(record.size(), match - 1 + replacement.size()); ++i) {
      upper[i] = step_by_step::Upper(record[i]);
    }
    start = match + replacement.size();
    ++count;
  }
}

// Each record of a block of `record_length`-byte records on its own (a last
// shorter one ends with the block).
inline int64_t StepByStepReplaceInBlock(std::string& block, size_t record_length, std::string_view search,
                                        std::string_view replacement) {
  int64_t count = 0;
  for (size_t at = 0; at < block.size(); at += record_length) {
    std::string record = block.substr(at, record_length);
    count += StepByStepReplace(record, search, replacement);
    block.replace(at, record.size(), record);
  }
  return count;
}

}  // namespace tovek
