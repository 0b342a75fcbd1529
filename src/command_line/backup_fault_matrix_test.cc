// Every disk call of a command-line run that makes a backup, made to fail in
// turn: the calls are taken from a clean run, so a call the backup makes
// past the disk would be missing from it, and one the table below does not
// name fails the matrix. A backup that cannot be made leaves the file as it
// was and nothing under a temporary name; the line names the number and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line/command_line_run.h"
#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
#include "report/fake_script_output.h"
#include "report/outcome_lines.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

const std::string kFile = "/w/A.SCH";
const std::string kBackup = "/w/A.SCH.~1~";
// Left by a run killed while it made a backup of the same file.
const std::string kLeftover = "/w/.A.SCH.tovek-unfinished-backup-old001";
const std::string kTemporaryPrefix = "/w/.A.SCH.tovek-unfinished-backup-tmp";

std::string Records(const std::string& text) {
  std::string bytes;
  for (int i = 1; i <= 4; ++i) {
    std::string record = text;
    record += std::to_string(i);
    record.resize(210, '.');
    bytes += record;
  }
  return bytes;
}

// The head record keeps "abc"; records 2 to 4 are edited.
const std::string kOriginal = Records("abc ");
std::string Edited() {
  std::string bytes = Records("xyz ");
  bytes.replace(0, 210, kOriginal.substr(0, 210));
  return bytes;
}

const std::map<std::string, std::string> kAttributes = {{"system.posix_acl_access", "an ACL"}, {"user.note", "a note"}};

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> errors;
};

// A numbered backup of A.SCH, group 1001 (so that the copy's group is set),
// mode 0640, an ACL and another attribute, and a leftover beside it.
RunResult RunOnce(FakeDisk& disk, Op op = Op::kOpen, int occurrence = 0, int error = 0) {
  disk.AddDirectory("/w");
  disk.AddFile(kFile, kOriginal);
  FakeDisk::Node& file = disk.NodeAt(kFile);
  file.group = 1001;
  file.mode = 0640;
  file.modification_time = {1100000000, 6};
  file.attributes = kAttributes;
  // Made for the one file by the kernel: never copied, never even read.
  file.attributes["security.evm"] = "a signature";
  disk.AddFile(kLeftover, "half a copy");
  if (occurrence > 0) disk.FailCall(op, occurrence, error);
  FakeScriptOutput output;
  FakeErrorLines errors;
  const int exit_code = RunCommandLine({"--backup=numbered", "abc", "xyz", kFile}, {}, output, errors, disk);
  return RunResult{exit_code, errors.lines()};
}

// Each call of the backup, in the order a clean run makes them.
enum class Step {
  kName,
  kSourceStatus,
  kLeftoverList,
  kLeftoverLook,
  kLeftoverOpen,
  kLeftoverStatus,
  kLeftoverLock,
  kLeftoverLookAgain,
  kLeftoverUnlink,
  kLeftoverClose,
  kCreate,
  kCopyLock,
  kRead,
  kWrite,
  kReadToEnd,
  kOwnerStatus,
  kOwner,
  kMode,
  kListAttributes,
  kGetAcl,
  kSetAcl,
  kGetNote,
  kSetNote,
  kTimes,
  kSync,
  kMadeStatus,
  kRename,
  kClose,
  kDirectoryOpen,
  kDirectorySync,
  kDirectoryClose,
};

const std::vector<std::pair<Op, Step>> kBackupCalls = {
    {Op::kListDirectory, Step::kName},
    {Op::kStatus, Step::kSourceStatus},
    {Op::kListDirectory, Step::kLeftoverList},
    {Op::kLinkStatus, Step::kLeftoverLook},
    {Op::kOpen, Step::kLeftoverOpen},
    {Op::kStatus, Step::kLeftoverStatus},
    {Op::kLock, Step::kLeftoverLock},
    {Op::kLinkStatus, Step::kLeftoverLookAgain},
    {Op::kUnlink, Step::kLeftoverUnlink},
    {Op::kClose, Step::kLeftoverClose},
    {Op::kCreateTemporary, Step::kCreate},
    {Op::kLock, Step::kCopyLock},
    {Op::kRead, Step::kRead},
    {Op::kWrite, Step::kWrite},
    {Op::kRead, Step::kReadToEnd},
    {Op::kStatus, Step::kOwnerStatus},
    {Op::kChangeOwner, Step::kOwner},
    {Op::kChangeMode, Step::kMode},
    {Op::kListAttributes, Step::kListAttributes},
    {Op::kGetAttribute, Step::kGetAcl},
    {Op::kSetAttribute, Step::kSetAcl},
    {Op::kGetAttribute, Step::kGetNote},
    {Op::kSetAttribute, Step::kSetNote},
    {Op::kSetTimes, Step::kTimes},
    {Op::kSync, Step::kSync},
    {Op::kStatus, Step::kMadeStatus},
    {Op::kRename, Step::kRename},
    {Op::kClose, Step::kClose},
    {Op::kOpen, Step::kDirectoryOpen},
    {Op::kSync, Step::kDirectorySync},
    {Op::kClose, Step::kDirectoryClose},
};

