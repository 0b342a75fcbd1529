/*
 * Runs RecordFiles against an in-memory disk and a recorder of operator lines, so refusals, short
 * transfers and failed closes can be staged call by call. A test seeds the fake disk, arms faults
 * by operation and call number, drives the open, read, write or close, and then checks the error
 * number raised, the bytes left on the disk and the descriptors still open. Faults must be armed
 * before the call they are meant to hit. Tables cover the open refusals and the errno mapping;
 * loops that need clean call counts build a new disk for each case.
 */
#include "files/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "failure/fake_error_lines.h"
#include "failure/run_time_error.h"
#include "files/fake_disk.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

// The number of the RunTimeError that `call` raises, or 0.
int RaisedNumber(const std::function<void()>& call) {
  // Only a RunTimeError is turned into a number. Another exception type passes through and fails
  // the test, so it cannot be mistaken for 0, "nothing raised".
  try {
    call();
  } catch (const RunTimeError& e) {
    return e.number();
  }
  return 0;
}

// The disk and the error recorder are declared before `files`, which keeps references to both:
// members are built in this order and destroyed in reverse. With /work as current directory, a
// typed "A.SCH" is the file "/work/A.SCH".
class RecordFilesTest : public testing::Test {
 protected:
  RecordFilesTest() {
    disk.AddDirectory("/work");
    disk.SetCurrentDirectory("/work");
  }
  FakeDisk disk;
  FakeErrorLines errors;
  RecordFiles files{disk, errors};
};

TEST_F(RecordFilesTest, OpensExistingFileUnchangedAndLocksIt) {
  disk.AddFile("/work/A.SCH", "0123456789");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(files.FileLength(1), 10);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "0123456789");
  EXPECT_EQ(disk.CallCount(Op::kLock), 1);
  EXPECT_EQ(disk.CallCount(Op::kRecordLock), 1);
  EXPECT_TRUE(errors.lines().empty());
  files.CloseAll();
  EXPECT_EQ(disk.OpenDescriptors(), 0);
  // CloseEntry syncs only an entry whose `written` flag is set, and WriteAt is what sets it.
  EXPECT_EQ(disk.CallCount(Op::kSync), 0) << "nothing was written, so nothing to make durable";
}

// One refused open: `setup` prepares the disk, then `typed` is opened under `number` and must
// raise `expected`. `name` becomes part of the test's name, so it must be unique in the table and
// hold only characters GoogleTest accepts there.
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

