// The dialogue driven from a script whose replies end with line feeds: its
// standard output is what it always was, and one line on standard error
// says how replies end and where the command line is.
#include <gtest/gtest.h>

#include "console/script_hint.h"
#include "run_support.h"

namespace tovek::testing_support {
namespace {

TEST(ScriptHintRun, LineEndsThatAreNoRepliesAreHinted) {
  const std::string file = ScheduleFile({"HEADER abc", "Mon abc"});
  const std::string edited = ScheduleFile({"HEADER abc", "Mon xyz"});
  const std::string hint = std::string(kScriptHint) + "\n";
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string error_output;
    int exit_code;
    std::string after;
  };
  const std::string past_end_at_name = kOpening + Report("Input past end of file", "0001:0031");
  const std::vector<Case> table = {
      {"LineFeedsOnly", "A.SCH\nabc\nxyz\nY", past_end_at_name, hint, 255, file},
      {"LineFeedInTheFirstReply", "A.SCH\n", past_end_at_name, hint, 255, file},
      {"CrLfLeavesALineFeedForTheKey", "A.SCH\r\nabc\r\nxyz\r\nY", Dialogue("A.SCH", "abc", "xyz"), hint, 0, file},
      {"EnterForTheKey", "A.SCH\rabc\rxyz\r\r", Dialogue("A.SCH", "abc", "xyz"), hint, 0, file},
      {"RepliesAsTheyShouldBe", "A.SCH\rabc\rxyz\rY", Dialogue("A.SCH", "abc", "xyz") + "\r\n" + Done(1), "", 0,
       edited},
      {"RefusedWithAnotherKey", "A.SCH\rabc\rxyz\rn", Dialogue("A.SCH", "abc", "xyz"), "", 0, file},
      {"EndsInAReplyWithoutLineFeed", "A.SCH\rabc\rxy",
       kOpening + "A.SCH\r\nSearch for  : abc\r\nReplace with: " + Report("Input past end of file", "0001:007D"), "",
       255, file},
  };
  for (const Case& c : table) {
    ScratchDir dir;
    dir.Write("A.SCH", file);
    const RunResult run = RunTovekWithArguments(RunOptions{c.input, dir.path(), {}, false}, {});
    EXPECT_EQ(run.output, c.output) << c.name;
    EXPECT_EQ(run.error_output, c.error_output) << c.name;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(dir.Read("A.SCH"), c.after) << c.name;
  }
}

}  // namespace
}  // namespace tovek::testing_support