// What a failed call of the backup comes to.
struct Expected {
  bool made = true;    // the backup is made and the file edited
  std::string line;    // else the line on standard error
  bool named = false;  // a failed backup that has its name all the same
  bool leftover_stays = false;
};

const char* MessageOf(int number) {
  switch (number) {
    case 57: return "Device I/O error";
    case 75: return "Path/File access error";
  }
  return "?";
}

Expected Fails(int number, const std::string& reason, bool named = false) {
  return Expected{false,
                  "tovek: " + kFile + ": " + MessageOf(number) + " (error " + std::to_string(number) +
                      ") while making the backup " + kBackup + ": " + reason + "; the file is unchanged",
                  named, false};
}

// Written out errno by errno, as the operator reads it: EIO is a device
// error wherever it comes; EACCES says what a new file in the directory lacks,
// except on the file's own status and the directory's sync.
Expected ExpectedFor(Step step, int e) {
  const bool io = e == EIO;
  const int transfer = io ? 57 : 75;
  const std::string plain = io ? "input/output error" : "no permission";
  const std::string in_directory = io ? "input/output error" : "no permission to make a file in the directory";
  switch (step) {
    // The highest number cannot be learnt: the rename finds a taken one.
    case Step::kName: return {};
    case Step::kSourceStatus: return Fails(transfer, plain);
    // A leftover that cannot be looked at, opened or removed stays; the
    // backup is made all the same.
    case Step::kLeftoverList:
    case Step::kLeftoverLook:
    case Step::kLeftoverOpen:
    case Step::kLeftoverStatus:
    case Step::kLeftoverLock:
    case Step::kLeftoverLookAgain:
    case Step::kLeftoverUnlink: return Expected{true, {}, false, true};
    case Step::kLeftoverClose: return {};
    case Step::kCreate: return Fails(75, in_directory);
    // Nothing else can hold the lock of a file just made.
    case Step::kCopyLock: return {};
    case Step::kRead:
    case Step::kWrite:
    case Step::kReadToEnd:
    case Step::kMode:
    case Step::kListAttributes:
    case Step::kTimes:
    case Step::kSync:
    case Step::kMadeStatus: return Fails(transfer, in_directory);
    // After the rename: the synced copy keeps the name it has just taken.
    case Step::kClose: return Fails(transfer, in_directory, /*named=*/true);
    // The owner is set without looking first, or the group alone.
    case Step::kOwnerStatus:
    case Step::kOwner: return {};
    case Step::kGetAcl:
    case Step::kSetAcl: return Fails(transfer, "its ACL could not be copied");
    // An attribute this user may not set is left out; any other failure stops the copy.
    case Step::kGetNote:
    case Step::kSetNote: return io ? Fails(57, in_directory) : Expected{};
    case Step::kRename: return Fails(75, in_directory);
    case Step::kDirectoryOpen:
    case Step::kDirectorySync: return Fails(transfer, plain, /*named=*/true);
    case Step::kDirectoryClose: return {};
  }
  return {};
}

struct Call {
  Op op;
  int occurrence;            // 1-based among the calls of the same op
  std::optional<Step> step;  // a call of the backup
  int index;                 // 1-based in the run
};

