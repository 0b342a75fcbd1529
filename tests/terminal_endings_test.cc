// How a run at a terminal (a tmux pane) ends and is given back: keys typed
// after the last one it wanted never reach the shell, a run cut off mid-line
// leaves the shell's prompt a line of its own, a closed terminal ends it as
// the hang-up does, and a stop and continue redraws the reply where the
// shell left the cursor.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue x", "Wed none"};
const std::string kNamePrompt = "Enter name of schedule file (include .SCH): ";

class TerminalEndings : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
  }

  TmuxSession& Start(TmuxOptions options = {}) {
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    return *session_;
  }

  // Types the three replies and waits at "Are you sure? ".
  void AnswerUpToTheQuestion(TmuxSession& t) {
    ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
    for (const char* reply : {"WEEK.SCH", "abc", "xyz"}) {
      t.Type(reply);
      t.Keys({"Enter"});
    }
    ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
    ASSERT_TRUE(t.WaitForCursor({9, 15})) << t.Dump();
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalEndings, KeysTypedAfterTheAnswerNeverReachTheShell) {
  struct Case {
    const char* typed;
    std::vector<std::string> file_after;
    int last_row;
  };
  const Case cases[] = {
      {"no\r", kRecords, 9},
      {"yes\r", {"HEADER abc", "Mon xyz xyz", "Tue x", "Wed none"}, 11},
  };
  for (const Case& c : cases) {
    dir_.Write("WEEK.SCH", ScheduleFile(kRecords));
    TmuxOptions options;
    options.read_leftover_input = true;
    TmuxSession& t = Start(options);
    AnswerUpToTheQuestion(t);
    // All at once, as typed ahead: the answer is the first key.
    t.Bytes(c.typed);
    EXPECT_EQ(t.WaitForExit(), 0) << c.typed << "\n" << t.Dump();
    EXPECT_EQ(t.LeftoverInput(), "") << c.typed;
    EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile(c.file_after)) << c.typed;
    // A refusal leaves the cursor after the question: the shell's prompt
    // still gets a line of its own.
    EXPECT_EQ(t.Cursor(), (PaneCursor{c.last_row + 1, 1})) << c.typed << "\n" << t.Dump();
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore()) << c.typed;
  }
}

TEST_F(TerminalEndings, ABreakWithOutputRedirectedKeepsTheFileExactAndEndsTheScreenLine) {
  TmuxOptions options;
  options.redirection = "> out.txt";
  TmuxSession& t = Start(options);
  ASSERT_TRUE(t.WaitForRawMode()) << t.Dump();
  t.Type("WEE");
  ASSERT_TRUE(t.WaitForRow(1, "WEE")) << t.Dump();
  t.Keys({"C-c"});
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(dir_.Read("out.txt"), kOpening + "*Break*");
  EXPECT_EQ(t.Cursor(), (PaneCursor{2, 1})) << t.Dump();
}

TEST_F(TerminalEndings, ClosingTheTerminalDuringAOneKeyWaitIsAHangUp) {
  struct Case {
    const char* name;
    bool at_the_acknowledgement;
  };
  const Case cases[] = {{"AtTheConfirmation", false}, {"AtTheAcknowledgement", true}};
  for (const Case& c : cases) {
    TmuxOptions options;
    // The pane's shell outlives the hang-up, so it can write the exit code.
    options.before = "trap : HUP";
    TmuxSession& t = Start(options);
    if (c.at_the_acknowledgement) {
      ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
      t.Type("WEEK");
      t.Keys({"C-c"});
      ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
    } else {
      AnswerUpToTheQuestion(t);
    }
    t.ClosePane();
    EXPECT_EQ(t.WaitForExit(), 128 + SIGHUP) << c.name;
    EXPECT_EQ(dir_.Read("WEEK.SCH"), ScheduleFile(kRecords)) << c.name;
  }
}

TEST_F(TerminalEndings, AfterAStopAndContinueTheReplyIsDrawnWhereTheShellLeftTheCursor) {
  struct Case {
    const char* term;
    bool record;
  };
  const Case cases[] = {{"xterm-256color", false}, {"dumb", true}};
  for (const Case& c : cases) {
    TmuxOptions options;
    options.term = c.term;
    options.record_output = c.record;
    TmuxSession& t = Start(options);
    ASSERT_TRUE(t.WaitForCursor({5, 45})) << c.term << "\n" << t.Dump();
    const int pid = t.ProgramPid().value_or(0);
    ASSERT_GT(pid, 0);
    t.Type("WEXK");
    t.Keys({"Left", "Left"});
    // The cursor may pass column 47 on the way, after "WE": with the whole
    // reply shown it stands there only once both arrows are taken.
    ASSERT_TRUE(t.WaitUntil([&] {
      return t.Row(5) == kNamePrompt + "WEXK" && t.Cursor() == PaneCursor{5, 47};
    })) << c.term
        << "\n"
        << t.Dump();
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(t.WaitUntil([&] { return t.SettingsNow() == t.SettingsBefore(); })) << c.term;
    // What a shell writes while the run is stopped and when it is continued.
    t.WriteToPane("\r\n[1]+  Stopped                 tovek\r\n$ fg\r\ntovek\r\n");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(t.WaitForRow(9, kNamePrompt + "WEXK")) << c.term << "\n" << t.Dump();
    // Editing goes on where the reply's cursor was.
    t.Type("E");
    t.Keys({"End"});
    t.Type(".SCH");
    ASSERT_TRUE(t.WaitForRow(9, kNamePrompt + "WEEK.SCH")) << c.term << "\n" << t.Dump();
    EXPECT_EQ(t.Row(5), kNamePrompt + "WEXK");
    EXPECT_EQ(t.Row(8), "tovek");
    t.Keys({"Enter"});
    ASSERT_TRUE(t.WaitForRow(10, "Search for  :")) << c.term << "\n" << t.Dump();
    t.Keys({"C-c"});
    ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << c.term << "\n" << t.Dump();
    EXPECT_EQ(t.AcknowledgeWith("q"), 0) << c.term;
    EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore()) << c.term;
    if (c.record) {
      EXPECT_EQ(t.RawOutput().find('\x1b'), std::string::npos) << c.term;
    }
  }
}

TEST_F(TerminalEndings, AScreenOfThreeHundredRowsAndColumnsIsUsedWhole) {
  TmuxOptions options;
  options.width = 300;
  options.height = 300;
  // Started on the bottom row.
  options.before = "printf '\\033[300;1H'";
  TmuxSession& t = Start(options);
  ASSERT_TRUE(t.WaitForRow(299, "Enter name of schedule file (include .SCH):")) << t.Dump();
  EXPECT_EQ(t.Row(297), "Make SURE you have made a backup copy of your file!");
  // 255 characters after the 44 of the prompt stay on its row, the cursor
  // in column 300.
  t.Type(std::string(255, 'a'));
  ASSERT_TRUE(t.WaitForRow(299, kNamePrompt + std::string(255, 'a'))) << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({299, 300})) << t.Dump();
  EXPECT_EQ(t.Row(300), "");
  t.Keys({"C-c"});
  ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.AcknowledgeWith("q"), 0);
}

}  // namespace
}  // namespace tovek::testing_support
