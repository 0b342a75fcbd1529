// Every file call of a run, made to fail with every errno the program gives a
// meaning to, one at a time: the report and exit code the operator gets, and
// what is left of the file. The calls are taken from a clean run, so every
// call the program makes is in the matrix, and one whose meaning the matrix
// does not know yet fails it.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "console/redirected_console.h"
#include "failure/fake_error_lines.h"
#include "files/fake_disk.h"
#include "dialogue/run_ending.h"
#include "dialogue/main_procedure.h"
#include "search/record_walk.h"
#include "terminal/fake_standard_streams.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

const std::string kInput = "F.SCH\rabc\rXYZ\rY";
const std::string kPath = "/w/F.SCH";

// Two full blocks of the walk and a short third one.
constexpr size_t kRecordLength = 210;
constexpr int kPerBlock = static_cast<int>(kWalkBlockBytes / kRecordLength);
constexpr int kWalked = 2 * kPerBlock + 7;  // records 2 to the last

// Each record holds "abc" once and its own number, so a record moved to
// another place would show.
std::string Records(int rewritten) {
  std::string file;
  for (int i = 1; i <= kWalked + 1; ++i) {
    // Appended, not prepended: g++ 12 at -O3 warns falsely (-Wrestrict)
    // about a literal put before a string.
    std::string record(1, 'r');
    record += std::to_string(i);
    record += i >= 2 && i <= rewritten + 1 ? " XYZ" : " abc";
    record.resize(kRecordLength, '.');
    file += record;
  }
  return file;
}

const std::string kOriginal = Records(0);

// The original file with records 2 .. rewritten + 1 edited.
std::string RewrittenUpTo(int rewritten) { return Records(rewritten); }

// The records of the blocks before the given one (1-based).
int BeforeBlock(int block) { return std::min(kWalked, (block - 1) * kPerBlock); }

// The schedule file is there for the probe, and gone (or not) by the open.
enum class Scenario { kFileStays, kFileVanishes };

// A console whose confirmation, the moment between the probe and the open,
// tells the disk who calls from then on, and may take the file away.
class VanishingConsole : public RedirectedConsole {
 public:
  VanishingConsole(StandardStreams& streams, FakeDisk& disk, bool vanish)
      : RedirectedConsole(streams), disk_(disk), vanish_(vanish) {}
  std::optional<std::string> WaitKey() override {
    if (vanish_) disk_.Remove(kPath);
    disk_.SetCaller(FakeDisk::Caller::kRecordFile);
    return RedirectedConsole::WaitKey();
  }

 private:
  FakeDisk& disk_;
  bool vanish_;
};

struct Outcome {
  std::string output;
  int exit_code = -1;
  std::vector<std::string> error_lines;  // what went to standard error
};

// One run of the whole procedure on a fresh fake disk; `prepare` injects the
// fault once the file is in place.
Outcome RunOnce(FakeDisk& disk, Scenario scenario, const std::function<void(FakeDisk&)>& prepare) {
  disk.AddDirectory("/w");
  disk.SetCurrentDirectory("/w");
  disk.AddFile(kPath, kOriginal);
  prepare(disk);
  disk.SetCaller(FakeDisk::Caller::kProbe);
  FakeStandardStreams streams(kInput);
  VanishingConsole console(streams, disk, scenario == Scenario::kFileVanishes);
  FakeErrorLines errors;
  RecordFiles files(disk, errors);
  const int exit_code = RunToEnd(
      console, files, site::kEndProgram, [&] { RunMainProcedure(console, files, disk); }, errors);
  return Outcome{streams.output(), exit_code, errors.lines()};
}

// What a call is for in the run, which decides what its failure means.
enum class Role {
  kProbe,
  kNameLookup,
  kOpenDirectory,
  kOpen,
  kCreate,
  kCreatedClose,
  kReopen,
  kLock,
  kRecordLock,
  kOpenStatus,
  kLength,
  kLengthBeforeWrite,
  kRead,
  kWrite,
  kSync,
  kFinalClose
};

