// The -v lines at a terminal (a tmux pane): the match and its replacement
// highlighted, unless NO_COLOR or --color=never says otherwise.
#include <gtest/gtest.h>

#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

// Runs the program once per case in a tmux pane of its own, on a freshly written schedule file,
// and judges the result twice. The pane's rows must read the same in every case; the recorded raw
// bytes then tell whether colour sequences were sent, as `coloured` expects.
struct TerminalCase {
  const char* name;
  std::string before;
  std::string arguments;
  bool coloured;
};

TEST(TerminalReport, HighlightsTheMatchAtATerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  const TerminalCase cases[] = {
      {"Auto", "", "-n -v ann Eva P.SCH", true},
      {"NoColor", "export NO_COLOR=1", "-n -v ann Eva P.SCH", false},
      {"AlwaysBeatsNoColor", "export NO_COLOR=1", "-n -v --color=always ann Eva P.SCH", true},
      {"Never", "", "-n -v --color=never ann Eva P.SCH", false},
      {"DumbTerminal", "export TERM=dumb", "-n -v ann Eva P.SCH", false},
  };
  // The search is for ann, but the highlight wraps the text as the record spells it; red marks the
  // match, green the replacement.
  const std::string match = "\x1b[01;31m\x1b[KAnn\x1b[m\x1b[K";
  const std::string replacement = "\x1b[01;32m\x1b[KEva\x1b[m\x1b[K";
  for (const TerminalCase& c : cases) {
    ScratchDir dir;
    dir.Write("P.SCH", ScheduleFile({"HEAD", "x Ann y"}, 210));
    TmuxOptions options;
    options.workdir = dir.path();
    options.before = c.before;
    options.arguments = c.arguments;
    options.record_output = true;
    TmuxSession t(options);
    ASSERT_EQ(t.WaitForExit(), 0) << c.name << t.Dump();
    // 2:3 is record 2, character 3: HEAD is record 1, and Ann stands behind x and a blank.
    EXPECT_EQ(t.Row(1), "P.SCH:2:3: x Ann y                  … → x Eva y                  …") << c.name;
    EXPECT_EQ(t.Row(2), "P.SCH: 1 string would be replaced.") << c.name;
    const std::string raw = t.RawOutput();
    EXPECT_EQ(raw.find(match) != std::string::npos, c.coloured) << c.name;
    EXPECT_EQ(raw.find(replacement) != std::string::npos, c.coloured) << c.name;
    // Both sequences above begin with this prefix, so an uncoloured case may not highlight any
    // other text either.
    EXPECT_EQ(raw.find("\x1b[01;3") != std::string::npos, c.coloured) << c.name << ": no other colour";
  }
}

}  // namespace
}  // namespace tovek::testing_support
