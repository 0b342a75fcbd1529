/*
 * Feeds the locale decision a table of variable triples and checks the answer to each, printing
 * the three values joined by bars when a row fails. The process's environment plays no part in the
 * results.
 */
#include "text/locale_charset.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

struct LocaleCase {
  LocaleVariables variables;
  bool utf8;
};

// {"C", "", "en_US.UTF-8"} is false: LC_ALL is not empty, so it decides, and it has no dot; LANG
// is not looked at.
TEST(LocaleIsUtf8Test, FirstSetVariableDecides) {
  const LocaleCase cases[] = {
      {{"", "", "en_US.UTF-8"}, true},
      {{"", "", "de_DE.utf8"}, true},
      {{"", "", "C.UTF-8"}, true},
      {{"", "", "sr_RS.UTF-8@latin"}, true},
      {{"", "", ""}, false},
      {{"", "", "C"}, false},
      {{"", "", "POSIX"}, false},
      {{"", "", "en_US.ISO-8859-1"}, false},
      {{"", "", "en_US"}, false},
      {{"C", "", "en_US.UTF-8"}, false},
      {{"", "fr_FR.UTF-8", "C"}, true},
      {{"", "fr_FR.ISO-8859-15", "en_US.UTF-8"}, false},
      {{"en_GB.UTF-8", "C", "C"}, true},
      // UTF-8 in the territory part is no code set.
      {{"", "", "UTF-8"}, false},
  };
  for (const LocaleCase& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.variables), c.utf8)
        << c.variables.lc_all << "|" << c.variables.lc_ctype << "|" << c.variables.lang;
  }
}

}  // namespace
}  // namespace tovek