struct Call {
  Op op;
  int occurrence;  // 1-based among the calls of the same op
  Role role;
  int block;  // for reads and writes: the 1-based index among them, one per block
};

// A call's role, from its caller and what the disk saw it do.
Role RoleOf(const FakeDisk::LoggedCall& call) {
  using Caller = FakeDisk::Caller;
  using Purpose = FakeDisk::Purpose;
  // The name is looked for as typed, then among the directory's entries, by both sides.
  if (call.op == Op::kPathStatus || call.op == Op::kListDirectory) return Role::kNameLookup;
  if (call.caller == Caller::kProbe) return Role::kProbe;
  if (call.caller != Caller::kRecordFile) ADD_FAILURE() << "a call from neither side";
  switch (call.op) {
    case Op::kCurrentDirectory: return Role::kOpenDirectory;
    case Op::kOpen: return call.purpose == Purpose::kReopen ? Role::kReopen : Role::kOpen;
    case Op::kCreate: return Role::kCreate;
    case Op::kClose: return call.purpose == Purpose::kCreatedClose ? Role::kCreatedClose : Role::kFinalClose;
    case Op::kStatus: return call.purpose == Purpose::kFirstStatus ? Role::kOpenStatus : Role::kLength;
    case Op::kLock: return Role::kLock;
    case Op::kRecordLock: return Role::kRecordLock;
    case Op::kRead: return Role::kRead;
    case Op::kWrite: return Role::kWrite;
    case Op::kSync: return Role::kSync;
    default: ADD_FAILURE() << "a call the matrix does not know: " << static_cast<int>(call.op);
  }
  return Role::kProbe;
}

// The calls of a clean run in their order, each with its role as the disk
// logged it.
std::vector<Call> CallsOfCleanRun(Scenario scenario) {
  FakeDisk disk;
  RunOnce(disk, scenario, [](FakeDisk&) {});
  std::vector<Call> calls;
  std::map<Op, int> seen;
  int lengths = 0;
  for (const FakeDisk::LoggedCall& logged : disk.log()) {
    const int n = ++seen[logged.op];
    Call call{logged.op, n, RoleOf(logged), n};
    // After the length that places the records, one is asked before each
    // block's write.
    if (call.role == Role::kLength && ++lengths > 1) call = Call{logged.op, n, Role::kLengthBeforeWrite, lengths - 1};
    calls.push_back(call);
  }
  return calls;
}

// Every errno the program gives a meaning of its own, and two it does not.
const std::vector<int> kErrnos = {EACCES,       EPERM,       EROFS,  ENOENT, ENOTDIR, EISDIR, EMFILE, ENFILE,
                                  ENAMETOOLONG, ENOSPC,      EDQUOT, EFBIG,  EIO,     ENXIO,  ENODEV, ENOMEDIUM,
                                  EMEDIUMTYPE,  EWOULDBLOCK, EEXIST, EBADF,  EINVAL,  ENOMEM, ENOLCK, EOPNOTSUPP};

// What the operator is told after "Are you sure? " and how much of the file
// was rewritten.
struct Expected {
  std::string tail;
  int exit_code;
  int rewritten;
  bool file_exists = true;
  // Where the tail starts: after the question, or after the name's echo
  // when the run ends at the probe.
  std::string after = "Are you sure? ";
};

std::string Report(const std::string& message, const std::string& address) {
  return "\r\n\r\n" + message + " in module TOVEK    at address " + address + "\r\n";
}

const char* kProbeAt = "0001:0047";
const char* kOpenAt = "0001:00C8";
const char* kWalkAt = "0001:00DE";
const char* kCloseAt = "0001:00F1";

