#include "files/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "failure/run_time_error.h"
#include "files/fake_disk.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

// The number of the RunTimeError that `call` raises, or 0.
int RaisedNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

class RecordFilesTest : public testing::Test {
 protected:
  RecordFilesTest() {
    disk.AddDirectory("/work");
    disk.SetCurrentDirectory("/work");
  }
  FakeDisk disk;
  RecordFiles files{disk};
};

TEST_F(RecordFilesTest, OpensExistingFileUnchangedAndLocksIt) {
  disk.AddFile("/work/A.SCH", "0123456789");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(files.FileLength(1), 10);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "0123456789");
  EXPECT_EQ(disk.CallCount(Op::kLock), 1);
  files.CloseAll();
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  EXPECT_EQ(disk.CallCount(Op::kSync), 0) << "nothing was written, so nothing to make durable";
}

struct OpenRefusal {
  const char* name;
  std::function<void(FakeDisk&)> setup;
  std::string typed;
  int number;
  int expected;
};

// Cases print by name in test output.
void PrintTo(const OpenRefusal& c, std::ostream* os) { *os << c.name; }

class OpenRefusalTable : public RecordFilesTest, public testing::WithParamInterface<OpenRefusal> {};

TEST_P(OpenRefusalTable, RaisesItsNumberAndLeavesNothingOpen) {
  const OpenRefusal& c = GetParam();
  c.setup(disk);
  EXPECT_EQ(RaisedNumber([&] { files.OpenRecordFile(c.typed, c.number); }), c.expected);
  EXPECT_FALSE(files.IsOpen(c.number));
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

void Nothing(FakeDisk&) {}

INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenRefusalTable,
    testing::Values(
        OpenRefusal{"EmptyName", Nothing, "", 1, 52},
        OpenRefusal{"NumberZero", Nothing, "A.SCH", 0, 52},
        OpenRefusal{"NumberAbove255", Nothing, "A.SCH", 256, 52},
        OpenRefusal{"MissingDirectory", Nothing, "NODIR/A.SCH", 1, 76},
        OpenRefusal{"ComponentIsAFile", [](FakeDisk& d) { d.AddFile("/work/F", "x"); }, "F/A.SCH", 1, 76},
        OpenRefusal{"Directory", [](FakeDisk& d) { d.AddDirectory("/work/D"); }, "D", 1, 75},
        OpenRefusal{"NoDescriptorLeft", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.FailCall(Op::kOpen, 1, EMFILE); }, "A.SCH", 1, 67},
        OpenRefusal{"SystemTableFull", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.FailCall(Op::kOpen, 1, ENFILE); }, "A.SCH", 1, 67},
        OpenRefusal{"NoAccessAtAll", [](FakeDisk& d) { d.AddFile("/work/A.SCH", "", false, false); }, "A.SCH", 1, 75},
        OpenRefusal{"OtherOpenError", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.FailCall(Op::kOpen, 1, ELOOP); }, "A.SCH", 1, 75},
        OpenRefusal{"CreateFindsNoRoom", [](FakeDisk& d) { d.FailCall(Op::kCreate, 1, ENOSPC); }, "NEW.SCH", 1, 67},
        OpenRefusal{"CreateRefused", [](FakeDisk& d) { d.FailCall(Op::kCreate, 1, EACCES); }, "NEW.SCH", 1, 75},
        OpenRefusal{"VanishesAgainAfterCreate", [](FakeDisk& d) { d.FailCall(Op::kOpen, 2, ENOENT); }, "NEW.SCH", 1, 53},
        OpenRefusal{"LockedByAnotherEditor", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.LockElsewhere("/work/A.SCH"); }, "A.SCH", 1, 70},
        OpenRefusal{"LockFailsOtherwise", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.FailCall(Op::kLock, 1, EIO); }, "A.SCH", 1, 57},
        OpenRefusal{"StatusFails", [](FakeDisk& d) { d.AddFile("/work/A.SCH", ""); d.FailCall(Op::kStatus, 1, EIO); }, "A.SCH", 1, 57}),
    [](const testing::TestParamInfo<OpenRefusal>& param_info) { return std::string(param_info.param.name); });

