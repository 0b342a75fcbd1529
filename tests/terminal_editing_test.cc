// The reply editor's keys at a real terminal (a tmux pane): what the echo
// shows and where the cursor stands after each edit, with the sequences of
// xterm and tmux as typed, and those of the Linux console and rxvt as raw
// bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

struct Step {
  enum class Kind { kType, kKey, kBytes, kShown };
  Kind kind;
  std::string value;
};

Step T(std::string text) { return {Step::Kind::kType, std::move(text)}; }
Step K(std::string key) { return {Step::Kind::kKey, std::move(key)}; }
Step B(std::string bytes) { return {Step::Kind::kBytes, std::move(bytes)}; }
// Waits until the reply shows as given: where the keys after it end in the
// echo the run began with, the wait for that echo can then only be met once
// they are taken, not before the first key is.
Step Shown(std::string reply) { return {Step::Kind::kShown, std::move(reply)}; }

const std::string kNamePrompt = "Enter name of schedule file (include .SCH): ";

class TerminalEditing : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
  }

  TmuxSession& Start(int width, const std::string& term = "xterm-256color") {
    TmuxOptions options;
    options.width = width;
    options.term = term;
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    return *session_;
  }

  void Play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::kType: session_->Type(step.value); break;
        case Step::Kind::kKey: session_->Keys({step.value}); break;
        case Step::Kind::kBytes: session_->Bytes(step.value); break;
        case Step::Kind::kShown:
          EXPECT_TRUE(session_->WaitForRow(5, kNamePrompt + step.value)) << session_->Dump();
          break;
      }
    }
  }

  // Ends the run from inside a reply and checks the terminal was given back.
  void BreakAndEnd() {
    session_->Keys({"C-c"});
    ASSERT_TRUE(session_->WaitForText("Hit any key to return to system")) << session_->Dump();
    EXPECT_EQ(session_->AcknowledgeWith("q"), 0);
    EXPECT_EQ(session_->SettingsAfter(), session_->SettingsBefore());
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

struct EditCase {
  const char* name;
  std::vector<Step> steps;
  std::string reply;  // as the echo shows it
  int cursor_column;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditingKeys : public TerminalEditing, public testing::WithParamInterface<EditCase> {};

TEST_P(EditingKeys, EchoAndCursorAfterTheKeys) {
  const EditCase& c = GetParam();
  TmuxSession& t = Start(80);
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  Play(c.steps);
  const std::string row = c.reply.empty() ? "Enter name of schedule file (include .SCH):" : kNamePrompt + c.reply;
  EXPECT_TRUE(t.WaitUntil([&] {
    return t.Row(5) == row && t.Cursor() == PaneCursor{5, c.cursor_column};
  })) << t.Dump()
      << "cursor column " << t.Cursor().column;
  EXPECT_TRUE(t.CursorVisible());
  BreakAndEnd();
}

const EditCase kEditCases[] = {
    {"OverwriteByDefault", {T("abcdef"), K("Left"), K("Left"), K("Left"), T("XY")}, "abcXYf", 50},
    {"InsertMode", {T("abcdef"), K("Home"), K("IC"), T("12")}, "12abcdef", 47},
    {"InsertModeEndsWithAMove", {T("abc"), K("IC"), K("Left"), T("Z")}, "abZ", 48},
    {"InsertModeStaysAfterTyping", {T("abc"), K("Home"), K("IC"), T("1"), T("2")}, "12abc", 47},
    {"DelUnderTheCursor", {T("abcdef"), K("Home"), K("DC"), K("DC")}, "cdef", 45},
    {"DelAtTheEndDoesNothing", {T("abc"), K("DC"), T("d")}, "abcd", 49},
    {"Backspace", {T("abcd"), K("BSpace")}, "abc", 48},
    {"CtrlH", {T("abcd"), K("C-h"), K("C-h")}, "ab", 47},
    {"BackspaceAtTheStartDeletesTheFirst", {T("abc"), K("Home"), K("BSpace")}, "bc", 45},
    {"HomeAndEnd", {T("abc"), K("Home"), K("End"), T("d")}, "abcd", 49},
    {"LeftAtTheStartDoesNothing", {T("ab"), K("Home"), K("Left"), T("X")}, "Xb", 46},
    {"CtrlLeftAndRight",
     {T("one two three"), K("C-Left"), K("C-Left"), T("X"), K("C-Right"), T("Y")},
     "one Xwo Yhree",
     54},
    {"CtrlEndDeletesToTheEnd", {T("abcdef"), K("Left"), K("Left"), K("Left"), K("C-End")}, "abc", 48},
    // Once erased, the Esc is taken alone: a key after it within its wait
    // for the rest of a sequence would be read as part of one.
    {"EscErasesTheReply", {T("abcdef"), Shown("abcdef"), K("Escape")}, "", 45},
    {"CtrlUErasesTheReply", {T("abcdef"), Shown("abcdef"), K("C-u")}, "", 45},
    {"TabToTheNextStopOfTheReply", {T("ab"), K("Tab"), T("c")}, "ab      c", 54},
    {"RightAtTheEndTypesABlank", {T("ab"), K("Right"), T("c")}, "ab c", 49},
    {"KeysThatDoNothing", {T("ab"), K("Up"), K("Down"), K("F1"), K("F12"), K("PPage"), K("NPage"), T("c")}, "abc", 48},
    {"GlyphsTypedAndShown", {T("a☺b♦é")}, "a☺b♦é", 50},
    {"GlyphOfAnEditingCodeOnlyBeeps", {T("a♥b")}, "ab", 47},
    {"ControlCharactersShowAsGlyphs", {K("C-a"), K("C-d"), K("C-z")}, "☺♦→", 48},
    {"FlowControlKeysAreCharacters", {K("C-s"), K("C-q")}, "‼◄", 47},
    {"LinuxConsoleKeys", {T("abc"), B("\x1b[1~"), B("\x1b[[A"), T("X"), B("\x1b[4~"), T("Y")}, "XbcY", 49},
    {"RxvtKeys", {T("one two"), B("\x1bOd"), T("X"), B("\x1b[7~"), T("Y"), B("\x1b[8^")}, "Y", 46},
    {"RxvtCtrlRight", {T("one two"), B("\x1b[7~"), B("\x1bOc"), T("X")}, "one Xwo", 50},
    {"UnknownSequencesLeaveNothing", {T("a"), B("\x1b[2;5X"), B("\x1b[99~"), B("\x1b[1;3A"), T("b")}, "ab", 47},
    {"TerminalStringsAndMouseReportsLeaveNothing",
     {T("a"), B("\x1b]0;title\x07"), B("\x1bP1$r2 q\x1b\\"), B("\x1b_apc\x1b\\"), B("\x1b^pm\x1b\\"),
      B("\x1bXsos\x1b\\"), B("\x1b[M !!"), T("b")},
     "ab",
     47},
    {"ModifiedKeyForms", {T("ab"), B("\x1b[27;2;70~"), B("\x1b[102;2u"), B("\x1b[27;5;98~"), T("X")}, "XbFF", 46},
    {"ApplicationKeypad",
     {T("abc"), B("\x1bOw"), B("\x1bOk"), B("\x1bOq"), B("\x1bOt"), B("\x1bOn"), B("\x1bOu")},
     "+b5",
     48},
};
INSTANTIATE_TEST_SUITE_P(Keys, EditingKeys, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& case_info) { return case_info.param.name; });

TEST_F(TerminalEditing, AReplyWrapsOverRowsAndIsEditedAcrossTheWrap) {
  // At 40 columns the 44-character prompt ends on the row below its start.
  TmuxSession& t = Start(40);
  ASSERT_TRUE(t.WaitForCursor({8, 5})) << t.Dump();
  EXPECT_EQ(t.Row(7), kNamePrompt.substr(0, 40));
  const std::string digits = "0123456789012345678901234567890123456789";
  t.Type(digits);
  ASSERT_TRUE(t.WaitForCursor({9, 5})) << t.Dump();
  EXPECT_EQ(t.Row(8), "H): " + digits.substr(0, 36));
  EXPECT_EQ(t.Row(9), digits.substr(36));
  // Left from the second row's first column lands in the first row's last.
  for (int i = 0; i < 5; ++i) t.Keys({"Left"});
  ASSERT_TRUE(t.WaitForCursor({8, 40})) << t.Dump();
  t.Keys({"IC"});
  t.Type("AB");
  const std::string edited = digits.substr(0, 35) + "AB" + digits.substr(35);
  ASSERT_TRUE(t.WaitForRow(9, edited.substr(36))) << t.Dump();
  EXPECT_EQ(t.Row(8), "H): " + edited.substr(0, 36));
  EXPECT_TRUE(t.WaitForCursor({9, 2}));
  // Deleting across the wrap pulls the second row back and blanks the rest.
  t.Keys({"Home", "C-End"});
  ASSERT_TRUE(t.WaitForRow(8, "H):")) << t.Dump();
  EXPECT_EQ(t.Row(9), "");
  EXPECT_TRUE(t.WaitForCursor({8, 5}));
  BreakAndEnd();
}

TEST_F(TerminalEditing, AReplyThatFillsTheRowPutsTheCursorOnTheNext) {
  TmuxSession& t = Start(40, "screen");
  ASSERT_TRUE(t.WaitForCursor({8, 5})) << t.Dump();
  t.Type(std::string(36, 'x'));
  EXPECT_TRUE(t.WaitForCursor({9, 1})) << t.Dump();
  EXPECT_EQ(t.Row(8), "H): " + std::string(36, 'x'));
  t.Keys({"Enter"});
  // The line end is made from the cursor's row.
  ASSERT_TRUE(t.WaitForText("** File not found!")) << t.Dump();
  EXPECT_EQ(t.Row(10), "** File not found!");
  EXPECT_EQ(t.WaitForExit(), 0);
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(TerminalEditing, TheReplyHoldsAtMost255Characters) {
  TmuxSession& t = Start(80);
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type(std::string(255, 'a'));
  // 36 on the prompt's row, 80 on each of the next two, 59 on the fourth.
  ASSERT_TRUE(t.WaitForCursor({8, 60})) << t.Dump();
  t.Type("b");
  t.Keys({"Right"});
  t.Keys({"Tab"});
  t.Keys({"BSpace"});
  ASSERT_TRUE(t.WaitForRow(8, std::string(58, 'a'))) << t.Dump();
  EXPECT_EQ(t.Row(7), std::string(80, 'a'));
  EXPECT_TRUE(t.WaitForCursor({8, 59}));
  t.Type("bc");
  // Two more make 256: the group is refused whole.
  ASSERT_TRUE(t.WaitForRow(8, std::string(58, 'a'))) << t.Dump();
  t.Type("b");
  ASSERT_TRUE(t.WaitForRow(8, std::string(58, 'a') + "b")) << t.Dump();
  BreakAndEnd();
}

}  // namespace
}  // namespace tovek::testing_support