// What each errno is reported as, by the call it refused, written out errno
// by errno as the operator reads it. nullptr where that refusal does not end
// the run: an open steps down to less access, a lock the file system does
// not have is done without, a probe's refusal means "** File not found!".
struct Meaning {
  int error;
  const char* transfer;  // a read, write, sync, close or status
  const char* open;      // an open refused for good
  const char* create;
  const char* lock;
  const char* probe;
};

// The texts the table is made of, as the operator reads them.
constexpr const char *kAccess = "Path/File access error", *kDenied = "Permission denied", *kFull = "Disk full",
                     *kTooMany = "Too many files", *kNoPath = "Path not found", *kBadName = "Bad file name",
                     *kDeviceIo = "Device I/O error", *kUnavailable = "Device unavailable",
                     *kNotReady = "Disk not ready", *kMedia = "Disk-media error", *kNotFound = "File not found",
                     *kNoMemory = "Out of memory";

const Meaning kMeanings[] = {
    // errno       transfer      open      create    lock          probe
    {EACCES, kAccess, nullptr, kAccess, kDenied, nullptr},
    {EPERM, kAccess, nullptr, kAccess, kAccess, nullptr},
    {EROFS, kDenied, nullptr, kAccess, kDenied, nullptr},
    {ENOENT, kAccess, kNoPath, kNoPath, kAccess, nullptr},
    {ENOTDIR, kAccess, kNoPath, kNoPath, kAccess, nullptr},
    {EISDIR, kAccess, kAccess, kAccess, kAccess, nullptr},
    {EMFILE, kAccess, kTooMany, kTooMany, kAccess, kTooMany},
    {ENFILE, kAccess, kTooMany, kTooMany, kAccess, kTooMany},
    {ENAMETOOLONG, kAccess, kBadName, kBadName, kAccess, nullptr},
    {ENOSPC, kFull, kAccess, kTooMany, kFull, nullptr},
    {EDQUOT, kFull, kAccess, kTooMany, kFull, nullptr},
    {EFBIG, kFull, kAccess, kAccess, kFull, nullptr},
    {EIO, kDeviceIo, kAccess, kAccess, kDeviceIo, kDeviceIo},
    {ENXIO, kUnavailable, kAccess, kAccess, kUnavailable, nullptr},
    {ENODEV, kUnavailable, kAccess, kAccess, kUnavailable, nullptr},
    {ENOMEDIUM, kNotReady, kAccess, kAccess, kNotReady, nullptr},
    {EMEDIUMTYPE, kMedia, kAccess, kAccess, kMedia, nullptr},
    {EWOULDBLOCK, kAccess, kAccess, kAccess, kDenied, nullptr},
    // Made meanwhile by another program: opened again, and not there after all.
    {EEXIST, kAccess, kAccess, kNotFound, kAccess, nullptr},
    {EBADF, kAccess, kAccess, kAccess, kAccess, nullptr},
    {EINVAL, kAccess, kAccess, kAccess, nullptr, nullptr},
    {ENOMEM, kAccess, kAccess, kAccess, kAccess, kNoMemory},
    {ENOLCK, kAccess, kAccess, kAccess, nullptr, nullptr},
    {EOPNOTSUPP, kAccess, kAccess, kAccess, nullptr, nullptr},
};

const Meaning& MeaningOf(int e) {
  for (const Meaning& meaning : kMeanings) {
    if (meaning.error == e) return meaning;
  }
  ADD_FAILURE() << "no meaning written down for " << strerrorname_np(e);
  return kMeanings[0];
}

const char* TransferMessage(int e) { return MeaningOf(e).transfer; }
const char* OpenMessage(int e) { return MeaningOf(e).open; }
bool StepsDown(int e) { return MeaningOf(e).open == nullptr; }

