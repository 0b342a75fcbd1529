#include "search/main_procedure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

#include "console/fake_standard_streams.h"
#include "console/redirected_console.h"
#include "failure/run_ending.h"
#include "files/fake_disk.h"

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

struct Fault {
  const char* name;
  Op op;
  int occurrence;
  int error;
  std::string report;  // what follows "Are you sure? "
  int records_rewritten;
};

// Cases print by name in test output.
void PrintTo(const Fault& c, std::ostream* os) { *os << c.name; }

class FaultMatrix : public MainProcedureTest, public testing::WithParamInterface<Fault> {};

std::string Report(const std::string& text, const std::string& address) {
  return "\r\n\r\n" + text + " in module TOVEK    at address " + address + "\r\n";
}

TEST_P(FaultMatrix, ReportsAndKeepsWholeRecords) {
  const Fault& f = GetParam();
  disk.AddFile("/w/F.SCH", kOriginal);
  disk.FailCall(f.op, f.occurrence, f.error);
  const Outcome outcome = Run(kInput);
  EXPECT_EQ(Tail(outcome.output), f.report);
  EXPECT_EQ(outcome.exit_code, f.report.find(" in module ") == std::string::npos ? 0 : 255);
  std::vector<std::string> expected = {"head abc", "one abc", "two abc", "three abc"};
  for (int i = 1; i <= f.records_rewritten; ++i) expected[static_cast<size_t>(i)].replace(expected[static_cast<size_t>(i)].find("abc"), 3, "XYZ");
  EXPECT_EQ(disk.Bytes("/w/F.SCH"), Records(expected));
  EXPECT_EQ(disk.OpenDescriptors(), 0) << "every ending closes the file";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FaultMatrix,
    testing::Values(
        Fault{"OpenRefused", Op::kOpen, 2, EMFILE, Report("Too many files", "0001:00C8"), 0},
        Fault{"OpenIoError", Op::kOpen, 2, EIO, Report("Path/File access error", "0001:00C8"), 0},
        Fault{"LockHeld", Op::kLock, 1, EWOULDBLOCK, Report("Permission denied", "0001:00C8"), 0},
        Fault{"LengthRefused", Op::kStatus, 3, EIO, Report("Bad record number", "0001:00DE"), 0},
        Fault{"FirstReadFails", Op::kRead, 1, EIO, Report("Device I/O error", "0001:00DE"), 0},
        Fault{"SecondWriteFails", Op::kWrite, 2, ENOSPC, Report("Disk full", "0001:00DE"), 1},
        Fault{"LastReadFails", Op::kRead, 3, EMEDIUMTYPE, Report("Disk-media error", "0001:00DE"), 2},
        Fault{"LastWriteFails", Op::kWrite, 3, ENXIO, Report("Device unavailable", "0001:00DE"), 2},
        Fault{"WriteOnReadOnlyFs", Op::kWrite, 1, EROFS, Report("Permission denied", "0001:00DE"), 0},
        Fault{"SyncFails", Op::kSync, 1, EIO, Report("Device I/O error", "0001:00F1"), 3},
        Fault{"CloseFails", Op::kClose, 2, EDQUOT, Report("Disk full", "0001:00F1"), 3}),
    [](const testing::TestParamInfo<Fault>& param_info) { return std::string(param_info.param.name); });

// A drive with nothing in it means no file; no descriptor left says nothing
// of the file, and must not be told as "not found".
TEST_F(MainProcedureTest, ProbeRefusalEndsByItsMeaning) {
  const std::vector<std::tuple<int, std::string, int>> table = {
      {ENOMEDIUM, "** File not found!\r\n", 0},
      {EMFILE, "\r\nToo many files in module TOVEK    at address 0001:0047\r\n", 255}};
  for (const auto& [error, tail, exit_code] : table) {
    disk.AddFile("/w/F.SCH", kOriginal);
    disk.FailCall(Op::kOpen, 1, error);
    const Outcome outcome = Run(kInput);
    EXPECT_EQ(outcome.output.substr(outcome.output.find(": F.SCH\r\n") + 9), tail);
    EXPECT_EQ(outcome.exit_code, exit_code);
    EXPECT_EQ(disk.Bytes("/w/F.SCH"), kOriginal);
  }
}

TEST_F(MainProcedureTest, ShortWriteClosesFileBeforeTheReport) {
  disk.AddFile("/w/F.SCH", kOriginal);
  disk.ShortWrite(2, 5);
  const Outcome outcome = Run(kInput);
  EXPECT_EQ(Tail(outcome.output), Report("Disk full", "0001:00DE"));
  EXPECT_EQ(disk.Bytes("/w/F.SCH"), Records({"head abc", "one XYZ", "two abc", "three abc"}))
      << "the half-written record is put back; earlier ones stay rewritten and the length holds";
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  EXPECT_EQ(disk.CallCount(Op::kSync), 1) << "what was written is made durable before the close";
}

TEST_F(MainProcedureTest, VanishedFileIsCreatedEmptyByTheOpen) {
  disk.AddFile("/w/F.SCH", kOriginal);
  FakeStandardStreams streams(kInput);
  RecordFiles files(disk);
  // The probe sees the file; it is gone before the open.
  class VanishingConsole : public RedirectedConsole {
   public:
    VanishingConsole(StandardStreams& s, FakeDisk& d) : RedirectedConsole(s), disk_(d) {}
    std::optional<std::string> WaitKey() override {
      disk_.Remove("/w/F.SCH");
      return RedirectedConsole::WaitKey();
    }

   private:
    FakeDisk& disk_;
  } vanishing(streams, disk);
  const int exit_code = RunToEnd(vanishing, files, site::kEndProgram, [&] { RunMainProcedure(vanishing, files, disk); });
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(Tail(streams.output()), "\r\nDone.\r\n 0 strings were replaced.\r\n");
  EXPECT_EQ(disk.Bytes("/w/F.SCH"), "");
}

}  // namespace
}  // namespace tovek
