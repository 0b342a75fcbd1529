#include "search/replace_in_record.h"

#include <algorithm>

namespace tovek {

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCaseByte);
  return upper;
}

int64_t ReplaceInRecord(std::string& record, std::string_view search, std::string_view replacement) {
  if (search.empty()) return 0;
  const std::string needle = UpperCase(search);
  // Upper-cased once: a replacement overwrites only bytes before the point
  // where the search resumes, so the rest of this copy stays true to the
  // record and never needs to be made again.
  const std::string upper = UpperCase(record);
  const std::string_view haystack(upper);
  int64_t count = 0;
  size_t from = 0;
  while (from < haystack.size()) {
    const size_t match = haystack.find(needle, from);
    if (match == std::string_view::npos) break;
    const size_t room = record.size() - match;
    const size_t written = std::min(replacement.size(), room);
    std::copy_n(replacement.begin(), written, record.begin() + static_cast<std::ptrdiff_t>(match));
    ++count;
    from = match + replacement.size();
  }
  return count;
}

}  // namespace tovek