// The entry joins the table as the last step of OpenPrepared, so a refusal at an earlier step
// leaves IsOpen false. The descriptor count checks the other half: refusals after the open
// succeeded (locks, status, a directory) must close the descriptor themselves, as no entry exists
// for CloseAll to find.
TEST_P(OpenRefusalTable, RaisesItsNumberAndLeavesNothingOpen) {
  const OpenRefusal& c = GetParam();
  c.setup(disk);
  EXPECT_EQ(RaisedNumber([&] { files.OpenRecordFile(c.typed, c.number); }), c.expected);
  EXPECT_FALSE(files.IsOpen(c.number));
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

void Nothing(FakeDisk&) {}

// The cases follow the order of the open. An empty name and 256 stop in OpenRecordFile, while 0
// passes there and stops in OpenPrepared. In VanishesAgainAfterCreate the first open finds no
// file, the create succeeds and the second open is told ENOENT; as a create is tried once, this
// ends in 53 and does not loop.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenRefusalTable,
    testing::Values(
        OpenRefusal{"EmptyName", Nothing, "", 1, 52}, OpenRefusal{"NumberZero", Nothing, "A.SCH", 0, 52},
        OpenRefusal{"NumberAbove255", Nothing, "A.SCH", 256, 52},
        OpenRefusal{"MissingDirectory", Nothing, "NODIR/A.SCH", 1, 76},
        OpenRefusal{"ComponentIsAFile", [](FakeDisk& d) { d.AddFile("/work/F", "x"); }, "F/A.SCH", 1, 76},
        OpenRefusal{"Directory", [](FakeDisk& d) { d.AddDirectory("/work/D"); }, "D", 1, 75},
        OpenRefusal{"NoDescriptorLeft",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // Only the first open fails. Had the code stepped down to less access, the
                      // second open would have succeeded, so getting 67 also shows that this errno
                      // ends the open at once.
                      d.FailCall(Op::kOpen, 1, EMFILE);
                    },
                    "A.SCH", 1, 67},
        OpenRefusal{"SystemTableFull",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      d.FailCall(Op::kOpen, 1, ENFILE);
                    },
                    "A.SCH", 1, 67},
        OpenRefusal{"NoAccessAtAll", [](FakeDisk& d) { d.AddFile("/work/A.SCH", "", false, false); }, "A.SCH", 1, 75},
        OpenRefusal{"OtherOpenError",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      d.FailCall(Op::kOpen, 1, ELOOP);
                    },
                    "A.SCH", 1, 75},
        OpenRefusal{"CreateFindsNoRoom", [](FakeDisk& d) { d.FailCall(Op::kCreate, 1, ENOSPC); }, "NEW.SCH", 1, 67},
        OpenRefusal{"CreateRefused", [](FakeDisk& d) { d.FailCall(Op::kCreate, 1, EACCES); }, "NEW.SCH", 1, 75},
        OpenRefusal{"VanishesAgainAfterCreate", [](FakeDisk& d) { d.FailCall(Op::kOpen, 2, ENOENT); }, "NEW.SCH", 1,
                    53},
        OpenRefusal{"LockedByAnotherEditor",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // The file opens, then the whole-file lock is refused; RefuseUnlessLocked
                      // closes the descriptor before raising 70.
                      d.LockElsewhere("/work/A.SCH");
                    },
                    "A.SCH", 1, 70},
        OpenRefusal{"LockFailsOtherwise",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      d.FailCall(Op::kLock, 1, EIO);
                    },
                    "A.SCH", 1, 57},
        OpenRefusal{"RecordLockedByAnotherProgram",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // Here the whole-file lock is had and the second lock is refused, so the
                      // close has to happen on this later path too.
                      d.RecordLockElsewhere("/work/A.SCH");
                    },
                    "A.SCH", 1, 70},
        OpenRefusal{"RecordLockRefusedAsAccess",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // POSIX lets fcntl report a lock held elsewhere as EACCES or as EAGAIN, so
                      // EACCES from this call means "locked" (70), not the 75 it gives for a
                      // refused transfer.
                      d.FailCall(Op::kRecordLock, 1, EACCES);
                    },
                    "A.SCH", 1, 70},
        OpenRefusal{"RecordLockFailsOtherwise",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      d.FailCall(Op::kRecordLock, 1, EIO);
                    },
                    "A.SCH", 1, 57},
        OpenRefusal{"RecordLockHeldWhereFlockIsMissing",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // A file system without flock is no reason to refuse, but it must not skip
                      // the second check either: the record lock is still asked for, and its
                      // holder keeps the file closed to us.
                      d.FailCall(Op::kLock, 1, EOPNOTSUPP);
                      d.RecordLockElsewhere("/work/A.SCH");
                    },
                    "A.SCH", 1, 70},
        OpenRefusal{"StatusFails",
                    [](FakeDisk& d) {
                      d.AddFile("/work/A.SCH", "");
                      // The status call comes after both locks, so this is a failure with the file
                      // already open and locked.
                      d.FailCall(Op::kStatus, 1, EIO);
                    },
                    "A.SCH", 1, 57}),
    [](const testing::TestParamInfo<OpenRefusal>& param_info) { return std::string(param_info.param.name); });

