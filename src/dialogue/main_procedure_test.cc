#include "dialogue/main_procedure.h"

#include <gtest/gtest.h>

#include "console/redirected_console.h"
#include "console/terminal_console.h"
#include "files/fake_disk.h"
#include "dialogue/run_ending.h"
#include "search/record_walk.h"
#include "terminal/fake_standard_streams.h"
#include "terminal/fake_terminal_io.h"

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
    const int exit_code = RunToEnd(console, files, site::kEndProgram, [&] { RunMainProcedure(console, files, disk); });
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
  const std::vector<Op> expected = {Op::kCurrentDirectory, Op::kPathStatus,  // probe's name
                                    Op::kOpen, Op::kStatus, Op::kClose,      // probe
                                    Op::kCurrentDirectory, Op::kPathStatus,  // open's name
                                    Op::kOpen, Op::kLock, Op::kRecordLock,   // open, both locks
                                    Op::kStatus, Op::kStatus,                // length
                                    Op::kRead, Op::kStatus, Op::kWrite,      // records 2 to 4, the
                                                                             // length checked first
                                    Op::kSync, Op::kClose};
  EXPECT_EQ(disk.calls(), expected);
}

// The dialogue rewrites every block, matched or not: the file's time shows
// that the edit was made, and a write refused anywhere is reported whether
// or not the text occurs there. Three blocks of 210-byte records; the text
// stands only in the middle one, or nowhere.
TEST_F(MainProcedureTest, EveryBlockIsWrittenBackMatchedOrNot) {
  const size_t per_block = kWalkBlockBytes / 210;
  std::vector<std::string> texts(2 * per_block + per_block / 2, "plain");
  texts[0] = "head abc";
  for (const bool matched : {true, false}) {
    texts[per_block + 50] = matched ? "in the middle abc" : "in the middle";
    disk = FakeDisk();
    disk.AddDirectory("/w");
    disk.SetCurrentDirectory("/w");
    disk.AddFile("/w/F.SCH", Records(texts));
    Run(kInput);
    std::vector<FakeDisk::Transfer> reads;
    std::vector<FakeDisk::Transfer> writes;
    for (const FakeDisk::Transfer& transfer : disk.transfers()) {
      (transfer.op == Op::kRead ? reads : writes).push_back(transfer);
    }
    ASSERT_EQ(reads.size(), 3U) << "matched: " << matched;
    for (FakeDisk::Transfer& read : reads) read.op = Op::kWrite;
    EXPECT_EQ(writes, reads) << "matched: " << matched;
  }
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

// The probe sees the file; it is gone before the open, which makes it anew,
// empty, under the name typed less any blanks at its end.
TEST(VanishedFile, IsCreatedEmptyByTheOpenWithoutTrailingBlanks) {
  struct Case {
    std::string typed;
    std::string created;
  };
  const Case cases[] = {{"F.SCH", "/w/F.SCH"}, {"f.sch  ", "/w/f.sch"}, {"sub  \\f.sch ", "/w/Sub/f.sch"}};
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.AddDirectory("/w");
    disk.AddDirectory("/w/Sub");
    disk.SetCurrentDirectory("/w");
    const std::string original = c.typed.starts_with("sub") ? "/w/Sub/F.SCH" : "/w/F.SCH";
    disk.AddFile(original, kOriginal);
    FakeStandardStreams streams(c.typed + "\rabc\rXYZ\rY");
    RecordFiles files(disk);
    class VanishingConsole : public RedirectedConsole {
     public:
      VanishingConsole(StandardStreams& s, FakeDisk& d, std::string path)
          : RedirectedConsole(s), disk_(d), path_(std::move(path)) {}
      std::optional<std::string> WaitKey() override {
        disk_.Remove(path_);
        return RedirectedConsole::WaitKey();
      }

     private:
      FakeDisk& disk_;
      std::string path_;
    } vanishing(streams, disk, original);
    const int exit_code =
        RunToEnd(vanishing, files, site::kEndProgram, [&] { RunMainProcedure(vanishing, files, disk); });
    EXPECT_EQ(exit_code, 0) << c.typed;
    EXPECT_EQ(Tail(streams.output()), "\r\nDone.\r\n 0 strings were replaced.\r\n") << c.typed;
    ASSERT_TRUE(disk.Exists(c.created)) << c.typed;
    EXPECT_EQ(disk.Bytes(c.created), "") << c.typed;
    const std::vector<std::string> entries = *disk.ListDirectory(c.created.substr(0, c.created.rfind('/')));
    for (const std::string& entry : entries) EXPECT_NE(entry.back(), ' ') << c.typed << ": made as typed";
  }
}

