// Signals from outside at a real terminal (a tmux pane): a stop signal ends
// the run with the terminal given back; a job stop gives it back while
// stopped and takes raw mode again on continue.
#include <signal.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovek::testing_support