// The probe's open refused with this errno: "** File not found!", or a
// report when the refusal says nothing of whether the file is there.
Expected AtTheProbe(int e) {
  const char* message = MeaningOf(e).probe;
  if (message == nullptr) return Expected{"** File not found!\r\n", 0, 0, true, ": F.SCH\r\n"};
  return Expected{"\r\n" + std::string(message) + " in module TOVEK    at address " + kProbeAt + "\r\n", 255, 0, true,
                  ": F.SCH\r\n"};
}

Expected Done(int count, int rewritten) {
  return Expected{"\r\nDone.\r\n " + std::to_string(count) + " strings were replaced.\r\n", 0, rewritten};
}

Expected Failed(const std::string& message, const char* address, int rewritten) {
  return Expected{Report(message, address), 255, rewritten};
}

// The calls that come to the same in both runs: preparing the name, and the
// steps between the open and the walk.
std::optional<Expected> ExpectedInEitherRun(Role role, int block, int e) {
  switch (role) {
    // No working directory to prepare the name in.
    case Role::kOpenDirectory: return Failed("Device unavailable", kOpenAt, 0);
    // One lock the file system does not have leaves the other to keep the
    // file; the run goes on (see the scenarios).
    case Role::kLock:
    case Role::kRecordLock:
      if (MeaningOf(e).lock == nullptr) return std::nullopt;
      return Failed(MeaningOf(e).lock, kOpenAt, 0);
    case Role::kOpenStatus: return Failed(TransferMessage(e), kOpenAt, 0);
    case Role::kLength: return Failed("Bad record number", kWalkAt, 0);
    case Role::kLengthBeforeWrite: return Failed("Bad record number", kWalkAt, BeforeBlock(block));
    default: return std::nullopt;
  }
}

// The run where the file stays in place.
Expected ExpectedWhenFileStays(const Call& call, int e) {
  if (const std::optional<Expected> either = ExpectedInEitherRun(call.role, call.block, e)) return *either;
  switch (call.role) {
    // The probe only needs the open to succeed: its status and close count for nothing.
    case Role::kProbe:
      if (call.op == Op::kOpen) return AtTheProbe(e);
      return Done(kWalked, kWalked);
    // A look-up that fails leaves the name as typed, which names the file all the same.
    case Role::kNameLookup: return Done(kWalked, kWalked);
    case Role::kLock:
    case Role::kRecordLock: return Done(kWalked, kWalked);
    case Role::kOpen:
      // Opened write-only one step down, so the first read is refused.
      if (StepsDown(e)) return Failed("Path/File access error", kWalkAt, 0);
      // Missing at the open, there again at the create: opened as it is.
      if (e == ENOENT) return Done(kWalked, kWalked);
      return Failed(OpenMessage(e), kOpenAt, 0);
    case Role::kRead:
    case Role::kWrite: return Failed(TransferMessage(e), kWalkAt, BeforeBlock(call.block));
    case Role::kSync:
    case Role::kFinalClose: return Failed(TransferMessage(e), kCloseAt, kWalked);
    default: break;
  }
  ADD_FAILURE() << "no expectation for role " << static_cast<int>(call.role);
  return {};
}

// The run where the file is gone by the open: it is created empty, so there
// is nothing to read, write or sync.
Expected ExpectedWhenFileVanishes(const Call& call, int e) {
  Expected expected = [&]() -> Expected {
    if (const std::optional<Expected> either = ExpectedInEitherRun(call.role, call.block, e)) return *either;
    switch (call.role) {
      case Role::kProbe: return call.op == Op::kOpen ? AtTheProbe(e) : Done(0, 0);
      case Role::kNameLookup: return Done(0, 0);
      case Role::kLock:
      case Role::kRecordLock: return Done(0, 0);
      case Role::kOpen:
        if (StepsDown(e) || e == ENOENT) return Done(0, 0);
        return Failed(OpenMessage(e), kOpenAt, 0);
      case Role::kCreate: return Failed(MeaningOf(e).create, kOpenAt, 0);
      // The new file's first handle is closed at once; nothing was written through it.
      case Role::kCreatedClose: return Done(0, 0);
      case Role::kReopen:
        if (StepsDown(e)) return Done(0, 0);
        if (e == ENOENT) return Failed("File not found", kOpenAt, 0);
        return Failed(OpenMessage(e), kOpenAt, 0);
      case Role::kFinalClose: return Failed(TransferMessage(e), kCloseAt, 0);
      default: break;
    }
    ADD_FAILURE() << "no expectation for role " << static_cast<int>(call.role);
    return {};
  }();
  // Refused before the create, or by it: no new file is left behind.
  const bool refused_first = (call.role == Role::kOpen || call.role == Role::kOpenDirectory) && expected.exit_code != 0;
  expected.file_exists = call.role != Role::kCreate && !refused_first;
  return expected;
}