// A file system may lack one kind of lock, or both, and say so in several
// ways. One kind is enough to edit quietly; with none the edit goes on and
// the operator is told once.
TEST_F(RecordFilesTest, MissingLocksAreToldOnlyWhenBothAreMissing) {
  struct Case {
    int flock_error;  // 0: the lock is had
    int record_error;
    bool told;
  };
  for (const Case& c : {Case{EOPNOTSUPP, 0, false}, Case{0, ENOLCK, false}, Case{EINVAL, 0, false},
                        Case{EOPNOTSUPP, ENOLCK, true}, Case{ENOLCK, EINVAL, true}, Case{ENOSYS, EOPNOTSUPP, true}}) {
    // A new disk for each case, so that call 1 is this case's own lock call and the read count
    // starts from zero.
    FakeDisk fresh;
    FakeErrorLines heard;
    RecordFiles opened(fresh, heard);
    fresh.AddFile("/A.SCH", "abcdef");
    if (c.flock_error) fresh.FailCall(Op::kLock, 1, c.flock_error);
    if (c.record_error) fresh.FailCall(Op::kRecordLock, 1, c.record_error);
    opened.OpenRecordFile("/A.SCH", 1);
    EXPECT_TRUE(opened.IsOpen(1));
    EXPECT_EQ(fresh.CallCount(Op::kRead), 0) << "locked, or told, before anything is read";
    if (c.told) {
      // ASSERT rather than EXPECT: with no line recorded, the index below would read past the end.
      ASSERT_EQ(heard.lines().size(), 1u) << c.flock_error << " " << c.record_error;
      EXPECT_EQ(heard.lines()[0], kEditedWithoutLockLine);
    } else {
      EXPECT_TRUE(heard.lines().empty()) << c.flock_error << " " << c.record_error;
    }
    // Editing must work the same with or without locks, so each case also writes and closes.
    opened.WriteAt(1, 1, "X");
    opened.CloseAll();
    EXPECT_EQ(fresh.Bytes("/A.SCH"), "Xbcdef");
  }
}

// The number is checked before the disk is asked to open anything, so the entry already in the
// table is left as it was.
TEST_F(RecordFilesTest, SecondOpenOfSameNumberRefused) {
  disk.AddFile("/work/A.SCH", "");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(RaisedNumber([&] { files.OpenRecordFile("A.SCH", 1); }), 55);
  EXPECT_TRUE(files.IsOpen(1));
}

// The first open finds nothing, Create makes the file and its descriptor is closed, and a second
// open with the same access gives the one that is kept.
TEST_F(RecordFilesTest, MissingFileIsCreatedEmpty) {
  files.OpenRecordFile("NEW.SCH", 1);
  EXPECT_TRUE(disk.Exists("/work/NEW.SCH"));
  EXPECT_EQ(files.FileLength(1), 0);
}

// The armed ENOENT sends OpenWithFallback on to Create although the file is there. The create must
// neither empty it nor end the open, and the second open then takes the file as it stands.
TEST_F(RecordFilesTest, FileThatAppearsBeforeTheCreateIsNotTouched) {
  disk.FailCall(Op::kOpen, 1, ENOENT);  // gone at the open, back before the create
  disk.AddFile("/work/A.SCH", "keep me");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "keep me");
}

// Read-write and write-only are refused in turn, and the read-only open succeeds. The refusal
// therefore shows only at the first write, as 75, because `write_protected` stays false for a
// plain permission refusal.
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
  // Two refusals are needed to step from read-write through write-only to the read-only open.
  // EROFS also sets `write_protected`, which turns the EBADF below into 70; without that flag the
  // same errno gives 75.
  disk.FailCall(Op::kOpen, 1, EROFS);
  disk.FailCall(Op::kOpen, 2, EROFS);
  disk.FailCall(Op::kWrite, 1, EBADF);
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "XYZ"); }), 70);
}

// The order of checks is fixed: position first (63), then the file number (52), then the empty
// text. An empty text at position 0 therefore still raises, even with nothing open.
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

