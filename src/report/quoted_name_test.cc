#include "report/quoted_name.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

TEST(ShownName, QuotesTheShellsWayOnlyWhatMustNotReachATerminal) {
  struct Case {
    std::string name;
    bool utf8;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"WEEK 1.SCH", true, "WEEK 1.SCH"},
      {"a\"b\\c$d'e", false, "a\"b\\c$d'e"},
      {"caf\xc3\xa9", true, "caf\xc3\xa9"},
      {"caf\xc3\xa9", false, "'caf'$'\\303\\251'"},
      {"c01\001", true, "'c01'$'\\001'"},
      {"n\nl", true, "'n'$'\\n''l'"},
      {"\a\b\t\v\f\r", true, "$'\\a\\b\\t\\v\\f\\r'"},
      {"esc\x1b[2J", true, "'esc'$'\\033''[2J'"},
      {"del\x7f", true, "'del'$'\\177'"},
      {std::string("nul\0x", 5), true, "'nul'$'\\000''x'"},
      {"csi\xc2\x9b", true, "'csi'$'\\302\\233'"},
      {"nbsp\xc2\xa0", true, "nbsp\xc2\xa0"},
      {"bare\x9b", false, "'bare'$'\\233'"},
      {"stray\xff", true, "'stray'$'\\377'"},
      {"cut\xe2\x82", true, "'cut'$'\\342\\202'"},
      {"overlong\xc0\xaf", true, "'overlong'$'\\300\\257'"},
      {"surrogate\xed\xa0\x80", true, "'surrogate'$'\\355\\240\\200'"},
      {"it's\001", true, "'it'\\''s'$'\\001'"},
      {"\001", true, "$'\\001'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name, c.utf8), c.shown) << c.shown;
}

// What a person copies from a quoted name into a shell names the file:
// every byte from 01h to FFh that makes a name quoted, between two letters,
// comes back from bash as it was. (A name without such a byte is shown as
// it is, spaces and all, as a file line has always shown it.)
TEST(ShownName, PastedIntoBashGivesTheNameBack) {
  if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  for (const bool utf8 : {true, false}) {
    std::vector<std::string> names;
    std::string script;
    for (int byte = 1; byte < 0x100; ++byte) {
      const std::string name = std::string("a") + static_cast<char>(byte) + "z";
      const bool quoted = byte < 0x20 || byte >= 0x7F;
      EXPECT_EQ(ShownName(name, utf8) != name, quoted) << byte;
      if (!quoted) continue;
      names.push_back(name);
      script += "printf '%s\\0' " + ShownName(name, utf8) + "\n";
    }
    names.push_back("it's a \x01");
    script += "printf '%s\\0' " + ShownName(names.back(), utf8) + "\n";
    // Two bytes, as UTF-8 writes a C1 control and a character beside it.
    names.push_back("a\xc2\x85\xc3\xa9z");
    script += "printf '%s\\0' " + ShownName(names.back(), utf8) + "\n";
    char path[] = "/tmp/tovek-shown-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path, std::ios::binary) << script;
    FILE* shell = ::popen(("LC_ALL=C bash " + std::string(path)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string back;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) back.append(buffer, got);
    EXPECT_EQ(::pclose(shell), 0);
    ::unlink(path);
    std::string expected;
    for (const std::string& name : names) expected += name + '\0';
    EXPECT_EQ(back, expected) << (utf8 ? "UTF-8" : "not UTF-8");
  }
}

}  // namespace
}  // namespace tovek
