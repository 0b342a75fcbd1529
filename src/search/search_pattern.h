// A search text prepared for the block search: each byte as the record must
// hold it once a mask is ORed in. A letter's mask is 20h and its byte is the
// lower-case letter, so both cases of it match; any other byte has mask 0 and
// matches only itself, which keeps '@' from meeting '`' and '[' from meeting
// '{', as a plain OR of 20h into every byte would not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovek {

class SearchPattern {
 public:
  // The one rule of the program: the case of the ASCII letters 'a' to 'z'
  // and 'A' to 'Z' is ignored, every other byte is compared exactly.
  static SearchPattern IgnoringLetterCase(std::string_view text);
  // --match-case: every byte compared exactly, letters too.
  static SearchPattern MatchingCase(std::string_view text);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Both padded with zero bytes to a whole number of kPadding bytes, so a
  // vector load of the last part of the text stays inside them.
  const char* folded() const { return folded_.data(); }
  const char* masks() const { return masks_.data(); }

  static constexpr size_t kPadding = 16;

 private:
  SearchPattern(std::string_view text, bool ignore_letter_case);

  size_t size_;
  std::string folded_;
  std::string masks_;
};

}  // namespace tovek
