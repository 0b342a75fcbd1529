#include "search/replace_in_record.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tovek {

namespace {

// A one-byte search text with a one-byte replacement is a byte substitution:
// every match is one byte wide and the search resumes at the next byte, so
// one pass without branches does it, and the compiler can vectorise it.
// This is the case with the most matches a record can hold, where a search
// loop would spend its time in per-match overhead.
int64_t SubstituteByte(std::span<char> record, char upper_search, char replacement) {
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

// The search after the record has been upper-cased once. Every match is
// overwritten with the replacement, which `kWidth`, when it is not 0, gives
// at compile time: the copy of a short replacement is then a store or two,
// not a loop, and dense records have a match every few bytes.
template <size_t kWidth, bool kOneByteSearch>
int64_t ReplaceMatches(char* const out, const char* const haystack, const size_t size, const char* const needle,
                       const size_t needle_size, const char* const text, const size_t width) {
  const size_t text_size = kWidth != 0 ? kWidth : width;
  // A copy of a short replacement in a local of the loop's own: a store
  // through a char may alias any byte whose address is known elsewhere, so
  // the replacement itself would be read again after every match.
  std::array<char, kWidth> local{};
  if constexpr (kWidth != 0) std::memcpy(local.data(), text, kWidth);
  const char* const source = kWidth != 0 ? local.data() : text;
  const char first = needle[0];
  const size_t last_start = size - needle_size;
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
    if constexpr (!kOneByteSearch) {
      size_t matched = 1;
      while (matched < needle_size && haystack[at + matched] == needle[matched]) ++matched;
      if (matched < needle_size) {
        ++at;
        continue;
      }
    }
    ++count;
    if (text_size <= size - at) {
      std::memcpy(out + at, source, text_size);
    } else {
      // A replacement longer than the room left is cut at the record's end.
      std::memcpy(out + at, source, size - at);
    }
    at += text_size;
  }
  return count;
}

using MatchLoop = int64_t (*)(char*, const char*, size_t, const char*, size_t, const char*, size_t);

template <bool kOneByteSearch, size_t... kWidths>
constexpr std::array<MatchLoop, sizeof...(kWidths)> MatchLoops(std::index_sequence<kWidths...>) {
  return {&ReplaceMatches<kWidths, kOneByteSearch>...};
}

// Replacements up to this many bytes get a loop of their own width; a
// one-byte search text, which matches most densely, a loop that compares
// nothing more after the first byte.
constexpr size_t kFixedWidths = 16;
constexpr auto kMatchLoops = MatchLoops<false>(std::make_index_sequence<kFixedWidths + 1>());
constexpr auto kOneByteMatchLoops = MatchLoops<true>(std::make_index_sequence<kFixedWidths + 1>());

}  // namespace

int64_t ReplaceInRecord(std::span<char> record, std::string_view search, std::string_view replacement) {
  if (search.empty() || search.size() > record.size()) return 0;
  if (search.size() == 1 && replacement.size() == 1) {
    return SubstituteByte(record, UpperCaseByte(search.front()), replacement.front());
  }
  const UpperCopy upper_search(search);
  // Upper-cased once: a replacement overwrites only bytes before the point
  // where the search resumes, so the rest of this copy stays true to the
  // record and never needs to be made again.
  const UpperCopy upper_record(std::string_view(record.data(), record.size()));
  const auto& loops = search.size() == 1 ? kOneByteMatchLoops : kMatchLoops;
  const MatchLoop loop = loops[replacement.size() <= kFixedWidths ? replacement.size() : 0];
  return loop(record.data(), upper_record.data(), record.size(), upper_search.data(), upper_search.size(),
              replacement.data(), replacement.size());
}

}  // namespace tovek
