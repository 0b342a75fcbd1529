#include "report/quoted_name.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

TEST(QuotedName, QuotesOnlyTheNamesThatWouldBreakALine) {
  const std::pair<std::string, std::string> cases[] = {
      {"WEEK 1.SCH", "WEEK 1.SCH"},
      {"dir/caf\xc3\xa9.SCH", "dir/caf\xc3\xa9.SCH"},
      {"a\"b", "a\"b"},
      {"a\nb.SCH", "\"a\\nb.SCH\""},
      {"a\tb", "\"a\\tb\""},
      {"\"quoted\"", "\"\\\"quoted\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {std::string("nul\0x", 5), "\"nul\\000x\""},
      {"esc\x1b[2J", "\"esc\\033[2J\""},
      {"del\x7f", "\"del\\177\""},
  };
  for (const auto& [name, quoted] : cases) EXPECT_EQ(QuotedName(name), quoted) << name;
}

}  // namespace
}  // namespace tovek