struct FaultCase {
  Scenario scenario;
  Call call;
  int error;
};

std::string OpName(Op op) {
  switch (op) {
    case Op::kOpen: return "Open";
    case Op::kCreate: return "Create";
    case Op::kClose: return "Close";
    case Op::kStatus: return "Status";
    case Op::kRead: return "Read";
    case Op::kWrite: return "Write";
    case Op::kLock: return "Lock";
    case Op::kRecordLock: return "RecordLock";
    case Op::kSync: return "Sync";
    case Op::kCurrentDirectory: return "CurrentDirectory";
    case Op::kPathStatus: return "PathStatus";
    case Op::kListDirectory: return "ListDirectory";
    default: return "Other";
  }
}

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
  const FaultCase& c = info.param;
  std::string name = (c.scenario == Scenario::kFileStays ? "Stays_" : "Vanishes_") + OpName(c.call.op) +
                     std::to_string(c.call.occurrence) + "_" + strerrorname_np(c.error);
  return name;
}

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << (c.scenario == Scenario::kFileStays ? "file stays, " : "file vanishes, ") << OpName(c.call.op) << " #"
      << c.call.occurrence << " fails with " << strerrorname_np(c.error);
}

std::vector<FaultCase> AllCases() {
  std::vector<FaultCase> cases;
  for (const Scenario scenario : {Scenario::kFileStays, Scenario::kFileVanishes}) {
    for (const Call& call : CallsOfCleanRun(scenario)) {
      for (const int e : kErrnos) cases.push_back(FaultCase{scenario, call, e});
    }
  }
  return cases;
}

class EveryFileCall : public testing::TestWithParam<FaultCase> {};

TEST_P(EveryFileCall, ReportsByMeaningAndKeepsWholeRecords) {
  const FaultCase& c = GetParam();
  FakeDisk disk;
  const Outcome outcome =
      RunOnce(disk, c.scenario, [&](FakeDisk& d) { d.FailCall(c.call.op, c.call.occurrence, c.error); });
  const Expected expected = c.scenario == Scenario::kFileStays ? ExpectedWhenFileStays(c.call, c.error)
                                                               : ExpectedWhenFileVanishes(c.call, c.error);

  const size_t start = outcome.output.rfind(expected.after);
  ASSERT_NE(start, std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.substr(start + expected.after.size()), expected.tail);
  EXPECT_EQ(outcome.exit_code, expected.exit_code);
  EXPECT_TRUE(outcome.error_lines.empty()) << "one fault leaves nothing to add: " << outcome.error_lines[0];
  EXPECT_EQ(disk.OpenDescriptors(), 0) << "every ending closes the file";
  const bool ended_at_probe = c.call.role == Role::kProbe && c.call.op == Op::kOpen;
  if (ended_at_probe) {
    EXPECT_EQ(outcome.output.find("Search for"), std::string::npos) << "nothing asked after the probe";
    EXPECT_EQ(disk.Bytes(kPath), kOriginal) << "the file is never opened for writing";
    return;
  }
  ASSERT_EQ(disk.Exists(kPath), expected.file_exists);
  if (!expected.file_exists) return;
  if (c.scenario == Scenario::kFileVanishes) {
    EXPECT_EQ(disk.Bytes(kPath), "") << "a file made by the open stays, empty";
    return;
  }
  EXPECT_EQ(disk.Bytes(kPath), RewrittenUpTo(expected.rewritten))
      << "exactly the records before the failing call are rewritten, and the length holds";
  if (expected.rewritten > 0) {
    EXPECT_GE(disk.CallCount(Op::kSync), 1) << "written records are made durable";
  }
}

