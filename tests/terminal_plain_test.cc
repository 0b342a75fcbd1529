// Terminals that take no sequences (TERM=dumb, emacs, cons25, or no TERM at
// all), run in a tmux pane whose raw output is recorded: the whole dialogue
// as plain lines, the echo by backspace and rewriting, and not one Esc byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue x", "Wed none"};

struct PlainTerminal {
  const char* name;
  const char* term;
  const char* before;
};

void PrintTo(const PlainTerminal& p, std::ostream* os) { *os << p.name; }

class TerminalPlain : public testing::TestWithParam<PlainTerminal> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
    TmuxOptions options;
    options.term = GetParam().term;
    options.before = GetParam().before;
    options.workdir = dir_.path();
    options.record_output = true;
    session_ = std::make_unique<TmuxSession>(options);
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_P(TerminalPlain, TheDialogueIsPlainLinesWithoutOneEsc) {
  TmuxSession& t = *session_;
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH):")) << t.Dump();
  ASSERT_TRUE(t.WaitForRawMode()) << t.Dump();
  // A slip mended with Backspace; Ctrl-T shows no key labels here.
  t.Type("WEEKX");
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH): WEEKX")) << t.Dump();
  t.Keys({"BSpace", "C-t"});
  t.Type(".SCH");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(6, "Search for  :")) << t.Dump();
  // An insertion in the middle rewrites the rest of the reply.
  t.Type("ac");
  t.Keys({"Left", "IC"});
  t.Type("b");
  ASSERT_TRUE(t.WaitForRow(6, "Search for  : abc")) << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({6, 17})) << t.Dump();
  t.Keys({"Enter"});
  // Deleting in the middle leaves a blank over the old last character.
  t.Type("xqyz");
  t.Keys({"Left", "Left", "Left", "DC"});
  ASSERT_TRUE(t.WaitForRow(7, "Replace with: xyz")) << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({7, 16})) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("y");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Row(10), "Done.");
  EXPECT_EQ(t.Row(11), " 2 strings were replaced.");
  EXPECT_EQ(t.Row(25), "");
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue x", "Wed none"}));
  const std::string output = t.RawOutput();
  EXPECT_TRUE(output.ends_with(" 2 strings were replaced.\r\n")) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  // The replies, with the edits made by backspace and rewriting.
  EXPECT_NE(output.find("(include .SCH): WEEKX\b \b.SCH\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Search for  : ac\bbc\b\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Replace with: xqyz\b\b\byz \b\b\b\r\n"), std::string::npos) << output;
}

TEST_P(TerminalPlain, ARefusalEndsOnALineOfItsOwn) {
  TmuxSession& t = *session_;
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH):")) << t.Dump();
  ASSERT_TRUE(t.WaitForRawMode()) << t.Dump();
  t.TypeReplies({"WEEK.SCH", "abc", "xyz"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("n");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Cursor(), (PaneCursor{10, 1}));
  const std::string output = t.RawOutput();
  EXPECT_TRUE(output.ends_with("Are you sure? \r\n")) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile(kRecords));
}

const PlainTerminal kPlainTerminals[] = {
    {"Dumb", "dumb", ""},
    {"Emacs", "emacs", ""},
    {"Cons25", "cons25", ""},
    {"NoTerm", "dumb", "unset TERM"},
};
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPlain, testing::ValuesIn(kPlainTerminals),
                         [](const testing::TestParamInfo<PlainTerminal>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace tovek::testing_support
