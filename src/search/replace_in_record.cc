#include "search/replace_in_record.h"

#include <algorithm>
#include <cstring>

namespace tovek {

namespace {

// Whether `needle` starts at `at` in `haystack`, whose byte at `at` is
// already known to equal the needle's first.
bool RestMatchesAt(std::string_view haystack, size_t at, std::string_view needle) {
  for (size_t k = 1; k < needle.size(); ++k) {
    if (haystack[at + k] != needle[k]) return false;
  }
  return true;
}

// The first position at or after `from` where `needle` starts, or npos. The
// byte at `from` is tried before memchr is asked to skip ahead: where matches
// stand shoulder to shoulder the next one begins right where the last
// replacement ended, and a library call per match would cost more than the
// match itself.
size_t FindFrom(std::string_view haystack, std::string_view needle, size_t from) {
  if (needle.size() > haystack.size()) return std::string_view::npos;
  const size_t last = haystack.size() - needle.size();
  while (from <= last) {
    if (haystack[from] != needle.front()) {
      const void* hit = std::memchr(haystack.data() + from, needle.front(), last - from + 1);
      if (hit == nullptr) return std::string_view::npos;
      from = static_cast<size_t>(static_cast<const char*>(hit) - haystack.data());
    }
    if (RestMatchesAt(haystack, from, needle)) return from;
    ++from;
  }
  return std::string_view::npos;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperCaseByte);
  return upper;
}

int64_t ReplaceInRecord(std::string& record, std::string_view search, std::string_view replacement) {
  if (search.empty()) return 0;
  const std::string upper_search = UpperCase(search);
  // Upper-cased once: a replacement overwrites only bytes before the point
  // where the search resumes, so the rest of this copy stays true to the
  // record and never needs to be made again.
  const std::string upper_record = UpperCase(record);
  // Views and pointers held in locals: a store through a char may alias any
  // string object, and would make the loop reload every data pointer and
  // size after each byte of replacement written.
  const std::string_view needle(upper_search);
  const std::string_view haystack(upper_record);
  char* const out = record.data();
  const size_t size = record.size();
  int64_t count = 0;
  size_t from = 0;
  for (;;) {
    const size_t match = FindFrom(haystack, needle, from);
    if (match == std::string_view::npos) break;
    const size_t written = std::min(replacement.size(), size - match);
    for (size_t k = 0; k < written; ++k) out[match + k] = replacement[k];
    ++count;
    from = match + replacement.size();
  }
  return count;
}

}  // namespace tovek
