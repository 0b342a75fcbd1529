// One replacement as the walk reports it: where it stands, and its record
// as read and as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovek {

struct ReplacementSite {
  // As an operator counts them: record 1 is the header, column 1 the
  // record's first byte.
  int64_t record = 0;
  int64_t column = 0;
  // The bytes of the search text that matched, and the bytes of the
  // replacement written in their place (fewer when it was cut at the
  // record's end, more when it is longer than the search text).
  size_t matched = 0;
  size_t written = 0;
  // The whole record, before and after the walk edited it.
  std::string_view before;
  std::string_view after;
};

}  // namespace tovek