INSTANTIATE_TEST_SUITE_P(OneAtATime, EveryFileCall, testing::ValuesIn(AllCases()), CaseName);

// The disk takes only part of a block: the records it took whole stay
// rewritten, the one it cut is put back as it was, so no record is ever left
// half edited, and the report is "Disk full".
struct ShortWriteCase {
  const char* name;
  int write;     // which block's write comes up short
  size_t taken;  // how many of its bytes the disk took
};

void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.name; }

class ShortWrites : public testing::TestWithParam<ShortWriteCase> {};

TEST_P(ShortWrites, LeaveNoRecordHalfEdited) {
  const ShortWriteCase& c = GetParam();
  FakeDisk disk;
  const Outcome outcome = RunOnce(disk, Scenario::kFileStays, [&](FakeDisk& d) { d.ShortWrite(c.write, c.taken); });
  EXPECT_EQ(outcome.output.substr(outcome.output.rfind("Are you sure? ") + 14), Report("Disk full", kWalkAt));
  EXPECT_EQ(outcome.exit_code, 255);
  EXPECT_EQ(disk.Bytes(kPath), RewrittenUpTo(BeforeBlock(c.write) + static_cast<int>(c.taken / kRecordLength)));
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  EXPECT_EQ(disk.CallCount(Op::kSync), 1) << "what was written is made durable before the close";
}

constexpr size_t kBlock = kPerBlock * kRecordLength;

