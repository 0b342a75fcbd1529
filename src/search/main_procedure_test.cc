#include "search/main_procedure.h"

#include <gtest/gtest.h>

#include "console/fake_standard_streams.h"
#include "console/redirected_console.h"
#include "files/fake_disk.h"
#include "run/run_ending.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

std::string Records(const std::vector<std::string>& texts) {
  std::string file;
  for (std::string text : texts) {
    text.resize(210, '.');
    file += text;
  }
  return file;
}

struct Outcome {
  std::string output;
  int exit_code;
};

class MainProcedureTest : public testing::Test {
 protected:
  MainProcedureTest() {
    disk.AddDirectory("/w");
    disk.SetCurrentDirectory("/w");
  }

  Outcome Run(const std::string& input) {
    FakeStandardStreams streams(input);
    RedirectedConsole console(streams);
    RecordFiles files(disk);
    const int exit_code =
        RunToEnd(console, files, site::kEndProgram, [&] { RunMainProcedure(console, files, disk); });
    return Outcome{streams.output(), exit_code};
  }

  FakeDisk disk;
};

const std::string kOriginal = Records({"head abc", "one abc", "two abc", "three abc"});
const std::string kInput = "F.SCH\rabc\rXYZ\rY";

std::string Tail(const std::string& output) { return output.substr(output.rfind("Are you sure? ") + 14); }

// The order of the file calls of a clean run. What each call's failure
// means is in fault_matrix_test.cc.
TEST_F(MainProcedureTest, FileCallsOfOneRun) {
  disk.AddFile("/w/F.SCH", kOriginal);
  const Outcome outcome = Run(kInput);
  EXPECT_EQ(Tail(outcome.output), "\r\nDone.\r\n 3 strings were replaced.\r\n");
  // Each name preparation asks for the working directory and looks the
  // typed name up; it never opens anything itself.
  const std::vector<Op> expected = {Op::kCurrentDirectory, Op::kPathStatus,                // probe's name
                                    Op::kOpen,  Op::kStatus, Op::kClose,                  // probe
                                    Op::kCurrentDirectory, Op::kPathStatus,                // open's name
                                    Op::kOpen,  Op::kLock,   Op::kRecordLock,             // open, both locks
                                    Op::kStatus, Op::kStatus,                             // length
                                    Op::kRead,  Op::kWrite,  Op::kRead,   Op::kWrite,  Op::kRead, Op::kWrite,
                                    Op::kSync,  Op::kClose};
  EXPECT_EQ(disk.calls(), expected);
}

// The value of NO87= is printed without its leading blanks, and not at all
// when nothing else is left; a tab is not a blank.
TEST(PrintNo87Message, DropsLeadingBlanksOnly) {
  struct Case {
    const char* value;
    std::string output;
  };
  const std::vector<Case> table = {{nullptr, ""},
                                   {"", ""},
                                   {"   ", ""},
                                   {"  no coprocessor", "no coprocessor\r\n"},
                                   {"trailing  ", "trailing  \r\n"},
                                   {" \tx", "\tx\r\n"}};
  for (const Case& c : table) {
    FakeStandardStreams streams("");
    RedirectedConsole console(streams);
    PrintNo87Message(console, c.value);
    EXPECT_EQ(streams.output(), c.output) << (c.value ? c.value : "(no entry)");
  }
}

}  // namespace
}  // namespace tovek
