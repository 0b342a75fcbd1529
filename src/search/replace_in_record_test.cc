#include "search/replace_in_record.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

struct ReplaceCase {
  const char* name;
  std::string record;
  std::string search;
  std::string replacement;  // as the main procedure hands it over: padded
  std::string expected;
  int64_t count;
};

// Cases print by name in test output.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

std::string Pad(std::string text, size_t length) {
  text.resize(std::max(text.size(), length), ' ');
  return text;
}

class ReplaceInRecordTable : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceInRecordTable, EditsRecordInPlace) {
  const ReplaceCase& c = GetParam();
  std::string record = c.record;
  EXPECT_EQ(ReplaceInRecord(record, c.search, c.replacement), c.count);
  EXPECT_EQ(record, c.expected);
  EXPECT_EQ(record.size(), c.record.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInRecordTable,
    testing::Values(
        ReplaceCase{"AnyLetterCaseMatches", "ABC abc aBc", "abc", "xyz", "xyz xyz xyz", 3},
        ReplaceCase{"ReplacementKeepsTypedCase", "Monday MONDAY", "MONDAY", "Friday", "Friday Friday", 2},
        ReplaceCase{"NoOccurrenceLeavesRecord", "nothing here", "xyz", "abc", "nothing here", 0},
        ReplaceCase{"NonOverlappingAfterReplacement", "aaaa", "aa", "bb", "bbbb", 2},
        ReplaceCase{"OddRunLeavesLastByte", "aaa", "aa", "bb", "bba", 1},
        ReplaceCase{"ShortReplacementArrivesPadded", "CAT!", "cat", Pad("DO", 3), "DO !", 1},
        ReplaceCase{"LongerReplacementOverwritesFollowingBytes", "ABCDEFB", "B", "XYZ", "AXYZEFX", 2},
        ReplaceCase{"ReplacementCutAtRecordEnd", "xxxxAB", "ab", "1234", "xxxx12", 1},
        ReplaceCase{"OccurrenceEndingAtLastColumn", "....end", "END", "fin", "....fin", 1},
        ReplaceCase{"SearchLongerThanRecord", "abc", "abcd", "wxyz", "abc", 0},
        ReplaceCase{"NearMissesBeforeMatch", "aAaB", "ab", "XY", "aAXY", 1},
        ReplaceCase{"FirstLetterInLastColumnIsNoMatch", "xyzA", "ab", "12", "xyzA", 0},
        ReplaceCase{"NearMissAtRecordEnd", "ab.a", "AB", "cd", "cd.a", 1},
        ReplaceCase{"SearchResumesAfterWrittenReplacement", "xxabxxab", "ab", "abab", "xxababab", 2},
        ReplaceCase{"ReplacementNeverSearchedAgain", "xxabxx", "ab", "abab", "xxabab", 1},
        ReplaceCase{"OverlapWithReplacedTextNotFound", "abcbc", "bc", "bcb", "abcbc", 1},
        ReplaceCase{"EmptySearchMatchesNothing", "abc", "", "", "abc", 0},
        ReplaceCase{"AccentedBytesMatchOnlyThemselves", "\x82t\x90T\x82T", "\x82t", "ee", "ee\x90Tee", 2},
        ReplaceCase{"OneByteSubstitutionAnyCase", std::string("aAbA\0a", 6), "A", "z", std::string("zzbz\0z", 6), 4},
        ReplaceCase{"OneByteSubstitutionOfNul", std::string("\0a\0", 3), std::string("\0", 1), "n", "nan", 2},
        ReplaceCase{"BoxDrawingByteIsNotALetter", "\xC4\xE4", "\xE4", "-", "\xC4-", 1},
        ReplaceCase{"OnlyAsciiLettersFold", "[{", "[", "(", "({", 1},
        ReplaceCase{"NulBytesAreOrdinary", std::string("a\0b\0b", 5), std::string("\0B", 2), "XY",
                    std::string("aXYXY", 5), 2},
        // A one-byte search text with a longer replacement: each match covers
        // the bytes after it, and the last is cut at the record's end.
        ReplaceCase{"OneByteSearchWiderReplacementCut", "qQqQq", "q", "XY", "XYXYX", 3},
        ReplaceCase{"OneByteSearchWiderReplacementSkipsGaps", "q.q..q", "Q", "ab", "abab.a", 3},
        // Replacements on either side of the widest one copied by a fixed-width loop.
        ReplaceCase{"SixteenByteReplacement", "..ab..ab..........", "ab", "0123456789abcdef", "..0123456789abcdef", 1},
        ReplaceCase{"SeventeenByteReplacement", "ab...ab...........", "AB", "0123456789abcdefg", "0123456789abcdefg.",
                    1},
        ReplaceCase{"SeventeenByteReplacementCut", "..........ab..", "ab", "0123456789abcdefg", "..........0123", 1}),
    [](const testing::TestParamInfo<ReplaceCase>& param_info) { return std::string(param_info.param.name); });

TEST(ReplaceInRecord, FullRecordOfMatchesWithCutLastReplacement) {
  std::string record(430, 'q');
  EXPECT_EQ(ReplaceInRecord(record, "QQQ", "wwwwwww"), 62);  // 61 whole, one cut to 3 bytes
  EXPECT_EQ(record, std::string(430, 'w'));
}

// A record inside a larger block is edited within its own bounds: a match
// that would run on into the next record is no match, and a replacement is
// cut at the record's end, not the block's.
TEST(ReplaceInRecord, RecordInsideABlockStaysInItsBounds) {
  std::string block =
      "..ab"
      "ab.."
      "xxxa"
      "bxxx";
  const std::span<char> whole(block);
  EXPECT_EQ(ReplaceInRecord(whole.subspan(0, 4), "ab", "XYZ"), 1);
  EXPECT_EQ(ReplaceInRecord(whole.subspan(4, 4), "ab", "XYZ"), 1);
  EXPECT_EQ(ReplaceInRecord(whole.subspan(8, 4), "ab", "XYZ"), 0);
  EXPECT_EQ(ReplaceInRecord(whole.subspan(12, 4), "b", "XYZ"), 1);
  EXPECT_EQ(block,
            "..XY"
            "XYZ."
            "xxxa"
            "XYZx");
}

// Texts far longer than any record take another path for their upper-cased
// copies than records do.
TEST(ReplaceInRecord, TextsLongerThanAnyRecord) {
  std::string search(520, 'k');
  search[519] = 'z';
  std::string record(1000, '.');
  std::string typed = search;
  typed[3] = 'K';
  typed[519] = 'Z';
  record.replace(300, typed.size(), typed);
  const std::string replacement(600, 'r');
  EXPECT_EQ(ReplaceInRecord(record, search, replacement), 1);
  EXPECT_EQ(record, std::string(300, '.') + std::string(600, 'r') + std::string(100, '.'));
}

}  // namespace
}  // namespace tovek
