#include "command_line/option_table.h"

#include <gtest/gtest.h>

#include <set>

namespace tovek {
namespace {

// The help begins in one column: after a spelling that leaves room for a
// blank, else on the next line; a row's further lines begin there too.
TEST(OptionTable, HelpBeginsInItsColumn) {
  const std::string help = OptionHelp();
  for (const std::string_view line : {
           "  -n, --dry-run          count what would be replaced; write nothing\n",
           "  -b                     like --backup, but takes no argument\n",
           "      --backup[=CONTROL] before the first write, copy FILE to a backup, with\n"
           "                         its owner, group, mode, ACL and times\n",
           "  -S, --suffix=SUFFIX    the suffix of a simple backup (asks for a backup)\n",
           "      --overwrite-following\n"
           "                         let a REPLACEMENT longer than SEARCH overwrite\n",
       }) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
}

// A letter or a long name given twice would be taken by one row and never
// by the other.
TEST(OptionTable, EachNameBelongsToOneRow) {
  std::set<char> letters;
  std::set<std::string_view> names;
  for (const OptionRow& row : kOptionRows) {
    EXPECT_FALSE(row.letter == 0 && row.name.empty()) << row.help;
    if (row.letter != 0) {
      EXPECT_TRUE(letters.insert(row.letter).second) << row.letter;
    }
    for (const std::string_view name : {row.name, row.alias}) {
      if (!name.empty()) {
        EXPECT_TRUE(names.insert(name).second) << name;
      }
    }
    EXPECT_EQ(row.argument.empty(), row.takes == Takes::kNothing) << row.help;
  }
}

}  // namespace
}  // namespace tovek
