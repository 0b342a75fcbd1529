// The dialogue in the terminal emulators a Debian desktop offers, each under
// a virtual X server with real key events: what the operator sees, the keys
// as each emulator sends them (its keypad in transmit mode), and the
// terminal given back as it was: settings, cursor shown in its shape, the
// keypad in normal mode. An emulator that is not installed, or cannot start
// here, skips its cases and says why.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "emulator_support.h"
#include "run_support.h"

namespace tovek::testing_support {
namespace {

const std::vector<std::string> kRecords = {"HEADER abcdef", "Mon abcdef ABCDEF", "Tue none"};
const std::string kBanner = "ZEB Schedule File Search and Replace Utility";
const std::string kWarning = "Make SURE you have made a backup copy of your file!";
const std::string kNamePrompt = "Enter name of schedule file (include .SCH):";

// The cursor-style answer without the position asked after it, which every
// emulator answers (so the shell's read ends).
std::string StyleAnswer(const std::string& answers) { return answers.substr(0, answers.rfind("\x1b[")); }

class TerminalEmulators : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (const std::optional<std::string> why = EmulatorSession::Unavailable(GetParam())) GTEST_SKIP() << *why;
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
  }

  EmulatorSession& Start(bool bottom_row = false) {
    EmulatorRunOptions options;
    options.workdir = dir_.path();
    options.start_on_bottom_row = bottom_row;
    session_ = std::make_unique<EmulatorSession>(GetParam(), options);
    if (!session_->failure().empty()) {
      // Skipping from here leaves the test's fixture standing; the session
      // is stopped with it.
      skip_reason_ = session_->failure();
    }
    return *session_;
  }

  // Rows other than `used` hold nothing: no question left text anywhere.
  static void ExpectBlankBut(const std::vector<std::string>& rows, int first_used, int last_used) {
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
      if (row >= first_used && row <= last_used) continue;
      EXPECT_EQ(rows[static_cast<size_t>(row - 1)], "") << "row " << row;
    }
  }

  // The terminal as found: settings, keypad Enter's bytes at the shell, the
  // cursor style where the emulator tells it, the cursor shown last and the
  // keypad put back in normal mode.
  void ExpectGivenBack() {
    EmulatorSession& t = *session_;
    EXPECT_FALSE(t.SettingsBefore().empty());
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
    EXPECT_FALSE(t.KeypadEnterBefore().empty());
    EXPECT_EQ(Readable(t.KeypadEnterAfter()), Readable(t.KeypadEnterBefore()));
    EXPECT_EQ(Readable(StyleAnswer(t.StyleAfter())), Readable(StyleAnswer(t.StyleBefore())));
    const std::string out = t.ProgramOutput();
    ASSERT_FALSE(out.empty()) << "nothing recorded";
    EXPECT_TRUE(out.ends_with("\x1b[?25h")) << Readable(out.substr(out.size() > 80 ? out.size() - 80 : 0));
    const size_t on = out.find("\x1b[?1h\x1b=");
    const size_t off = out.rfind("\x1b[?1l\x1b>");
    ASSERT_NE(on, std::string::npos) << "the keypad was never put in transmit mode";
    ASSERT_NE(off, std::string::npos) << "the keypad was never given back";
    EXPECT_LT(on, off);
    EXPECT_EQ(out.find("\x1b[?1h", off), std::string::npos) << "transmit mode again after it was given back";
    // The shape given back last of all shapes: the one told at start, or
    // the emulator's own (style 0) where it told none or kitty's "1", which
    // means none was set; zutty knows no styles and is sent none.
    const size_t shape = out.rfind(" q");
    if (GetParam() == "zutty") {
      EXPECT_EQ(shape, std::string::npos) << Readable(out);
    } else {
      const std::string before = StyleAnswer(t.StyleBefore());
      std::string told = "0";
      if (const size_t r = before.find("$r"); r != std::string::npos && before.find(" q", r) != std::string::npos) {
        told = before.substr(r + 2, before.find(" q", r) - r - 2);
      }
      if (GetParam() == "kitty" && told == "1") told = "0";
      ASSERT_NE(shape, std::string::npos);
      // The Alt mode, where it was set for the run, is given back after it.
      const std::string alt_back = out.find("\x1b[?1036h") != std::string::npos ? "\x1b[?1036l" : "";
      EXPECT_EQ(Readable(out.substr(out.rfind("\x1b[", shape))),
                Readable("\x1b[" + told + " q" + alt_back + "\x1b[?1l\x1b>\x1b[?25h"));
    }
    std::cout << "[ emulator ] " << GetParam() << " start: " << Readable(out.substr(0, 120)) << "\n"
              << "[ emulator ] " << GetParam()
              << " end: " << Readable(out.substr(out.size() > 60 ? out.size() - 60 : 0)) << "\n"
              << "[ emulator ] " << GetParam() << " style before/after: " << Readable(t.StyleBefore()) << " / "
              << Readable(t.StyleAfter()) << "\n";
  }

  ScratchDir dir_;
  std::unique_ptr<EmulatorSession> session_;
  std::string skip_reason_;
};

