/*
 * Checks replacement under a matching rule against hand-worked cases, then against two other ways
 * of getting the same answer. A deliberately simple position-by-position loop is the reference for
 * the three non-default rules, while the fast record routine is the reference for the default one.
 * The ruled block replace then serves as the reference for the fast block search in exact case.
 * Every edit happens in place, so each routine gets its own copy of the same input before bytes
 * and counts are compared. The last test follows the reports through two records edited by one
 * object.
 */
#include "search/ruled_replace.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/replace_in_block.h"
#include "search/replace_in_record.h"
#include "search/search_pattern.h"
#include "text/upper_case.h"
#include "text/word_rule.h"

namespace tovek {
namespace {

// One row of the table. The replacement is at least as long as the search text, and `expected` has
// the record's length, since an edit never resizes the record.
struct RuleCase {
  const char* name;
  std::string record;
  std::string search;
  std::string replacement;
  MatchRule rule;
  std::string expected;
  int64_t count;
};

// The initializers are positional: whole_word first, then match_case. Swapping the fields in
// MatchRule would silently exchange kWord and kCase.
constexpr MatchRule kWord{true, false};
constexpr MatchRule kCase{false, true};
constexpr MatchRule kBoth{true, true};

TEST(RuledReplace, WholeWordsAndExactCase) {
  const RuleCase cases[] = {
      {"WordsOnly", "Ann; Anna; Hannah; Joanne", "Ann", "Eva", kWord, "Eva; Anna; Hannah; Joanne", 1},
      {"AnyCaseStillFolds", "ann ANN Anne", "Ann", "Eva", kWord, "Eva Eva Anne", 2},
      {"AtTheRecordsStartAndEnd", "Ann x Ann", "ann", "Eva", kWord, "Eva x Eva", 2},
      {"BesideADigit", "Ann2 3Ann Ann", "Ann", "Eva", kWord, "Ann2 3Ann Eva", 1},
      {"BesideAnAccentedLetter",
       "Ann\x82 \x82"
       "Ann (Ann)",
       "Ann", "Eva", kWord,
       "Ann\x82 \x82"
       "Ann (Eva)",
       1},
      {"ExactCase", "MILLER Miller miller", "MILLER", "ROOM12", kCase, "ROOM12 Miller miller", 1},
      {"ExactCaseOfAnAccentedByte", "\x82t \x82T", "\x82t", "ee", kCase, "ee \x82T", 1},
      {"BothRules", "MILLER MILLERS Miller", "MILLER", "ROOM12", kBoth, "ROOM12 MILLERS Miller", 1},
      // The word is judged against the record as read, as grep -o and perl
      // judge it: the replacement written before is not its neighbour, the
      // byte it overwrote is.
      {"JudgedOnTheRecordAsRead", "ab ab", "ab", "cdX", kWord, "cdXcd", 2},
      {"AWordByteWrittenBeforeJoinsNothing", "-x--x-", "-x-", "-xy", kWord, "-xy-xy", 2},
      {"CutAtTheRecordsEnd", "x Ann", "Ann", "Evelyn", kWord, "x Eve", 1},
  };
  for (const RuleCase& c : cases) {
    // The edit overwrites its argument, so it works on a copy and leaves the table row intact.
    std::string record = c.record;
    EXPECT_EQ(ReplaceInRecordByRule(record, c.search, c.replacement, c.rule), c.count) << c.name;
    EXPECT_EQ(record, c.expected) << c.name;
  }
}

// Every rule taken one position at a time, with no skipping ahead.
int64_t EachPosition(std::string& record, const std::string& search, const std::string& replacement,
                     const MatchRule& rule) {
  // Folding both sides lets either text be typed in any case; under match_case the raw bytes must
  // be equal.
  const auto same = [&](char a, char b) { return rule.match_case ? a == b : UpperCaseByte(a) == UpperCaseByte(b); };
  // Word edges need the neighbours as they were before any edit, and the loop below overwrites
  // `record`.
  const std::string as_read = record;
  int64_t count = 0;
  // Adding on the left avoids the unsigned wrap that record.size() - search.size() would give for
  // a search text longer than the record.
  for (size_t at = 0; at + search.size() <= record.size();) {
    bool match = true;
    for (size_t i = 0; i < search.size() && match; ++i) match = same(record[at + i], search[i]);
    if (match && rule.whole_word) match = StandsAsWord(as_read, at, search.size());
    if (!match) {
      ++at;
      continue;
    }
    // Removes and inserts the same number of bytes, so the length holds: at offset 3 of a 5-byte
    // record, a 3-byte replacement is cut to 2.
    record.replace(at, std::min(replacement.size(), record.size() - at), replacement.substr(0, record.size() - at));
    ++count;
    // Advances by the full length even after a cut, which ends the loop. The replacement must not
    // be empty, or a match would be found at the same place forever.
    at += replacement.size();
  }
  return count;
}

// The default rule here is the fast routine's rule: the same bytes and the
// same count over random records whose bytes meet often; and every rule is
// the same as taken one position at a time.
TEST(RuledReplace, AgreesWithTheFastRoutineAndWithEachPositionTaken) {
  // A fixed seed gives the same sequence on every run, so a failure can be reproduced. Adding or
  // reordering draws changes all later texts.
  std::mt19937 random(20);
  // Few distinct bytes make matches frequent. '[' (0x5B) and '{' (0x7B) differ by the same bit as
  // a letter's two cases, so folding that reaches beyond letters would show up.
  const std::string alphabet = "aAbB \x82\x90[{1";
  for (int round = 0; round < 20000; ++round) {
    const auto pick = [&](size_t length) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      return text;
    };
    const std::string record = pick(1 + random() % 40);
    const std::string search = pick(1 + random() % 4);
    std::string replacement = pick(random() % 6);
    // Meets the routines' precondition: a drawn length of 0 with a 3-byte search text becomes
    // three blanks.
    replacement.resize(std::max(replacement.size(), search.size()), ' ');
    std::string fast = record;
    std::string ruled = record;
    const int64_t fast_count = ReplaceInRecord(fast, search, replacement);
    ASSERT_EQ(ReplaceInRecordByRule(ruled, search, replacement, MatchRule{}), fast_count) << record << "/" << search;
    ASSERT_EQ(ruled, fast) << record << "/" << search << "/" << replacement;
    for (const MatchRule rule : {kWord, kCase, kBoth}) {
      std::string expected = record;
      std::string got = record;
      const int64_t expected_count = EachPosition(expected, search, replacement, rule);
      ASSERT_EQ(ReplaceInRecordByRule(got, search, replacement, rule), expected_count) << record << "/" << search;
      ASSERT_EQ(got, expected) << record << "/" << search << "/" << replacement;
    }
  }
}

// Exact case goes through the fast block search: over random blocks of
// records, in each lanes, it edits as the plain search under the rule does.
TEST(RuledReplace, ExactCaseInTheFastSearchAgreesWithThePlainOne) {
  std::mt19937 random(21);
  const std::string alphabet = "aAbB \x82\x90[{";
  const auto pick = [&](size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    return text;
  };
  for (int round = 0; round < 3000; ++round) {
    const size_t record_length = 1 + random() % 40;
    // A whole number of records, 1 to 20, with no partial record at the end.
    const std::string block = pick(record_length * (1 + random() % 20));
    const std::string search = pick(1 + random() % 4);
    std::string replacement = pick(random() % 6);
    replacement.resize(std::max(replacement.size(), search.size()), ' ');
    std::string expected = block;
    // The empty report selects the path without record copies, and the first record number 2 then
    // has no effect on the result.
    const int64_t expected_count = ReplaceInBlockByRule(expected, record_length, 2, search, replacement, kCase, {});
    for (const SearchLanes lanes : {SearchLanes::kPortable, SearchLanes::kVector, SearchLanes::kWide}) {
      std::string fast = block;
      ASSERT_EQ(ReplaceInBlock(fast, record_length, SearchPattern::MatchingCase(search), replacement, lanes),
                expected_count)
          << block << "/" << search;
      ASSERT_EQ(fast, expected) << block << "/" << search << "/" << replacement;
    }
  }
}

TEST(RuledReplace, ReportsEachReplacementWithTheRecordAsReadAndAsWritten) {
  std::string record = "Ann, Bo; ann.";
  // Holds strings where the site holds views, because those views last only for the call.
  struct Seen {
    int64_t record;
    int64_t column;
    size_t matched;
    size_t written;
    std::string before;
    std::string after;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  const ReplacementReport report = [&](const ReplacementSite& site) {
    seen.push_back(
        {site.record, site.column, site.matched, site.written, std::string(site.before), std::string(site.after)});
  };
  // The rule and the report are named objects because ReportingReplace keeps references to both;
  // temporaries would be gone before the first Record call.
  const MatchRule rule;
  ReportingReplace edit("ann", "Evelyn", rule, report);
  // "Evelyn" at offset 0 also covers ", B". The second match, at offset 9, has 4 bytes left and is
  // cut to "Evel".
  EXPECT_EQ(edit.Record(record, 7), 2);
  EXPECT_EQ(record, "Evelyno; Evel");
  // The next record is told only of its own replacements.
  std::string next = "x Ann";
  EXPECT_EQ(edit.Record(next, 8), 1);
  // Reports follow the whole record's edit, so the first site's `after` already shows the second
  // replacement. Columns are 1-based: offset 9 is reported as 10.
  EXPECT_EQ(seen, (std::vector<Seen>{{7, 1, 3, 6, "Ann, Bo; ann.", "Evelyno; Evel"},
                                     {7, 10, 3, 4, "Ann, Bo; ann.", "Evelyno; Evel"},
                                     {8, 3, 3, 3, "x Ann", "x Eve"}}));
}

}  // namespace
}  // namespace tovek