INSTANTIATE_TEST_SUITE_P(Walk, ShortWrites,
                         testing::Values(ShortWriteCase{"FirstBlockNothingTaken", 1, 0},
                                         ShortWriteCase{"InsideTheFirstRecordOfABlock", 2, 5},
                                         ShortWriteCase{"OneByteShortOfTheFirstRecord", 1, kRecordLength - 1},
                                         ShortWriteCase{"ExactlyOnARecordBoundary", 2, 4 * kRecordLength},
                                         ShortWriteCase{"InsideTheLastRecordOfABlock", 1, kBlock - 100},
                                         ShortWriteCase{"OneByteShortOfTheBlock", 2, kBlock - 1},
                                         ShortWriteCase{"InsideTheLastRecordOfTheFile", 3, 7 * kRecordLength - 3}),
                         [](const testing::TestParamInfo<ShortWriteCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The file system gives only part of a block from inside the file: the
// rest is read, and the run is as if nothing happened. A read that gives
// nothing there is a failure; that block is not written back.
struct ShortReadCase {
  int read;      // which block's read comes up short: the first, a middle, the last
  size_t given;  // how many of its bytes it gives
};

void PrintTo(const ShortReadCase& c, std::ostream* os) { *os << "read #" << c.read << " gives " << c.given; }

class ShortReads : public testing::TestWithParam<ShortReadCase> {};

TEST_P(ShortReads, AreReadOnOrReported) {
  const ShortReadCase& c = GetParam();
  FakeDisk disk;
  const Outcome outcome = RunOnce(disk, Scenario::kFileStays, [&](FakeDisk& d) { d.ShortRead(c.read, c.given); });
  const Expected expected =
      c.given == 0 ? Failed("Device I/O error", kWalkAt, BeforeBlock(c.read)) : Done(kWalked, kWalked);
  EXPECT_EQ(outcome.output.substr(outcome.output.rfind("Are you sure? ") + 14), expected.tail);
  EXPECT_EQ(outcome.exit_code, expected.exit_code);
  EXPECT_EQ(disk.Bytes(kPath), RewrittenUpTo(expected.rewritten)) << "never a record with 00h bytes";
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

// Nothing, one byte, part of the first record, exactly whole records, and
// all but the last byte of each block.
std::vector<ShortReadCase> EveryShortRead() {
  std::vector<ShortReadCase> cases;
  for (const int read : {1, 2, 3}) {
    const size_t block = static_cast<size_t>(std::min(kPerBlock, kWalked - BeforeBlock(read))) * kRecordLength;
    for (const size_t given : {size_t{0}, size_t{1}, size_t{105}, 3 * kRecordLength, block - 1}) {
      cases.push_back({read, given});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Walk, ShortReads, testing::ValuesIn(EveryShortRead()));

// After a short write the record it cut is put back; when the put-back too
// is refused, the report is followed by a line on standard error that names
// the record to check. A put-back that is itself short is continued.
TEST(PutBack, ThatCannotBeDoneNamesTheRecord) {
  struct Case {
    const char* name;
    std::function<void(FakeDisk&)> faults;  // the first block's write takes record 2 and 4 bytes of record 3
    std::vector<std::string> lines;
    std::string record_3;
  };
  const std::string original_3 = kOriginal.substr(2 * kRecordLength, kRecordLength);
  const std::string half_3 = std::string(original_3).replace(3, 1, "X");  // "r3 abc" as "r3 Xbc"
  const std::vector<Case> table = {
      {"Refused",
       [](FakeDisk& d) {
         d.ShortWrite(1, kRecordLength + 4);
         for (int i = 2; i <= 4; ++i) d.FailCall(Op::kWrite, i, ENOSPC);
       },
       {"tovek: record 3 may be half edited; compare it with your backup."},
       half_3},
      {"ItselfShort",
       [](FakeDisk& d) {
         d.ShortWrite(1, kRecordLength + 4);
         d.ShortWrite(2, 2);
       },
       {},
       original_3},
  };
  for (const Case& c : table) {
    FakeDisk disk;
    const Outcome outcome = RunOnce(disk, Scenario::kFileStays, c.faults);
    EXPECT_EQ(outcome.output.substr(outcome.output.rfind("Are you sure? ") + 14), Report("Disk full", kWalkAt))
        << c.name;
    EXPECT_EQ(outcome.exit_code, 255) << c.name;
    EXPECT_EQ(outcome.error_lines, c.lines) << c.name;
    const std::string& after = disk.Bytes(kPath);
    EXPECT_EQ(after.substr(0, 2 * kRecordLength), RewrittenUpTo(1).substr(0, 2 * kRecordLength)) << c.name;
    EXPECT_EQ(after.substr(2 * kRecordLength, kRecordLength), c.record_3) << c.name;
    EXPECT_EQ(after.substr(3 * kRecordLength), kOriginal.substr(3 * kRecordLength)) << c.name;
    EXPECT_EQ(disk.OpenDescriptors(), 0) << c.name;
  }
}

// A file system with no locks at all: the file is edited all the same, and
// standard error says it was not locked.
TEST(NoLocks, EditAndSaySo) {
  FakeDisk disk;
  const Outcome outcome = RunOnce(disk, Scenario::kFileStays, [](FakeDisk& d) {
    d.FailCall(Op::kLock, 1, EOPNOTSUPP);
    d.FailCall(Op::kRecordLock, 1, ENOLCK);
  });
  EXPECT_EQ(outcome.output.substr(outcome.output.rfind("Are you sure? ") + 14), Done(kWalked, kWalked).tail);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(
      outcome.error_lines,
      std::vector<std::string>{"tovek: no lock can be taken on this file system; the file is edited without one."});
  EXPECT_EQ(disk.Bytes(kPath), RewrittenUpTo(kWalked));
}

}  // namespace
}  // namespace tovek