// Position 5 lies past the three bytes of the file, which is allowed. WriteAt returns before it
// marks the entry written, so an empty write causes no sync at the close either.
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
  // Offset 3 plus the 2 bytes got reaches 5, the known length, so the rest counts as past the end
  // and is filled with 00h.
  files.ReadAt(1, 4, text);
  EXPECT_EQ(text, std::string("de\0\0", 4));
  // Starting exactly at the end brings 0 bytes, yet 5 is not below the known length of 5, so this
  // is no failure.
  files.ReadAt(1, 6, text);
  EXPECT_EQ(text, std::string(4, '\0'));
  files.ReadAt(1, 2, text);
  EXPECT_EQ(text, "bcde") << "a read that ends exactly at the end fills the whole text";
}

// A file system may give fewer bytes than asked from inside the file; the
// read goes on until the text is whole. Only a read that brings nothing
// before the file's end is a failure, never 00h bytes in the record.
TEST_F(RecordFilesTest, ShortReadsInsideTheFileAreContinued) {
  struct Case {
    std::vector<size_t> moves;  // what the successive reads give, at most
    int raised;
  };
  for (const Case& c :
       {Case{{1}, 0}, Case{{3}, 0}, Case{{5}, 0}, Case{{1, 1, 1, 1, 1}, 0}, Case{{2, 0}, 57}, Case{{0}, 57}}) {
    FakeDisk fresh;
    RecordFiles opened(fresh);
    fresh.AddFile("/A.SCH", "abcdefghij");
    opened.OpenRecordFile("/A.SCH", 1);
    // Reads are numbered from 1. Those beyond the listed moves are not limited, so {1} means one
    // byte first and then the rest.
    for (size_t i = 0; i < c.moves.size(); ++i) fresh.ShortRead(static_cast<int>(i) + 1, c.moves[i]);
    std::string text(6, ' ');
    EXPECT_EQ(RaisedNumber([&] { opened.ReadAt(1, 3, text); }), c.raised) << c.moves.size();
    if (c.raised == 0) {
      EXPECT_EQ(text, "cdefgh");
    }
    EXPECT_TRUE(opened.IsOpen(1));
  }
}

TEST_F(RecordFilesTest, FileThatShrankUnderTheReadIsDeviceIoError) {
  disk.AddFile("/work/A.SCH", "abcdefghij");
  files.OpenRecordFile("A.SCH", 1);
  EXPECT_EQ(files.FileLength(1), 10);
  // The entry still holds the known length of 10. Calling FileLength after this would lower it to
  // 5, and the read below would then pass as one beyond the end, filled with 00h.
  disk.AddFile("/work/A.SCH", "abcde");
  std::string text(4, ' ');
  // Offset 3 plus 2 bytes gives 5, below min(3 + 4, 10) = 7. The next read ends at 5 exactly, so
  // it is whole in spite of the stale length.
  EXPECT_EQ(RaisedNumber([&] { files.ReadAt(1, 4, text); }), 57) << "bytes 6 to 7 were there at the start";
  files.ReadAt(1, 2, text);
  EXPECT_EQ(text, "bcde");
}

