#include "search/replace_in_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "search/record_walk.h"
#include "search/search_pattern.h"
#include "search/step_by_step_replace.h"

namespace tovek {
namespace {

constexpr SearchLanes kEveryLanes[] = {SearchLanes::kPortable, SearchLanes::kVector, SearchLanes::kWide};

const char* LanesName(SearchLanes lanes) {
  switch (lanes) {
    case SearchLanes::kPortable: return "portable";
    case SearchLanes::kVector: return "vector";
    case SearchLanes::kWide: return "wide";
  }
  return "unknown";
}

}  // namespace

// Names the lanes in the test's own output; found by argument lookup, so
// in the namespace of SearchLanes.
void PrintTo(SearchLanes lanes, std::ostream* os);

namespace {

// Asked for the wide lanes, a processor without them runs the vector lanes,
// which the vector case tests already.
bool Runs(SearchLanes lanes) { return lanes != SearchLanes::kWide || WideLanesAvailable(); }

constexpr const char* kNoWideLanes = "this processor has no AVX2, so the wide lanes cannot run";

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[4];
  for (const char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x ", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// The lanes against the plain steps on one block.
void ExpectSameAsStepByStep(SearchLanes lanes, const std::string& block, size_t record_length,
                            const std::string& search, const std::string& replacement) {
  std::string expected = block;
  const int64_t expected_count = StepByStepReplaceInBlock(expected, record_length, search, replacement);
  const SearchPattern pattern = SearchPattern::IgnoringLetterCase(search);
  std::string edited = block;
  const int64_t count = ReplaceInBlock(edited, record_length, pattern, replacement, lanes);
  // Into a block of other bytes, as the walk does it: every byte must come
  // from the block as read, and that stay as it was.
  const std::string as_read = block;
  std::string copied(block.size(), '\xa5');
  const int64_t copied_count = ReplaceInBlockCopy(as_read, copied, record_length, pattern, replacement, lanes);
  ASSERT_TRUE(copied == expected && copied_count == expected_count && as_read == block)
      << LanesName(lanes) << " lanes, into a copy, records of " << record_length << " bytes, count " << copied_count
      << " for " << expected_count << "\n  block       " << Hex(block) << "\n  got         " << Hex(copied)
      << "\n  expected    " << Hex(expected);
  ASSERT_TRUE(edited == expected && count == expected_count)
      << LanesName(lanes) << " lanes, records of " << record_length << " bytes, count " << count << " for "
      << expected_count << "\n  search      " << Hex(search) << "\n  replacement " << Hex(replacement)
      << "\n  block       " << Hex(block) << "\n  got         " << Hex(edited) << "\n  expected    " << Hex(expected);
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

}  // namespace

void PrintTo(SearchLanes lanes, std::ostream* os) { *os << LanesName(lanes); }

namespace {

class ReplaceInBlockTable : public testing::TestWithParam<std::tuple<BlockCase, SearchLanes>> {
 protected:
  void SetUp() override {
    if (!Runs(std::get<1>(GetParam()))) GTEST_SKIP() << kNoWideLanes;
  }
};

TEST_P(ReplaceInBlockTable, EditsEachRecordWithinItsBounds) {
  const auto& [c, lanes] = GetParam();
  const SearchPattern pattern = SearchPattern::IgnoringLetterCase(c.search);
  std::string block = c.block;
  EXPECT_EQ(ReplaceInBlock(block, c.record_length, pattern, c.replacement, lanes), c.count);
  EXPECT_EQ(block, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceInBlockTable,
    testing::Combine(
        testing::Values(BlockCase{"OccurrenceAcrossRecordEndIsNone",
                                  "..xa"
                                  "b..x"
                                  "ab..",
                                  4, "ab", "XY",
                                  "..xa"
                                  "b..x"
                                  "XY..",
                                  1},
                        BlockCase{"OccurrencesAtBothEdgesOfARecord",
                                  "..ab"
                                  "ab.."
                                  "....",
                                  4, "AB", "xy",
                                  "..xy"
                                  "xy.."
                                  "....",
                                  2},
                        BlockCase{"ReplacementCutAtRecordNotBlockEnd",
                                  "..ab"
                                  "ab..",
                                  4, "ab", "1234",
                                  "..12"
                                  "1234",
                                  2},
                        BlockCase{"CutReplacementEndsTheRecordsSearch",
                                  "abab"
                                  "abab",
                                  4, "ab", "123",
                                  "123b"
                                  "123b",
                                  2},
                        BlockCase{"ShortLastRecordEndsWithTheBlock",
                                  "...ab"
                                  "ab",
                                  5, "ab", "xy",
                                  "...xy"
                                  "xy",
                                  2},
                        BlockCase{"TextLongerThanARecordMatchesNothing", "abcabc", 2, "abc", "xyz", "abcabc", 0},
                        BlockCase{"NonLettersThatDifferIn20hStayApart", "@`[{\\|]}^~", 10, "`", "!", "@![{\\|]}^~", 1},
                        BlockCase{"NonLetterTextNeverMeetsItsTwin", "@``@ [{[{", 9, "@`", "()", "()`@ [{[{", 1},
                        BlockCase{"HighBytesMatchOnlyThemselves", "\xC1\xE1\xE1\xC1", 4, "\xE1", "-", "\xC1--\xC1", 2},
                        BlockCase{"OneByteSubstitutionOverRecords",
                                  "aAbA"
                                  "qaQa",
                                  4, "a", "z",
                                  "zzbz"
                                  "qzQz",
                                  5},
                        BlockCase{"BackToBackMatchesOfAWiderText",
                                  "aaaaa"
                                  "aaaaa",
                                  5, "aa", "bb",
                                  "bbbba"
                                  "bbbba",
                                  4},
                        // The wide scan's window is 32 positions: a match in its second
                        // half, one that crosses from the first half into the second, and
                        // one that crosses into the next window.
                        BlockCase{"MatchInTheWindowsSecondHalf", std::string(40, '.') + "ab" + std::string(22, '.'), 64,
                                  "AB", "xy", std::string(40, '.') + "xy" + std::string(22, '.'), 1},
                        BlockCase{"MatchAcrossTheWindowsHalves", std::string(15, '.') + "abc" + std::string(46, '.'),
                                  64, "abc", "123", std::string(15, '.') + "123" + std::string(46, '.'), 1},
                        BlockCase{"MatchAcrossTwoWindows", std::string(30, '.') + "abcd" + std::string(30, '.'), 64,
                                  "abcd", "1234", std::string(30, '.') + "1234" + std::string(30, '.'), 1}),
        testing::ValuesIn(kEveryLanes)),
    [](const testing::TestParamInfo<std::tuple<BlockCase, SearchLanes>>& param_info) {
      return std::string(std::get<0>(param_info.param).name) + "_" + LanesName(std::get<1>(param_info.param));
    });

// The tests below run once for each lanes.
class ReplaceInBlockLanes : public testing::TestWithParam<SearchLanes> {
 protected:
  void SetUp() override {
    if (!Runs(GetParam())) GTEST_SKIP() << kNoWideLanes;
  }
};

// Random blocks made to hold what the search could get wrong: near misses
// of the text, its letters in either case, its non-letters' twins that
// differ in 20h only, high bytes, occurrences planted at and across the ends
// of records, at and across the edges of the scan's windows (every 16 and 32
// bytes from the block's start) and overlapping one another, blocks shorter
// than a window or two, a last record cut short by the block's end, and
// replacements that run past a record's end. The seed is fixed, so every run
// tries the same cases.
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
    size_t size = record_length * records;
    if (OneIn(4)) size = 1 + Below(2 * 32 + 8);
    if (OneIn(4)) size -= Below(std::min(size, record_length));
    std::string block = Filled(text, size);
    const size_t planted = Below(2 + block.size() / std::max<size_t>(1, text.size()));
    for (size_t i = 0; i < planted; ++i) Plant(block, text, OneIn(3) ? 16 : record_length);
    return block;
  }

  // A block as long as the walk's, or many times the 4 KiB the scan takes
  // before it tries its candidates, with the text planted near those edges
  // as often as near records'.
  std::string LongBlock(const std::string& text, size_t record_length, size_t size) {
    std::string block = Filled(text, size);
    const size_t planted = Below(size / 32);
    for (size_t i = 0; i < planted; ++i) Plant(block, text, OneIn(2) ? 4096 : record_length);
    return block;
  }

  std::string Replacement(size_t text_length, size_t record_length) {
    size_t length = text_length;
    if (OneIn(2)) length += Below(4);
    if (OneIn(6)) length += Below(record_length + 20);
    return Text(length);
  }

 private:
  // Bytes near the text's, or any of the alphabet.
  std::string Filled(const std::string& text, size_t size) {
    std::string block(size, ' ');
    for (char& c : block) {
      const char near = static_cast<char>(text[Below(text.size())] ^ (OneIn(2) ? 0x20 : 0));
      c = OneIn(3) ? kAlphabet[Below(kAlphabet.size())] : near;
    }
    return block;
  }

  // Near a record's edge or a window's more often than anywhere else: ending
  // on it, starting on it, or across it.
  void Plant(std::string& block, const std::string& text, size_t spacing) {
    if (text.size() > block.size()) return;
    const size_t edge = Below(block.size() / spacing + 1) * spacing;
    size_t at = Below(block.size() - text.size() + 1);
    if (OneIn(2)) {
      const size_t shift = Below(text.size() + 2);
      at = std::min(block.size() - text.size(), edge >= shift ? edge - shift : 0);
    }
    const std::string placed = Variant(text, !OneIn(4));
    block.replace(at, placed.size(), placed);
  }

  static constexpr std::string_view kAlphabet{"aAbBqQzZ@`[{\\|]}^~_\x7f\xc1\xe1\x80\xff\x8e\xae \0-:9", 31};
  std::mt19937 engine_;
  size_t salt_ = 0;
};

TEST_P(ReplaceInBlockLanes, EditsRandomBlocksAsTheStepsSay) {
  RandomBlocks random(20261225);
  for (int round = 0; round < 20000; ++round) {
    const std::string search = random.Text(random.TextLength());
    const size_t record_length = random.RecordLength(search.size());
    const size_t records = 1 + random.Below(record_length > 100 ? 3 : 8);
    const std::string block = random.Block(search, record_length, records);
    const std::string replacement = random.Replacement(search.size(), record_length);
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(GetParam(), block, record_length, search, replacement))
        << "round " << round;
  }
}

// Blocks of many kilobytes, where a match or a run of them back to back may
// end past the place the scan has reached: records of the file's lengths,
// short ones, and ones longer than all the scan takes at once.
TEST_P(ReplaceInBlockLanes, EditsLongBlocksAsTheStepsSay) {
  RandomBlocks random(20261226);
  for (int round = 0; round < 300; ++round) {
    const std::string search = random.Text(random.TextLength());
    const size_t record_lengths[] = {430, 210, 1 + random.Below(70), 8000 + random.Below(30000)};
    const size_t record_length = record_lengths[random.Below(std::size(record_lengths))];
    const size_t size = random.OneIn(3) ? kWalkBlockBytes / 430 * 430 : 8000 + random.Below(30000);
    const std::string block = random.LongBlock(search, record_length, size);
    const std::string replacement = random.Replacement(search.size(), std::min<size_t>(record_length, 300));
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(GetParam(), block, record_length, search, replacement))
        << "round " << round;
  }
}

// Every record length from 1 to past two windows of the wide lanes, each
// filled with the text back to back, so that the last occurrence of each
// record ends on its last byte or is cut short by it.
TEST_P(ReplaceInBlockLanes, EveryRecordLengthFilledWithTheText) {
  const std::initializer_list<std::string> texts = {"a", "Ab", "aba", "q@Q`", "0123456789abcdefG", "\xe1\xc1z"};
  for (const std::string& search : texts) {
    for (size_t record_length = 1; record_length <= 72; ++record_length) {
      std::string block;
      while (block.size() < record_length * 3) block += search;
      block.resize(record_length * 3);
      for (const std::string& replacement : {search, search + "#", std::string(search.size() + 5, '*')}) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(GetParam(), block, record_length, search, replacement));
      }
    }
  }
}