TEST_F(RecordFilesTest, SecondOpenOfSameNumberRefused) {
  disk.AddFile("/work/A.SCH", "");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(RaisedNumber([&] { files.OpenRecordFile("A.SCH", 1); }), 55);
  EXPECT_TRUE(files.IsOpen(1));
}

TEST_F(RecordFilesTest, MissingFileIsCreatedEmpty) {
  files.OpenRecordFile("NEW.SCH", 1);
  EXPECT_TRUE(disk.Exists("/work/NEW.SCH"));
  EXPECT_EQ(files.FileLength(1), 0);
}

TEST_F(RecordFilesTest, FileThatAppearsBeforeTheCreateIsNotTouched) {
  disk.FailCall(Op::kOpen, 1, ENOENT);  // gone at the open, back before the create
  disk.AddFile("/work/A.SCH", "keep me");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "keep me");
}

TEST_F(RecordFilesTest, ReadOnlyFileOpensAndRefusesTheFirstWrite) {
  disk.AddFile("/work/A.SCH", "abcdef", /*writable=*/false);
  files.OpenRecordFile("A.SCH", 1);
  std::string text(3, ' ');
  files.ReadAt(1, 2, text);
  EXPECT_EQ(text, "bcd");
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "XYZ"); }), 75);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abcdef");
  EXPECT_TRUE(files.IsOpen(1)) << "a refused write leaves the file open";
}

TEST_F(RecordFilesTest, ReadOnlyFileSystemActsAsWriteProtectedDisk) {
  disk.AddFile("/work/A.SCH", "abcdef");
  disk.FailCall(Op::kOpen, 1, EROFS);
  disk.FailCall(Op::kOpen, 2, EROFS);
  disk.FailCall(Op::kWrite, 1, EBADF);
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "XYZ"); }), 70);
}

TEST_F(RecordFilesTest, PositionBelowOneRefusedBeforeAnythingElse) {
  for (int64_t position : {int64_t{0}, int64_t{-1}, int64_t{INT32_MIN}}) {
    std::string empty;
    EXPECT_EQ(RaisedNumber([&] { files.ReadAt(1, position, empty); }), 63) << "not even open yet";
    EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, position, empty); }), 63);
  }
  std::string text(3, ' ');
  EXPECT_EQ(RaisedNumber([&] { files.ReadAt(1, 1, text); }), 52);
  EXPECT_EQ(RaisedNumber([&] { files.FileLength(1); }), 52);
}

TEST_F(RecordFilesTest, EmptyTextAtValidPositionDoesNothing) {
  disk.AddFile("/work/A.SCH", "abc");
  files.OpenRecordFile("A.SCH", 1);
  const size_t calls = disk.calls().size();
  std::string empty;
  files.ReadAt(1, 5, empty);
  files.WriteAt(1, 5, empty);
  EXPECT_EQ(disk.calls().size(), calls);
}

TEST_F(RecordFilesTest, ShortReadFillsWithNul) {
  disk.AddFile("/work/A.SCH", "abcde");
  files.OpenRecordFile("A.SCH", 1);
  std::string text(4, ' ');
  files.ReadAt(1, 4, text);
  EXPECT_EQ(text, std::string("de\0\0", 4));
  files.ReadAt(1, 6, text);
  EXPECT_EQ(text, std::string(4, '\0'));
  files.ReadAt(1, 2, text);
  EXPECT_EQ(text, "bcde") << "a read that ends exactly at the end fills the whole text";
}

TEST_F(RecordFilesTest, WritingOverExistingBytesKeepsLength) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  files.WriteAt(1, 3, "XY");
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abXYef");
  EXPECT_EQ(files.FileLength(1), 6);
}

struct TransferFault {
  int error;
  int expected;
};

void PrintTo(const TransferFault& c, std::ostream* os) { *os << "errno " << c.error << " gives " << c.expected; }

class TransferFaultTable : public RecordFilesTest, public testing::WithParamInterface<TransferFault> {};