// The known-length check is skipped for a device, so getting nothing is not an error: the text is
// simply filled with 00h.
TEST_F(RecordFilesTest, DeviceGetsOneReadAndTheRestIsNul) {
  disk.AddDirectory("/dev");
  disk.AddDevice("/dev/x", FileKind::kCharacterDevice);
  files.OpenRecordFile("/dev/x", 1);
  std::string text(4, ' ');
  files.ReadAt(1, 1, text);
  EXPECT_EQ(text, std::string(4, '\0'));
  EXPECT_EQ(disk.CallCount(Op::kRead), 1) << "a device that gives nothing now is not asked again";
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

// Reads and writes map their errno through different functions, which must agree while the entry
// is not write-protected. A negative result raises before the entry is marked as having bytes on
// the disk, and the file stays open for another try.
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

// ENOMEDIUM and EMEDIUMTYPE are Linux errnos, not POSIX ones, so this table builds only where the
// system headers define them.
INSTANTIATE_TEST_SUITE_P(Errnos, TransferFaultTable,
                         testing::Values(TransferFault{EIO, 57}, TransferFault{ENOSPC, 61}, TransferFault{EDQUOT, 61},
                                         TransferFault{EFBIG, 61}, TransferFault{EROFS, 70}, TransferFault{ENXIO, 68},
                                         TransferFault{ENODEV, 68}, TransferFault{ENOMEDIUM, 71},
                                         TransferFault{EMEDIUMTYPE, 72}, TransferFault{EACCES, 75},
                                         TransferFault{EBADF, 75}));

// Without `replaced` there is nothing to put back, so the one byte taken stays. With a record
// length of 0 the whole text counts as one record, and no record number can be named in the error.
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
  // The disk takes "XY" at offsets 1 and 2. No whole record was written, so the first two bytes of
  // `replaced`, "bc", go back to offset 1.
  disk.ShortWrite(1, 2);
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 2, "XYZ", "bcd"); }), 61);
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abcdef") << "no text is left half written";
  EXPECT_EQ(disk.OpenDescriptors(), 0);
}

// The put-back itself may come up short or fail: it is continued and tried
// again; only when it cannot be done does the error name a half-edited record.
TEST_F(RecordFilesTest, PutBackIsContinuedAndRetried) {
  struct Case {
    const char* name;
    std::function<void(FakeDisk&)> put_back_faults;  // of writes 2 on: write 1 is the short one
    std::string left;
    bool half_written;
  };
  const std::vector<Case> table = {
      {"ShortPutBack", [](FakeDisk& d) { d.ShortWrite(2, 1); }, "abcdef", false},
      {"PutBackFailsOnce", [](FakeDisk& d) { d.FailCall(Op::kWrite, 2, EIO); }, "abcdef", false},
      {"PutBackMovesNothingTwice",
       [](FakeDisk& d) {
         d.ShortWrite(2, 0);
         // Two writes in a row that move nothing are still below kPutBackTries, so the third try,
         // write 4, restores the bytes.
         d.ShortWrite(3, 0);
       },
       "abcdef", false},
      {"PutBackShortThenFailing",
       [](FakeDisk& d) {
         d.ShortWrite(2, 1);
         // Write 2 restored one byte, which sets the idle count back to 0. Three further failures,
         // writes 3 to 5, are therefore needed before PutBack gives up, leaving "b" restored and
         // "YZ" in place.
         for (int i = 3; i <= 5; ++i) d.FailCall(Op::kWrite, i, ENOSPC);
       },
       "abYZef", true},
      {"PutBackAlwaysFails",
       [](FakeDisk& d) {
         for (int i = 2; i <= 4; ++i) d.FailCall(Op::kWrite, i, EIO);
       },
       "aXYZef", true},
  };
  for (const Case& c : table) {
    FakeDisk fresh;
    RecordFiles opened(fresh);
    fresh.AddFile("/A.SCH", "abcdef");
    opened.OpenRecordFile("/A.SCH", 1);
    // Three of the four bytes land, giving "aXYZef", and "bcd" is what has to go back.
    fresh.ShortWrite(1, 3);
    c.put_back_faults(fresh);
    // Caught here and not through RaisedNumber, because the test also needs the half-edited record
    // that the error carries.
    try {
      opened.WriteAt(1, 2, "XYZW", "bcde", 4);
      ADD_FAILURE() << c.name << ": a short write raised nothing";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), 61) << c.name;
      // Only the presence of a record number is checked: offset 1 is not on a boundary of 4-byte
      // records, so the number itself would mean little.
      EXPECT_EQ(e.half_edited_record.has_value(), c.half_written) << c.name;
    }
    EXPECT_EQ(fresh.Bytes("/A.SCH"), c.left) << c.name;
    EXPECT_EQ(fresh.OpenDescriptors(), 0) << c.name;
  }
}