TEST_P(TerminalEmulators, AWholeEditWithTheEditingKeysAndTheKeypadEnter) {
  EmulatorSession& t = Start();
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  ASSERT_TRUE(t.WaitForRow(5, kNamePrompt)) << t.Dump();
  const std::vector<std::string> first = t.Rows();
  EXPECT_EQ(first[0], kBanner);
  EXPECT_EQ(first[2], kWarning);
  ExpectBlankBut(first, 1, 5);
  std::cout << "[ emulator ] " << GetParam() << " first rows:\n" << t.Dump().substr(0, 400);
  // Home and Delete in the name; the keypad's Enter ends it.
  t.Type("XWEEK.SCH");
  t.Keys({"Home", "Delete"});
  ASSERT_TRUE(t.WaitForRow(5, kNamePrompt + " WEEK.SCH")) << t.Dump();
  t.Keys({"KP_Enter"});
  ASSERT_TRUE(t.WaitForRow(6, "Search for  :")) << t.Dump();
  // End, Left, Insert (on and off again) and Backspace.
  t.Type("abef");
  t.Keys({"Left", "Left", "Insert"});
  t.Type("cd");
  t.Keys({"Insert", "End", "BackSpace"});
  t.Type("f");
  ASSERT_TRUE(t.WaitForRow(6, "Search for  : abcdef")) << t.Dump();
  t.Keys({"KP_Enter"});
  ASSERT_TRUE(t.WaitForRow(7, "Replace with:")) << t.Dump();
  // Esc erases the reply; it is given alone, so it is not taken for Alt.
  t.Type("zzz");
  ASSERT_TRUE(t.WaitForRow(7, "Replace with: zzz")) << t.Dump();
  t.Keys({"Escape"});
  ASSERT_TRUE(t.WaitForRow(7, "Replace with:")) << t.Dump();
  // A typed ü is its code page byte; Alt with a letter only beeps.
  t.Type("\xc3\xbc");
  if (EmulatorNamed(GetParam()).takes_xtest_alt) {
    t.Keys({"alt+x"});
  } else {
    std::cout << "[ emulator ] " << GetParam() << ": Alt+x not tried, xdotool's Alt does not reach it\n";
  }
  t.Type("-neu");
  ASSERT_TRUE(t.WaitForRow(7, "Replace with: \xc3\xbc-neu")) << t.Dump();
  t.Keys({"KP_Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  ExpectBlankBut(t.Rows(), 1, 9);
  t.Type("y");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_TRUE(t.WaitForRow(10, "Done.")) << t.Dump();
  EXPECT_TRUE(t.WaitForRow(11, " 2 strings were replaced.")) << t.Dump();
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abcdef", "Mon \x81-neu  \x81-neu ", "Tue none"}));
  ExpectGivenBack();
  std::cout << "[ emulator ] " << GetParam() << " keys: " << Readable(t.ProgramInput()) << "\n";
}

TEST_P(TerminalEmulators, CtrlCStartedOnTheBottomRow) {
  if (const std::string& why = EmulatorNamed(GetParam()).unreadable_after_scrolling; !why.empty()) GTEST_SKIP() << why;
  EmulatorSession& t = Start(/*bottom_row=*/true);
  if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  // The bottom row is kept for the key labels: the dialogue scrolls in the
  // rows above it, and the banner stands four rows above the prompt.
  ASSERT_TRUE(t.WaitForRow(24, kNamePrompt)) << t.Dump();
  const std::vector<std::string> first = t.Rows();
  EXPECT_EQ(first[19], kBanner);
  EXPECT_EQ(first[21], kWarning);
  ExpectBlankBut(first, 20, 24);
  std::cout << "[ emulator ] " << GetParam() << " bottom-row start:\n" << t.Dump().substr(0, 2400);
  t.Type("WEEK");
  t.Keys({"Home", "ctrl+c"});
  // The break's line scrolls the dialogue up by one.
  ASSERT_TRUE(t.WaitForRow(24, "Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.Rows()[22], kNamePrompt + " WEEK*Break*") << t.Dump();
  EXPECT_EQ(t.AcknowledgeWith("x"), 0) << t.Dump();
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile(kRecords));
  ExpectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Debian, TerminalEmulators,
                         testing::Values("sakura", "konsole", "kitty", "alacritty", "stterm", "mlterm", "zutty"),
                         [](const testing::TestParamInfo<std::string>& case_info) { return case_info.param; });

}  // namespace
}  // namespace tovek::testing_support