TEST_P(TransferFaultTable, ReadAndWriteRaiseByMeaning) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  disk.FailCall(Op::kRead, 1, GetParam().error);
  disk.FailCall(Op::kWrite, 1, GetParam().error);
  std::string text(2, ' ');
  EXPECT_EQ(RaisedNumber([&] { files.ReadAt(1, 1, text); }), GetParam().expected);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "XY"); }), GetParam().expected);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abcdef");
  EXPECT_TRUE(files.IsOpen(1));
}

INSTANTIATE_TEST_SUITE_P(Errnos, TransferFaultTable,
                         testing::Values(TransferFault{EIO, 57}, TransferFault{ENOSPC, 61},
                                         TransferFault{EDQUOT, 61}, TransferFault{EFBIG, 61},
                                         TransferFault{EROFS, 70}, TransferFault{ENXIO, 68},
                                         TransferFault{ENODEV, 68}, TransferFault{ENOMEDIUM, 71},
                                         TransferFault{EMEDIUMTYPE, 72}, TransferFault{EACCES, 75},
                                         TransferFault{EBADF, 75}));

TEST_F(RecordFilesTest, ShortWriteClosesFileThenReportsDiskFull) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  disk.ShortWrite(1, 1);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "XYZ"); }), 61);
  EXPECT_FALSE(files.IsOpen(1));
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "Xbcdef") << "what was written stays written";
}

TEST_F(RecordFilesTest, ShortWritePutsBackWhatItOverwrote) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  disk.ShortWrite(1, 2);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 2, "XYZ", "bcd"); }), 61);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abcdef") << "no text is left half written";
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

TEST_F(RecordFilesTest, CharacterDeviceHasNoPositions) {
  disk.AddDirectory("/dev");
  disk.AddDevice("/dev/null", FileKind::kCharacterDevice);
  files.OpenRecordFile("/dev/null", 1);
  EXPECT_EQ(files.FileLength(1), 0);
  files.WriteAt(1, 100, "abc");
  EXPECT_EQ(files.FileLength(1), 3) << "a device's length counts the bytes handed to it";
  disk.ShortWrite(1, 2);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "abc"); }), 57);
  files.CloseAll();
  EXPECT_EQ(disk.CallCount(Op::kSync), 0) << "a device is not synced";
}

TEST_F(RecordFilesTest, CharacterDeviceRefusalIsDeviceIoError) {
  disk.AddDirectory("/dev");
  disk.AddDevice("/dev/x", FileKind::kCharacterDevice);
  files.OpenRecordFile("/dev/x", 1);
  disk.FailCall(Op::kRead, 1, EACCES);
  std::string text(2, ' ');
  EXPECT_EQ(RaisedNumber([&] { files.ReadAt(1, 1, text); }), 57);
}

TEST_F(RecordFilesTest, CloseAllSyncsWrittenFileOnce) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  files.WriteAt(1, 1, "X");
  files.CloseAll();
  EXPECT_EQ(disk.CallCount(Op::kSync), 1);
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  files.CloseAll();
  EXPECT_EQ(disk.CallCount(Op::kClose), 1) << "nothing left to close";
}

TEST_F(RecordFilesTest, FailedSyncOrCloseIsReportedAndStillReleases) {
  for (const auto& [op, error, expected] : std::vector<std::tuple<Op, int, int>>{
           {Op::kSync, EIO, 57}, {Op::kSync, ENOSPC, 61}, {Op::kClose, EIO, 57}, {Op::kClose, EDQUOT, 61}}) {
    disk.AddFile("/work/A.SCH", "abcdef");
    files.OpenRecordFile("A.SCH", 1);
    files.WriteAt(1, 1, "X");
    disk.FailCall(op, 1, error);
    EXPECT_EQ(RaisedNumber([&] { files.CloseAll(); }), expected);
    EXPECT_FALSE(files.IsOpen(1));
    EXPECT_EQ(disk.OpenDescriptors(), 0);
  }
}

TEST_F(RecordFilesTest, QuietCloseRaisesNothing) {
  disk.AddFile("/work/A.SCH", "abcdef");
  files.OpenRecordFile("A.SCH", 1);
  files.WriteAt(1, 1, "X");
  disk.FailCall(Op::kSync, 1, EIO);
  EXPECT_EQ(RaisedNumber([&] { files.CloseAllQuietly(); }), 0);
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

}  // namespace
}  // namespace tovek