// The one-byte substitution over blocks of each size around the vector
// widths, with every tail the whole lanes leave, and past the 255 compares
// that the counts in byte lanes hold before they are summed: in a block
// where every byte matches, a count that wrapped would be short.
TEST_P(ReplaceInBlockLanes, OneByteSubstitutionOfEverySize) {
  constexpr size_t kSizes[] = {1,
                               15,
                               16,
                               17,
                               31,
                               32,
                               33,
                               63,
                               64,
                               65,
                               255 * 16 - 1,
                               255 * 16,
                               255 * 16 + 1,
                               255 * 32 - 1,
                               255 * 32,
                               255 * 32 + 1,
                               255 * 32 + 31,
                               2 * 255 * 32 + 17,
                               65360};
  std::mt19937 engine(32);
  for (const size_t size : kSizes) {
    std::string every_byte;
    std::string some_bytes;
    for (size_t i = 0; i < size; ++i) {
      every_byte += (i % 3 == 0) ? 'A' : 'a';
      some_bytes += "aA!`@\xe1\xc1"[engine() % 7];
    }
    for (const std::string& block : {every_byte, some_bytes}) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(GetParam(), block, 100, "a", "z")) << size << " bytes";
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsStepByStep(GetParam(), block, 100, "`", "\xff")) << size << " bytes";
    }
  }
}

