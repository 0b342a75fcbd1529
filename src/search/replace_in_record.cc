#include "search/replace_in_record.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tovek {

namespace {

// A one-byte search text with a one-byte replacement is a byte substitution:
// every match is one byte wide and the search resumes at the next byte, so
// one pass without branches does it, and the compiler can vectorise it.
// This is the case with the most matches a record can hold, where a search
// loop would spend its time in per-match overhead.
int64_t SubstituteByte(std::string& record, char upper_search, char replacement) {
  int64_t count = 0;
  for (char& c : record) {
    const bool match = UpperCaseByte(c) == upper_search;
    c = match ? replacement : c;
    count += match ? 1 : 0;
  }
  return count;
}

// An upper-cased copy of a text, on the stack when it is no longer than a
// record: the walk calls the replace once per record, and a heap allocation
// for each would cost as much as the search in it.
class UpperCopy {
 public:
  explicit UpperCopy(std::string_view text) : size_(text.size()) {
    if (size_ > kOnStack) heap_.resize(size_);
    std::transform(text.begin(), text.end(), data(), UpperCaseByte);
  }
  UpperCopy(const UpperCopy&) = delete;
  UpperCopy& operator=(const UpperCopy&) = delete;

  const char* data() const { return size_ > kOnStack ? heap_.data() : stack_.data(); }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kOnStack = 512;
  char* data() { return size_ > kOnStack ? heap_.data() : stack_.data(); }

  size_t size_;
  std::array<char, kOnStack> stack_;
  std::string heap_;
};

}  // namespace

int64_t ReplaceInRecord(std::string& record, std::string_view search, std::string_view replacement) {
  if (search.empty() || search.size() > record.size()) return 0;
  if (search.size() == 1 && replacement.size() == 1) {
    return SubstituteByte(record, UpperCaseByte(search.front()), replacement.front());
  }
  const UpperCopy upper_search(search);
  // Upper-cased once: a replacement overwrites only bytes before the point
  // where the search resumes, so the rest of this copy stays true to the
  // record and never needs to be made again.
  const UpperCopy upper_record(record);
  // Plain pointers and values held in locals: a store through a char may
  // alias anything, and would make the loop reload every data pointer and
  // size after each byte of replacement written.
  const char* const needle = upper_search.data();
  const size_t needle_size = upper_search.size();
  const char first = needle[0];
  const char* const haystack = upper_record.data();
  const size_t size = record.size();
  const size_t last_start = size - needle_size;
  char* const out = record.data();
  const char* const text = replacement.data();
  const size_t text_size = replacement.size();
  int64_t count = 0;
  size_t at = 0;
  while (at <= last_start) {
    // The byte at hand is tried before memchr is asked to skip ahead: where
    // matches stand shoulder to shoulder the next one begins right where the
    // last replacement ended, and a library call per match would cost more
    // than the match itself.
    if (haystack[at] != first) {
      const void* hit = std::memchr(haystack + at, first, last_start - at + 1);
      if (hit == nullptr) break;
      at = static_cast<size_t>(static_cast<const char*>(hit) - haystack);
    }
    size_t matched = 1;
    while (matched < needle_size && haystack[at + matched] == needle[matched]) ++matched;
    if (matched < needle_size) {
      ++at;
      continue;
    }
    // A replacement longer than the room left is cut at the record's end.
    const size_t written = std::min(text_size, size - at);
    for (size_t k = 0; k < written; ++k) out[at + k] = text[k];
    ++count;
    at += text_size;
  }
  return count;
}

}  // namespace tovek