std::vector<Call> CallsOfCleanRun() {
  FakeDisk disk;
  RunOnce(disk);
  std::vector<Call> calls;
  std::map<Op, int> seen;
  const std::vector<Op>& ops = disk.calls();
  // The backup starts at the first listing of the directory.
  const auto first = std::find(ops.begin(), ops.end(), Op::kListDirectory);
  const size_t start = static_cast<size_t>(first - ops.begin());
  for (size_t i = 0; i < ops.size(); ++i) {
    Call call{ops[i], ++seen[ops[i]], std::nullopt, static_cast<int>(i + 1)};
    if (i >= start && i - start < kBackupCalls.size()) {
      if (kBackupCalls[i - start].first != ops[i]) ADD_FAILURE() << "call " << i + 1 << " is not the backup's next";
      call.step = kBackupCalls[i - start].second;
    }
    calls.push_back(call);
  }
  return calls;
}

struct FaultCase {
  Call call;
  int error;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << "call " << c.call.index << " (op " << static_cast<int>(c.call.op) << " #" << c.call.occurrence
      << ") fails with " << strerrorname_np(c.error);
}

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  for (const Call& call : CallsOfCleanRun()) {
    for (const int e : {EIO, EACCES}) cases.push_back({call, e});
  }
  return cases;
}

std::vector<std::string> Temporaries(const FakeDisk& disk, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (name.starts_with(kTemporaryPrefix.substr(3)) && disk.Exists("/w/" + name)) found.push_back(name);
  }
  return found;
}

class BackupRunFault : public testing::TestWithParam<FaultCase> {};

TEST_F(BackupRunFault, CleanRunCallsEveryBackupStepThroughTheDisk) {
  const std::vector<Call> calls = CallsOfCleanRun();
  const auto backup = std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.step.has_value(); });
  EXPECT_EQ(static_cast<size_t>(backup), kBackupCalls.size());
  FakeDisk disk;
  const RunResult run = RunOnce(disk);
  EXPECT_EQ(run.exit_code, exit_code::kEdited);
  EXPECT_EQ(disk.Bytes(kFile), Edited());
  ASSERT_TRUE(disk.Exists(kBackup));
  EXPECT_EQ(disk.Bytes(kBackup), kOriginal);
  const FakeDisk::Node& copy = disk.NodeAt(kBackup);
  EXPECT_EQ(copy.group, 1001u);
  EXPECT_EQ(copy.mode, 0640u);
  EXPECT_EQ(copy.modification_time.tv_sec, 1100000000);
  EXPECT_EQ(copy.attributes, kAttributes);
  EXPECT_FALSE(disk.Exists(kLeftover));
}

TEST_P(BackupRunFault, LeavesTheFileWholeAndNoTemporary) {
  const FaultCase& c = GetParam();
  FakeDisk disk;
  const RunResult run = RunOnce(disk, c.call.op, c.call.occurrence, c.error);
  EXPECT_EQ(disk.OpenDescriptors(), 0) << "every ending closes every file";
  const std::optional<std::vector<std::string>> names = disk.ListDirectory("/w");
  ASSERT_TRUE(names);
  EXPECT_EQ(Temporaries(disk, *names), std::vector<std::string>{}) << "nothing left under a temporary name";
  const std::string& after = disk.Bytes(kFile);
  EXPECT_TRUE(after == kOriginal || after == Edited()) << "the file is whole, as it was or edited";
  if (!c.call.step) {
    // Before the backup: the file is refused or fails as without one; after
    // it: the backup is made.
    if (after == kOriginal) {
      EXPECT_NE(run.exit_code, exit_code::kEdited);
    }
    return;
  }
  const Expected expected = ExpectedFor(*c.call.step, c.error);
  if (expected.made) {
    EXPECT_EQ(run.exit_code, exit_code::kEdited);
    EXPECT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(after, Edited());
    ASSERT_TRUE(disk.Exists(kBackup));
    EXPECT_EQ(disk.Bytes(kBackup), kOriginal);
    EXPECT_EQ(disk.Exists(kLeftover), expected.leftover_stays);
    return;
  }
  EXPECT_EQ(run.exit_code, exit_code::kNothingChanged);
  ASSERT_FALSE(run.errors.empty());
  EXPECT_EQ(run.errors[0], expected.line);
  EXPECT_EQ(after, kOriginal) << "a backup that fails stops the edit before its first write";
  EXPECT_EQ(disk.Exists(kBackup), expected.named);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, BackupRunFault, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FaultCase>& param_info) {
                           return "Call" + std::to_string(param_info.param.call.index) + "_" +
                                  strerrorname_np(param_info.param.error);
                         });

}  // namespace
}  // namespace tovek
