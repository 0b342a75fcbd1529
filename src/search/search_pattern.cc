/*
 * Builds the padded bytes and masks that the block search compares with; the two factories differ
 * only in whether letters get a mask.
 */
#include "search/search_pattern.h"

namespace tovek {

namespace {

constexpr char kCaseBit = 0x20;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Rounds up to a multiple of kPadding: 5 gives 16, 16 stays 16, 17 gives 32, and 0 stays 0.
size_t Padded(size_t size) {
  constexpr size_t kPadding = SearchPattern::kPadding;
  return (size + kPadding - 1) / kPadding * kPadding;
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text, bool ignore_letter_case)
    : size_(text.size()), folded_(Padded(text.size()), '\0'), masks_(Padded(text.size()), '\0') {
  for (size_t i = 0; i < text.size(); ++i) {
    const bool folds = ignore_letter_case && IsAsciiLetter(text[i]);
    masks_[i] = folds ? kCaseBit : '\0';
    // 'M' (4Dh) becomes 'm' (6Dh); with mask 0 the byte is kept.
    folded_[i] = static_cast<char>(text[i] | masks_[i]);
  }
}

SearchPattern SearchPattern::IgnoringLetterCase(std::string_view text) { return SearchPattern(text, true); }

SearchPattern SearchPattern::MatchingCase(std::string_view text) { return SearchPattern(text, false); }

}  // namespace tovek
