/*
 * Checks how the byte after an ESC selects a string kind, and how the reader finds the end of each
 * string. FeedAll drives the reader one byte at a time and records its steps, so the tests can
 * compare both the final step and the number of bytes consumed.
 */
#include "keys/control_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovek {
namespace {

using Step = ControlStringReader::Step;

// Feeds `bytes` until the reader says the string is over; the steps taken.
std::vector<Step> FeedAll(ControlStringReader& reader, const std::string& bytes) {
  std::vector<Step> steps;
  for (const char c : bytes) {
    steps.push_back(reader.Feed(static_cast<uint8_t>(c)));
    // The step that ends the string is kept too, so the vector's size counts the terminator's
    // bytes.
    if (steps.back() != Step::kMore) break;
  }
  return steps;
}

TEST(ControlStringTest, IntroducersAfterEscape) {
  EXPECT_EQ(ControlStringAfterEscape(']'), ControlStringKind::kOsc);
  EXPECT_EQ(ControlStringAfterEscape('P'), ControlStringKind::kDcs);
  EXPECT_EQ(ControlStringAfterEscape('_'), ControlStringKind::kApc);
  EXPECT_EQ(ControlStringAfterEscape('^'), ControlStringKind::kPm);
  EXPECT_EQ(ControlStringAfterEscape('X'), ControlStringKind::kSos);
  // Introducers are case-sensitive, and the backslash that completes a terminator introduces
  // nothing.
  for (const char other : {'[', 'O', 'p', 'x', '\\', 'Q'}) {
    EXPECT_EQ(ControlStringAfterEscape(static_cast<uint8_t>(other)), std::nullopt) << other;
  }
}

struct ReadCase {
  const char* name;
  ControlStringKind kind;
  std::string bytes;  // after the introducer
  Step last;
  size_t fed;  // bytes taken until the last step
};

TEST(ControlStringTest, ReadsToItsEnd) {
  const ReadCase cases[] = {
      {"DcsAnswer", ControlStringKind::kDcs, "1$r2 q\x1b\\tail", Step::kEnded, 8},
      {"DcsRefusal", ControlStringKind::kDcs, "0$r\x1b\\", Step::kEnded, 5},
      {"OscByBel", ControlStringKind::kOsc, "0;title\x07rest", Step::kEnded, 8},
      {"BelIsBodyOfADcs", ControlStringKind::kDcs,
       "a\x07"
       "b\x1b\\",
       Step::kEnded, 5},
      {"EscapeThatIsNoTerminator", ControlStringKind::kApc, "ab\x1b[A", Step::kInterrupted, 4},
  };
  for (const ReadCase& c : cases) {
    ControlStringReader reader(c.kind);
    const std::vector<Step> steps = FeedAll(reader, c.bytes);
    // Calling back() on an empty vector is undefined, so this has to stop the test.
    ASSERT_FALSE(steps.empty()) << c.name;
    EXPECT_EQ(steps.back(), c.last) << c.name;
    EXPECT_EQ(steps.size(), c.fed) << c.name;
  }
}

TEST(ControlStringTest, ALongStringIsReadWhole) {
  ControlStringReader reader(ControlStringKind::kOsc);
  const std::string title(1000, 't');
  const std::vector<Step> steps = FeedAll(reader, title + "\x07");
  EXPECT_EQ(steps.size(), title.size() + 1);
  EXPECT_EQ(steps.back(), Step::kEnded);
}

}  // namespace
}  // namespace tovek