// Names typed at a terminal are spelt as the typist saw them; from redirected
// input they are bytes as they come. The tree holds each spelling, so the
// file edited shows which one the name meant.
struct TypedNameCase {
  const char* label;
  bool utf8;
  bool input_redirected;
  std::string typed;   // at the keyboard, or the redirected input
  std::string edited;  // empty: refused before anything is looked at
};

void PrintTo(const TypedNameCase& c, std::ostream* os) { *os << c.label; }

class TypedNameTest : public testing::TestWithParam<TypedNameCase> {};

const char* const kTypedNameTree[] = {"/w/M\xC3\xBCller.SCH",
                                      "/w/M\x81ller.SCH",
                                      ("/w/Plan\xE2\x80\x93"
                                       "A.SCH"),
                                      "/w/PlanA.SCH",
                                      "/w/\xC3\x9F.SCH",
                                      "/w/\xCE\xB2.SCH"};

TEST_P(TypedNameTest, NamesTheFileTheTypistMeant) {
  const TypedNameCase& c = GetParam();
  FakeDisk disk;
  disk.AddDirectory("/w");
  disk.SetCurrentDirectory("/w");
  for (const char* path : kTypedNameTree) disk.AddFile(path, kOriginal);

  const std::string rest = "abc\rXYZ\rY";
  std::vector<std::string> keys = {"\x1b[1;1R"};
  if (!c.input_redirected) keys.insert(keys.end(), {c.typed + "\r", rest, "x"});
  FakeStandardStreams streams(c.input_redirected ? c.typed + "\r" + rest : "");
  auto io = std::make_unique<FakeTerminalIo>(25, 80, keys);
  FakeTerminalIo& terminal = *io;
  TerminalConsoleOptions options;
  options.utf8 = c.utf8;
  options.input_redirected = c.input_redirected;
  TerminalConsole console(std::move(io), streams, options);
  RecordFiles files(disk);
  const int exit_code = RunToEnd(console, files, site::kEndProgram, [&] { RunMainProcedure(console, files, disk); });
  console.Restore();

  const std::string screen = terminal.screen().Text();
  if (c.edited.empty()) {
    EXPECT_EQ(exit_code, 255);
    EXPECT_NE(screen.find("Bad file name in module TOVEK    at address 0001:0031"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Search for"), std::string::npos) << "the run ends at the name";
    EXPECT_EQ(disk.calls(), std::vector<Op>{}) << "nothing is looked up, probed or opened";
  } else {
    EXPECT_EQ(exit_code, 0) << screen;
    EXPECT_NE(screen.find(" 3 strings were replaced."), std::string::npos) << screen;
  }
  for (const char* path : kTypedNameTree) {
    const std::string expected =
        path == c.edited ? Records({"head abc", "one XYZ", "two XYZ", "three XYZ"}) : kOriginal;
    EXPECT_EQ(disk.Bytes(path), expected) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameTest,
    testing::Values(
        TypedNameCase{"UmlautAtUtf8Terminal", true, false, "M\xC3\xBCller.SCH", "/w/M\xC3\xBCller.SCH"},
        TypedNameCase{"LowerCaseUmlautFoldsOnlyAscii", true, false, "m\xC3\xBCller.sch", "/w/M\xC3\xBCller.SCH"},
        TypedNameCase{"EnDashRefused", true, false,
                      "Plan\xE2\x80\x93"
                      "A.SCH",
                      ""},
        TypedNameCase{"EnDashRemovedAgainStillRefused", true, false,
                      "Plan\xE2\x80\x93\x08"
                      "A.SCH",
                      ""},
        TypedNameCase{"IdeographRefused", true, false, "\xE6\x97\xA5.SCH", ""},
        TypedNameCase{"LookAlikeRefused", true, false, "\xCE\xB2.SCH", ""},
        TypedNameCase{"GlyphOfAnEditingKeyRefused", true, false,
                      "Plan\xE2\x99\xA5"
                      "A.SCH",
                      ""},
        TypedNameCase{"OwnGlyphAccepted", true, false, "\xC3\x9F.SCH", "/w/\xC3\x9F.SCH"},
        TypedNameCase{"BytesStayOutsideUtf8", false, false, "M\x81ller.SCH", "/w/M\x81ller.SCH"},
        TypedNameCase{"RedirectedInputKeepsBytes", true, true, "M\x81ller.SCH", "/w/M\x81ller.SCH"},
        TypedNameCase{"RedirectedUtf8NameKeepsBytes", true, true, "M\xC3\xBCller.SCH", "/w/M\xC3\xBCller.SCH"}),
    [](const testing::TestParamInfo<TypedNameCase>& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace tovek
