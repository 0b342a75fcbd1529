// File names typed the way operators typed them on DOS, through the built
// program: which file gets edited, and which names are refused at the open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "run_support.h"

namespace tovek::testing_support {
namespace {

// The report of a failure raised by the open.
std::string OpenReport(const std::string& message) { return "\r\n" + Report(message, "0001:00C8"); }

const std::string kFile = ScheduleFile({"HEADER abc", "Mon abc ABC", "Tue aBc"});
const std::string kEdited = ScheduleFile({"HEADER abc", "Mon xyz xyz", "Tue xyz"});

// Every file under `root` with its bytes, directories as entries of their own,
// so a file created or changed anywhere shows.
std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = std::filesystem::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    tree[name] = bytes.str();
  }
  return tree;
}

struct Layout {
  std::vector<std::string> directories;
  std::vector<std::string> files;  // each holds kFile
};

void Lay(const ScratchDir& dir, const Layout& layout) {
  for (const std::string& directory : layout.directories) std::filesystem::create_directories(dir.Join(directory));
  for (const std::string& file : layout.files) dir.Write(file, kFile);
}

struct EditCase {
  const char* label;
  Layout layout;
  std::string typed;
  std::string edited;  // the one file that changes
};

TEST(NamesRun, TypedNameEditsTheFileItMeans) {
  const EditCase cases[] = {
      {"LowerCaseName", {{}, {"WEEK.SCH"}}, "week.sch", "WEEK.SCH"},
      {"TrailingBlanks", {{}, {"WEEK.SCH"}}, "Week.Sch   ", "WEEK.SCH"},
      {"DosSeparators", {{"SCHED"}, {"SCHED/WEEK1.SCH"}}, "sched\\week1.sch", "SCHED/WEEK1.SCH"},
      {"DotAndDotDot", {{"SCHED", "Other"}, {"Other/W.SCH"}}, ".\\sched\\..\\other\\w.sch", "Other/W.SCH"},
      {"LongNameNotCut", {{}, {"SCHEDULE.SCH", "SCHEDULE12.SCH"}}, "schedule12.sch", "SCHEDULE12.SCH"},
      {"ExactAmongCaseTwins", {{}, {"Dup.sch", "DUP.SCH"}}, "Dup.sch", "Dup.sch"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    Lay(dir, c.layout);
    std::map<std::string, std::string> expected = Tree(dir.path());
    expected[c.edited] = kEdited;

    const RunResult run = RunTovek(RunOptions{c.typed + "\rabc\rxyz\rY", dir.path(), {}, false});
    EXPECT_EQ(run.output, Dialogue(c.typed, "abc", "xyz") + "\r\nDone.\r\n 3 strings were replaced.\r\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(Tree(dir.path()), expected);
  }
}

struct RefusalCase {
  const char* label;
  Layout layout;  // holds a file the probe finds under the typed name
  std::string typed;
  std::string message;
};

TEST(NamesRun, RefusedNameIsReportedAfterTheConfirmation) {
  const RefusalCase cases[] = {
      {"RefusedCharacter", {{}, {"A|B.SCH"}}, "A|B.SCH", "Bad file name"},
      {"RefusedCharacterFoundByCase", {{}, {"A+B.SCH"}}, "a+b.sch", "Bad file name"},
      {"Wildcard", {{}, {"A*.SCH"}}, "A*.SCH", "Bad file name"},
      {"NestedWildcard", {{"SCHED"}, {"SCHED/WEEK?.SCH"}}, "sched\\week?.sch", "Bad file name"},
      {"PrinterDevice", {{}, {"LPT1:"}}, "lpt1:", "Bad file mode"},
      {"SerialDevice", {{}, {"COM1:"}}, "COM1:", "Bad file mode"},
      {"PipeDevice", {{}, {"pipe:"}}, "pipe:", "Feature removed"},
      {"DrivePrefix", {{"C:"}, {"C:/WEEK.SCH"}}, "C:\\WEEK.SCH", "Device unavailable"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    Lay(dir, c.layout);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = RunTovek(RunOptions{c.typed + "\rabc\rxyz\rY", dir.path(), {}, false});
    EXPECT_EQ(run.output, Dialogue(c.typed, "abc", "xyz") + OpenReport(c.message));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(Tree(dir.path()), before) << "nothing is written or created";
  }
}

// Where nothing answers to the name, the run ends before the search text is
// asked for, whatever the open would have thought of the name.
struct NoFileCase {
  const char* label;
  Layout layout;
  std::string typed;
};

TEST(NamesRun, NameThatMeansNoFileIsNotFound) {
  const NoFileCase cases[] = {
      {"CaseTwinsLeaveNameAsTyped", {{}, {"Dup.sch", "DUP.SCH"}}, "dup.sch"},
      {"DriveWithoutSuchDirectory", {{}, {"WEEK.SCH"}}, "C:\\WEEK.SCH"},
      {"DeviceWithoutSuchFile", {{}, {"WEEK.SCH"}}, "LPT1:"},
      {"TrailingSeparatorAfterFile", {{}, {"WEEK.SCH"}}, "WEEK.SCH\\"},
  };
  for (const NoFileCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    Lay(dir, c.layout);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = RunTovek(RunOptions{c.typed + "\rabc\rxyz\rY", dir.path(), {}, false});
    EXPECT_EQ(run.output, kOpening + c.typed + "\r\n** File not found!\r\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

}  // namespace
}  // namespace tovek::testing_support
