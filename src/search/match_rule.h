// Which occurrences of the search text count as matches. The default is the
// dialogue's own rule: any letter case, anywhere in the record.
#pragma once

namespace tovek {

struct MatchRule {
  // Only where the match stands as a whole word (text/word_rule.h).
  bool whole_word = false;
  // Bytes compared exactly, with no folding of the letter case.
  bool match_case = false;

  bool IsDefault() const { return !whole_word && !match_case; }
};

}  // namespace tovek