TEST_P(ReplaceInBlockLanes, EmptyTextOrShortReplacementChangesNothing) {
  const SearchLanes lanes = GetParam();
  std::string block = "abcabc";
  EXPECT_EQ(ReplaceInBlock(block, 3, SearchPattern::IgnoringLetterCase(""), "", lanes), 0);
  EXPECT_EQ(ReplaceInBlock(block, 3, SearchPattern::IgnoringLetterCase("abc"), "x", lanes), 0);
  EXPECT_EQ(block, "abcabc");
  // Into a copy, the block comes over as it was.
  for (const auto& [search, replacement] : {std::pair<std::string, std::string>{"", ""}, {"abc", "x"}, {"a", ""}}) {
    std::string copied(block.size(), '*');
    EXPECT_EQ(ReplaceInBlockCopy(block, copied, 3, SearchPattern::IgnoringLetterCase(search), replacement, lanes), 0);
    EXPECT_EQ(copied, "abcabc") << "search " << search;
  }
}

INSTANTIATE_TEST_SUITE_P(EachKind, ReplaceInBlockLanes, testing::ValuesIn(kEveryLanes),
                         [](const testing::TestParamInfo<SearchLanes>& param_info) {
                           return std::string(LanesName(param_info.param));
                         });

// The processor check against the kernel's own list of what the processor
// can do and the system has enabled: the edits' default is the wide lanes
// exactly where that list has AVX2.
TEST(SearchLanesChoice, WideLanesWhereTheProcessorHasAvx2) {
#if defined(__x86_64__) && defined(__SSE2__)
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {
  }
  if (line.empty()) GTEST_SKIP() << "/proc/cpuinfo lists no flags";
  std::istringstream flags(line.substr(line.find(':') + 1));
  bool has_avx2 = false;
  for (std::string flag; flags >> flag;) has_avx2 = has_avx2 || flag == "avx2";
  EXPECT_EQ(WideLanesAvailable(), has_avx2);
  EXPECT_EQ(BestSearchLanes(), has_avx2 ? SearchLanes::kWide : SearchLanes::kVector);
#else
  EXPECT_FALSE(WideLanesAvailable());
  EXPECT_EQ(BestSearchLanes(), SearchLanes::kVector);
#endif
}

}  // namespace
}  // namespace tovek
