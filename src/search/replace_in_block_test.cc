#include "search/replace_in_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "search/search_pattern.h"
#include "search/step_by_step_replace.h"

namespace tovek {
namespace {

constexpr SearchLanes kBothLanes[] = {SearchLanes::kPortable, SearchLanes::kVector};

const char* LanesName(SearchLanes lanes) { return lanes == SearchLanes::kPortable ? "portable" : "vector"; }

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[4];
  for (const char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// Both lanes against the plain steps on one block.
void ExpectSameAsStepByStep(const std::string& block, size_t record_length, const std::string& search,
                            const std::string& replacement) {
  std::string expected = block;
  const int64_t expected_count = StepByStepReplaceInBlock(expected, record_length, search, replacement);
  const SearchPattern pattern = SearchPattern::IgnoringLetterCase(search);
  for (const SearchLanes lanes : kBothLanes) {
    std::string edited = block;
    const int64_t count = ReplaceInBlock(edited, record_length, pattern, replacement, lanes);
    ASSERT_TRUE(edited == expected && count == expected_count)
        << LanesName(lanes) << " lanes, records of " << record_length << " bytes, count " << count << " for "
        << expected_count << "\n  search      " << Hex(search) << "\n  replacement " << Hex(replacement)
        << "\n  block       " << Hex(block) << "\n  got         " << Hex(edited) << "\n  expected    "
        << Hex(expected);
  }
}

struct BlockCase {
  const char* name;
  std::string block;
  size_t record_length;
  std::string search;
  std::string replacement;
  std::string expected;
  int64_t count;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ReplaceInBlockTable : public testing::TestWithParam<BlockCase> {};

TEST_P(ReplaceInBlockTable, EditsEachRecordWithinItsBounds) {
  const BlockCase& c = GetParam();
  const SearchPattern pattern = SearchPattern::IgnoringLetterCase(c.search);
  for (const SearchLanes lanes : kBothLanes) {
    std::string block = c.block;
    EXPECT_EQ(ReplaceInBlock(block, c.record_length, pattern, c.replacement, lanes), c.count) << LanesName(lanes);
    EXPECT_EQ(block, c.expected) << LanesName(lanes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInBlockTable,
    testing::Values(
        BlockCase{"OccurrenceAcrossRecordEndIsNone", "..xa" "b..x" "ab..", 4, "ab", "XY", "..xa" "b..x" "XY..", 1},
        BlockCase{"OccurrencesAtBothEdgesOfARecord", "..ab" "ab.." "....", 4, "AB", "xy", "..xy" "xy.." "....", 2},
        BlockCase{"ReplacementCutAtRecordNotBlockEnd", "..ab" "ab..", 4, "ab", "1234", "..12" "1234", 2},
        BlockCase{"CutReplacementEndsTheRecordsSearch", "abab" "abab", 4, "ab", "123", "123b" "123b", 2},
        BlockCase{"ShortLastRecordEndsWithTheBlock", "...ab" "ab", 5, "ab", "xy", "...xy" "xy", 2},
        BlockCase{"TextLongerThanARecordMatchesNothing", "abcabc", 2, "abc", "xyz", "abcabc", 0},
        BlockCase{"NonLettersThatDifferIn20hStayApart", "@`[{\\|]}^~", 10, "`", "!", "@![{\\|]}^~", 1},
        BlockCase{"NonLetterTextNeverMeetsItsTwin", "@``@ [{[{", 9, "@`", "()", "()`@ [{[{", 1},
        BlockCase{"HighBytesMatchOnlyThemselves", "\xC1\xE1\xE1\xC1", 4, "\xE1", "-", "\xC1--\xC1", 2},
        BlockCase{"OneByteSubstitutionOverRecords", "aAbA" "qaQa", 4, "a", "z", "zzbz" "qzQz", 5},
        BlockCase{"BackToBackMatchesOfAWiderText", "aaaaa" "aaaaa", 5, "aa", "bb", "bbbba" "bbbba", 4}),
    [](const testing::TestParamInfo<BlockCase>& param_info) { return std::string(param_info.param.name); });

// Random blocks made to hold what the search could get wrong: near misses
// of the text, its letters in either case, its non-letters' twins that
// differ in 20h only, high bytes, occurrences planted at and across the ends
// of records and overlapping one another, and replacements that run past a
// record's end. The seed is fixed, so every run tries the same cases.
class RandomBlocks {
 public:
  explicit RandomBlocks(uint32_t seed) : engine_(seed) {}

  size_t Below(size_t bound) { return static_cast<size_t>(engine_() % bound); }
  bool OneIn(size_t n) { return Below(n) == 0; }

  size_t TextLength() {
    if (OneIn(8)) return 1 + Below(255);
    if (OneIn(3)) return 12 + Below(24);
    return 1 + Below(8);
  }

  std::string Text(size_t length) {
    // A small alphabet, so texts repeat themselves and candidates overlap.
    const size_t kinds = 1 + Below(4);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kAlphabet[(Below(kinds) * 7 + salt_) % kAlphabet.size()];
    ++salt_;
    return text;
  }

  // The text with each of its bytes, at random, flipped in 20h: for a letter
  // the other case, for anything else a byte that must not match.
  std::string Variant(const std::string& text, bool letters_only) {
    std::string variant = text;
    for (char& c : variant) {
      const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
      if ((letter || !letters_only) && OneIn(2)) c = static_cast<char>(c ^ 0x20);
    }
    return variant;
  }

  size_t RecordLength(size_t text_length) {
    switch (Below(6)) {
      case 0: return Below(2) == 0 ? 210 : 430;
      case 1: return std::max<size_t>(1, text_length - 1 + Below(3));
      default: return 1 + Below(70);
    }
  }

  std::string Block(const std::string& text, size_t record_length, size_t records) {
    std::string block(record_length * records, ' ');
    for (char& c : block) {
      const char near = static_cast<char>(text[Below(text.size())] ^ (OneIn(2) ? 0x20 : 0));
      c = OneIn(3) ? kAlphabet[Below(kAlphabet.size())] : near;
    }
    const size_t planted = Below(2 + block.size() / std::max<size_t>(1, text.size()));
    for (size_t i = 0; i < planted; ++i) Plant(block, text, record_length);
    return block;
  }

  std::string Replacement(size_t text_length, size_t record_length) {
    size_t length = text_length;
    if (OneIn(2)) length += Below(4);
    if (OneIn(6)) length += Below(record_length + 20);
    return Text(length);
  }

 private:
  // Near a record's edge more often than anywhere else: ending on it,
  // starting on it, or across it.
  void Plant(std::string& block, const std::string& text, size_t record_length) {
    if (text.size() > block.size()) return;
    const size_t edge = Below(block.size() / record_length + 1) * record_length;
    size_t at = Below(block.size() - text.size() + 1);
    if (OneIn(2)) {
      const size_t shift = Below(text.size() + 2);
      at = std::min(block.size() - text.size(), edge >= shift ? edge - shift : 0);
    }
    const std::string placed = Variant(text, !OneIn(4));
    block.replace(at, placed.size(), placed);
  }

  static constexpr std::string_view kAlphabet{
      "aAbBqQzZ@`[{\\|]}^~_\x7f\xc1\xe1\x80\xff\x8e\xae \0-:9", 31};
  std::mt19937 engine_;
  size_t salt_ = 0;
};

TEST(ReplaceInBlock, BothLanesEditRandomBlocksAsTheStepsSay) {
  RandomBlocks random(20261225);
  for (int round = 0; round < 20000; ++round) {
    const std::string search = random.Text(random.TextLength());
    const size_t record_length = random.RecordLength(search.size());
    const size_t records = 1 + random.Below(record_length > 100 ? 3 : 8);
    const std::string block = random.Block(search, record_length, records);
    const std::string replacement = random.Replacement(search.size(), record_length);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(block, record_length, search, replacement)) << "round " << round;
  }
}

// Every record length from 1 to past two windows of the vector lanes, each
// filled with the text back to back, so that the last occurrence of each
// record ends on its last byte or is cut short by it.
TEST(ReplaceInBlock, EveryRecordLengthFilledWithTheText) {
  const std::initializer_list<std::string> texts = {"a", "Ab", "aba", "q@Q`", "0123456789abcdefG", "\xe1\xc1z"};
  for (const std::string& search : texts) {
    for (size_t record_length = 1; record_length <= 40; ++record_length) {
      std::string block;
      while (block.size() < record_length * 3) block += search;
      block.resize(record_length * 3);
      for (const std::string& replacement : {search, search + "#", std::string(search.size() + 5, '*')}) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(block, record_length, search, replacement));
      }
    }
  }
}

TEST(ReplaceInBlock, EmptyTextOrShortReplacementChangesNothing) {
  for (const SearchLanes lanes : kBothLanes) {
    std::string block = "abcabc";
    EXPECT_EQ(ReplaceInBlock(block, 3, SearchPattern::IgnoringLetterCase(""), "", lanes), 0);
    EXPECT_EQ(ReplaceInBlock(block, 3, SearchPattern::IgnoringLetterCase("abc"), "x", lanes), 0);
    EXPECT_EQ(block, "abcabc");
  }
}

}  // namespace
}  // namespace tovek
