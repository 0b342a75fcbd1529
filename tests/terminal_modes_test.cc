// The terminal modes a run changes besides its settings, read from the raw
// bytes a tmux pane was sent: Esc before a key with Alt while the keyboard
// is the source, and cursor shapes only where the shape found can be put
// back; both given back at the end. Each kind is asked only what it passes
// over.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TerminalModes, TakenOnlyWhereTheyCanBeGivenBack) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  struct Case {
    const char* name;
    const char* term;
    std::string before;
    std::string redirection;
    bool alt_mode;
    bool shapes;
    bool style_asked = true;
  };
  const Case cases[] = {
      // A tmux pane does not answer the style question, but its style 0 is
      // its own default.
      {"TmuxPane", "tmux-256color", "", "", true, true},
      // TMUX set but TERM naming another terminal (one started from inside
      // tmux): it did not answer, so its shape stays untouched.
      {"TerminalOfItsOwn", "xterm-256color", "", "", true, false},
      // GNU screen would print a control string's body: it is asked for
      // neither the style nor the Alt mode, which it keeps to itself, and
      // so is a terminal named otherwise inside it.
      {"ScreenOutsideTmux", "screen", "unset TMUX", "", false, false, false},
      {"InsideGnuScreen", "xterm-256color", "unset TMUX; export STY=1.pts-0.host", "", false, false, false},
      // Keys from a file: Alt does not matter.
      {"KeysRedirected", "tmux-256color", "printf 'WEEK\\r\\003' > in.txt", "< in.txt", false, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    TmuxOptions options;
    options.workdir = dir.path();
    options.term = c.term;
    options.before = c.before;
    options.redirection = c.redirection;
    options.record_output = true;
    TmuxSession t(options);
    if (c.redirection.empty()) {
      ASSERT_TRUE(t.WaitForCursor({5, 45})) << c.name << "\n" << t.Dump();
      // Insert mode and back, so the shape would change where it may.
      t.Keys({"IC"});
      t.Type("W");
      t.Keys({"IC"});
      t.Type("E");
      t.Keys({"C-c"});
      ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << c.name << "\n" << t.Dump();
      EXPECT_EQ(t.AcknowledgeWith("q"), 0) << c.name;
    } else {
      EXPECT_EQ(t.WaitForExit(), 0) << c.name << "\n" << t.Dump();
    }
    const std::string output = t.RawOutput();
    EXPECT_TRUE(output.ends_with("\x1b[?25h")) << c.name << ": the cursor is shown last of all";
    EXPECT_EQ(Count(output, "\x1b[?1036$p"), c.alt_mode ? 1u : 0u) << c.name;
    EXPECT_EQ(Count(output, "\x1b[?1036h"), c.alt_mode ? 1u : 0u) << c.name;
    EXPECT_EQ(Count(output, "\x1b[?1036l"), c.alt_mode ? 1u : 0u) << c.name;
    if (c.alt_mode) {
      EXPECT_LT(output.find("\x1b[?1036h"), output.find("\x1b[?1036l")) << c.name;
    }
    // The keypad in transmit mode while keys are typed, and back in normal
    // mode before the cursor is shown.
    const bool keys_typed = c.redirection.empty();
    EXPECT_EQ(Count(output, "\x1b[?1h\x1b="), keys_typed ? 1u : 0u) << c.name;
    EXPECT_EQ(Count(output, "\x1b[?1l\x1b>"), keys_typed ? 1u : 0u) << c.name;
    if (keys_typed) {
      EXPECT_LT(output.find("\x1b[?1h\x1b="), output.find("\x1b[?1l\x1b>")) << c.name;
    }
    EXPECT_EQ(Count(output, "\x1bP$q q\x1b\\"), c.style_asked ? 1u : 0u) << c.name;
    EXPECT_EQ(Count(output, "\x1b[1 q") > 0, c.shapes && c.redirection.empty()) << c.name;
    EXPECT_EQ(Count(output, "\x1b[3 q") > 0, c.shapes) << c.name;
    // The shape is put back last of all shapes.
    EXPECT_EQ(output.rfind(" q") == output.rfind("\x1b[0 q") + 3, c.shapes) << c.name;
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore()) << c.name;
  }
}

}  // namespace
}  // namespace tovek::testing_support
