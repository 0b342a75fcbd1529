// Signals from outside at a real terminal (a tmux pane): a stop signal ends
// the run with the terminal given back; a job stop gives it back while
// stopped and takes raw mode again on continue. The list of files typed at
// the terminal: Ctrl-C ends the run, Ctrl-D with no name ends it as wc does.
#include <signal.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

class TerminalSignals : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    TmuxOptions options;
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    ASSERT_TRUE(session_->WaitForCursor({5, 45})) << session_->Dump();
    pid_ = session_->ProgramPid().value_or(0);
    ASSERT_GT(pid_, 0);
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
  int pid_ = 0;
};

class StopSignals : public TerminalSignals, public testing::WithParamInterface<int> {};

TEST_P(StopSignals, EndTheRunWithTheTerminalGivenBack) {
  const int signal = GetParam();
  TmuxSession& t = *session_;
  t.Type("WEEK");
  ASSERT_TRUE(t.WaitForCursor({5, 49})) << t.Dump();
  ASSERT_EQ(::kill(pid_, signal), 0);
  EXPECT_EQ(t.WaitForExit(), 128 + signal) << t.Dump();
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
  EXPECT_TRUE(t.CursorVisible());
  // The reply was cut off mid-line: the shell's prompt gets a line of its own.
  EXPECT_EQ(t.Row(5), "Enter name of schedule file (include .SCH): WEEK");
  EXPECT_EQ(t.Cursor(), (PaneCursor{6, 1}));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info_) {
                           return std::string(info_.param == SIGTERM ? "Term" : info_.param == SIGHUP ? "Hup" : "Quit");
                         });

TEST_F(TerminalSignals, AJobStopGivesTheTerminalBackUntilContinued) {
  TmuxSession& t = *session_;
  const std::string raw = t.SettingsNow();
  ASSERT_NE(raw, t.SettingsBefore());
  ASSERT_EQ(::kill(pid_, SIGTSTP), 0);
  EXPECT_TRUE(t.WaitUntil([&] { return t.SettingsNow() == t.SettingsBefore(); })) << t.SettingsNow();
  EXPECT_TRUE(t.CursorVisible());
  ASSERT_EQ(::kill(pid_, SIGCONT), 0);
  EXPECT_TRUE(t.WaitUntil([&] { return t.SettingsNow() == raw; })) << t.SettingsNow();
  // Keys still go to the editor, decoded as before.
  t.Type("AB");
  t.Keys({"Left"});
  t.Type("C");
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH): AC")) << t.Dump();
  EXPECT_TRUE(t.WaitForCursor({5, 47}));
  t.Keys({"C-c"});
  ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.AcknowledgeWith("q"), 0);
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

// The number of the call the process is blocked in, from /proc: a state
// that lasts while it waits for the terminal.
long BlockedIn(int pid) {
  std::ifstream calls("/proc/" + std::to_string(pid) + "/syscall");
  // "running" while it runs: no number, and no call it waits in.
  std::string first;
  calls >> first;
  if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(first);
}

class ListAtTheTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    dir_.Write("A.SCH", ScheduleFile({"HEAD", "one abc"}));
    TmuxOptions options;
    options.workdir = dir_.path();
    options.arguments = "abc xyz --files0-from=-";
    // The pane's script shares the program's process group, where an
    // interactive shell would not: Ctrl-C must end the program, not it.
    options.before = "trap '' INT";
    options.width = 120;
    session_ = std::make_unique<TmuxSession>(options);
    const std::optional<int> pid = session_->ProgramPid();
    ASSERT_TRUE(pid.has_value());
    // Waiting for the terminal, in whichever call.
    ASSERT_TRUE(session_->WaitUntil([&] { return BlockedIn(*pid) == SYS_ppoll || BlockedIn(*pid) == SYS_read; }))
        << "never waited for the list";
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(ListAtTheTerminal, InterruptKeyEndsTheRunAtOnce) {
  TmuxSession& t = *session_;
  t.Type("A.SCH");
  t.Keys({"C-c"});
  EXPECT_EQ(t.WaitForExit(), 128 + SIGINT) << t.Dump();
  EXPECT_EQ(t.Row(1), "A.SCH^Ctovek: -: stopped by SIGINT while the list of files was read; no file was edited")
      << t.Dump();
  EXPECT_EQ(dir_.Read("A.SCH"), ScheduleFile({"HEAD", "one abc"}));
}

TEST_F(ListAtTheTerminal, EndOfInputWithNoNameEditsNothingAndSaysNothing) {
  TmuxSession& t = *session_;
  t.Keys({"C-d"});
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  for (const std::string& row : t.Rows()) EXPECT_EQ(row.find("tovek"), std::string::npos) << t.Dump();
  EXPECT_EQ(dir_.Read("A.SCH"), ScheduleFile({"HEAD", "one abc"}));
}

}  // namespace
}  // namespace tovek::testing_support
