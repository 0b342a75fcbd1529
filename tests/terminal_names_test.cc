// File names typed at a UTF-8 terminal (a tmux pane): a name is spelt as the
// glyphs the typist saw, and a typed character the reply cannot hold ends
// the run before any file is looked at, so it never names the file beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run_support.h"
#include "tmux_support.h"

namespace tovek::testing_support {
namespace {

const std::vector<std::string> kRecords = {"HEADER abc", "Mon abc ABC", "Tue x"};
const std::string kUmlaut = "M\xC3\xBCller.SCH";  // Müller.SCH
const std::string kEnDash =
    "Plan\xE2\x80\x93"
    "A.SCH";  // Plan–A.SCH
const std::string kPlain = "PlanA.SCH";

class TerminalNames : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; the terminal tests need it";
    for (const std::string& name : {kUmlaut, kEnDash, kPlain}) dir_.Write(name, ScheduleFile(kRecords));
  }

  TmuxSession& Start() {
    TmuxOptions options;
    options.workdir = dir_.path();
    session_ = std::make_unique<TmuxSession>(options);
    return *session_;
  }

  // Every file of the tree as it was, but `edited`.
  void ExpectOnlyEdited(const std::string& edited) {
    for (const std::string& name : {kUmlaut, kEnDash, kPlain}) {
      const std::vector<std::string> records =
          name == edited ? std::vector<std::string>{"HEADER abc", "Mon xyz xyz", "Tue x"} : kRecords;
      EXPECT_EQ(dir_.Read(name), ScheduleFile(records)) << name;
    }
  }

  ScratchDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalNames, ANameWithAnUmlautOpensThatFile) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type(kUmlaut);
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH): " + kUmlaut)) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForCursor({6, 15})) << t.Dump();
  t.Type("abc");
  t.Keys({"Enter"});
  t.Type("xyz");
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForRow(9, "Are you sure?")) << t.Dump();
  t.Type("y");
  EXPECT_EQ(t.WaitForExit(), 0) << t.Dump();
  EXPECT_EQ(t.Row(11), " 2 strings were replaced.");
  ExpectOnlyEdited(kUmlaut);
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

TEST_F(TerminalNames, ACharacterWithoutAGlyphRefusesTheName) {
  TmuxSession& t = Start();
  ASSERT_TRUE(t.WaitForCursor({5, 45})) << t.Dump();
  t.Type(kEnDash);
  // The dash beeps and is not shown: the echo is the other file's name.
  ASSERT_TRUE(t.WaitForRow(5, "Enter name of schedule file (include .SCH): " + kPlain)) << t.Dump();
  t.Keys({"Enter"});
  ASSERT_TRUE(t.WaitForText("Hit any key to return to system")) << t.Dump();
  EXPECT_EQ(t.Row(7), "Bad file name in module TOVEK    at address 0001:0031") << t.Dump();
  EXPECT_EQ(t.AcknowledgeWith("q"), 255) << t.Dump();
  ExpectOnlyEdited("");
  EXPECT_EQ(t.SettingsAfter(), t.SettingsBefore());
}

}  // namespace
}  // namespace tovek::testing_support