// A text of whole records cut by the disk: the records it took whole stay
// written, the part of the one it cut is put back, the rest is untouched.
TEST_F(RecordFilesTest, ShortWriteOfRecordsPutsBackOnlyTheCutOne) {
  struct Case {
    size_t taken;
    std::string after;
  };
  for (const Case& c : {Case{0, "..abcdefghi.."}, Case{2, "..abcdefghi.."}, Case{3, "..XYZdefghi.."},
                        Case{7, "..XYZUVWghi.."}, Case{8, "..XYZUVWghi.."}}) {
    FakeDisk fresh;
    fresh.AddFile("/A.SCH", "..abcdefghi..");
    RecordFiles fresh_files(fresh);
    fresh_files.OpenRecordFile("/A.SCH", 1);
    fresh.ShortWrite(1, c.taken);
    EXPECT_EQ(RaisedNumber([&] { fresh_files.WriteAt(1, 3, "XYZUVWRST", "abcdefghi", 3); }), 61) << c.taken;
    EXPECT_EQ(fresh.Bytes("/A.SCH"), c.after) << c.taken << " bytes taken";
    EXPECT_EQ(fresh.OpenDescriptors(), 0) << c.taken;
  }
}

// When the cut record cannot be put back, the error names it by its number
// in the file.
TEST_F(RecordFilesTest, FailedPutBackNamesTheCutRecord) {
  disk.AddFile("/work/A.SCH", "abcdefghijkl");
  files.OpenRecordFile("A.SCH", 1);
  disk.ShortWrite(1, 7);
  // Three failures in a row, as many as kPutBackTries allows, so not one byte of the cut record is
  // restored.
  for (int i = 2; i <= 4; ++i) disk.FailCall(Op::kWrite, i, EIO);
  try {
    files.WriteAt(1, 4, "XYZUVWRST", "defghijkl", 3);
    ADD_FAILURE() << "a short write raised nothing";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), 61);
    EXPECT_EQ(e.half_edited_record, 4);
  }
  EXPECT_EQ(disk.Bytes("/work/A.SCH"), "abcXYZUVWRkl") << "records 2 and 3 whole, record 4 as the disk left it";
}

TEST_F(RecordFilesTest, CharacterDeviceHasNoPositions) {
  disk.AddDirectory("/dev");
  disk.AddDevice("/dev/null", FileKind::kCharacterDevice);
  files.OpenRecordFile("/dev/null", 1);
  EXPECT_EQ(files.FileLength(1), 0);
  // Position 100 is accepted but not used: a device is written with offset -1, and its length
  // grows by the size of the text.
  files.WriteAt(1, 100, "abc");
  EXPECT_EQ(files.FileLength(1), 3) << "a device's length counts the bytes handed to it";
  // The call number counts from the moment of arming: one write has already been made, and 1 still
  // means the next.
  disk.ShortWrite(1, 2);
  // A short write gives 57 on a device, where a disk file gives 61, and nothing is put back
  // because a device has no position to return to.
  EXPECT_EQ(RaisedNumber([&] { files.WriteAt(1, 1, "abc"); }), 57);
  // The short write has already closed and released the device, so the table is empty here; the
  // sync count below covers that earlier close.
  files.CloseAll();
  EXPECT_EQ(disk.CallCount(Op::kSync), 0) << "a device is not synced";
}

// For a device FailTransfer ignores what the errno means: EACCES would be 75 on a disk file and is
// 57 here.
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
  // Entries leave the table as they are closed, so a second CloseAll has nothing to do and is
  // harmless.
  files.CloseAll();
  EXPECT_EQ(disk.CallCount(Op::kClose), 1) << "nothing left to close";
}

// CloseAll removes the entry before closing it, so the number is free again even when it raises.
// CloseEntry goes on to close after a failed sync, which is why no descriptor is left. The loop
// relies on both, since it opens number 1 again on the same disk each time.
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

// CloseAllQuietly drops the errno that CloseEntry returns, so the failed sync goes unreported
// while the descriptor is still closed.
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
