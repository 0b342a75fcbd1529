/*
 * Checks the file probe's three outcomes against an in-memory disk: -1 for a file that can be
 * read, 0 for one that is not to be had, and a raised numbered error when the failure tells
 * nothing of the file. GoogleTest builds a new fixture for each test, so call counts, added files
 * and armed failures do not carry over from one test to the next. Failures of the open or the
 * close are armed on the disk just before the probe that is to meet them.
 */
#include "dialogue/file_exists_probe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "failure/run_time_error.h"
#include "files/fake_disk.h"

namespace tovek {
namespace {

using Op = FakeDisk::Op;

class ProbeTest : public testing::Test {
 protected:
  ProbeTest() {
    disk.AddDirectory("/work");
    disk.AddDirectory("/work/SUB");
    disk.AddFile("/work/A.SCH", "abc");
    disk.AddFile("/work/RO.SCH", "abc", /*writable=*/false);
    disk.AddFile("/work/NOREAD.SCH", "abc", true, /*readable=*/false);
    disk.AddDevice("/work/FIFO", FileKind::kFifo);
    disk.SetCurrentDirectory("/work");
  }
  FakeDisk disk;
};

TEST_F(ProbeTest, AnswersByWhetherTheFileCanBeRead) {
  // The last two names need their explicit lengths, since a plain literal would end at the NUL.
  // The first holds 5 + 1 + 4 = 10 bytes and is answered as A.SCH; the second is 6 bytes long, so
  // it passes the probe's check for an empty name and must still give 0.
  const std::vector<std::pair<std::string, int>> table = {{"A.SCH", -1},
                                                          {"/work/A.SCH", -1},
                                                          {"RO.SCH", -1},
                                                          {"FIFO", -1},
                                                          {"MISSING.SCH", 0},
                                                          {"SUB", 0},
                                                          {"NOREAD.SCH", 0},
                                                          {"NODIR/A.SCH", 0},
                                                          {std::string("A.SCH\0junk", 10), -1},
                                                          {std::string("\0A.SCH", 6), 0}};
  for (const auto& [name, expected] : table) {
    EXPECT_EQ(FileExistsProbe(name, disk), expected) << name;
  }
  EXPECT_EQ(disk.OpenDescriptors(), 0) << "every probe closes what it opened";
}

TEST_F(ProbeTest, EmptyNameNeverReachesTheOpen) {
  EXPECT_EQ(FileExistsProbe("", disk), 0);
  EXPECT_EQ(disk.CallCount(Op::kOpen), 0);
}

TEST_F(ProbeTest, OpensReadOnlyAndNeverCreates) {
  EXPECT_EQ(FileExistsProbe("NEW.SCH", disk), 0);
  EXPECT_FALSE(disk.Exists("/work/NEW.SCH"));
  EXPECT_EQ(disk.CallCount(Op::kCreate), 0);
}

TEST_F(ProbeTest, LongNamesAreNotCut) {
  const std::string name(100, 'N');
  // Only the 79-character name exists at first, so a probe that cut the 100 characters to 79 would
  // answer -1 here.
  disk.AddFile("/work/" + name.substr(0, 79), "x");
  EXPECT_EQ(FileExistsProbe(name, disk), 0) << "a cut name would probe another file than the one opened";
  disk.AddFile("/work/" + name, "x");
  EXPECT_EQ(FileExistsProbe(name, disk), -1) << "the whole name is probed";
}

TEST_F(ProbeTest, RefusalsThatCanMeanNoFileSayDoesNotExist) {
  for (int error : {ENOMEDIUM, ENXIO, EACCES, EPERM, ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG}) {
    // Armed anew on each pass; A.SCH is readable, so without the failure the answer would be -1.
    disk.FailCall(Op::kOpen, 1, error);
    EXPECT_EQ(FileExistsProbe("A.SCH", disk), 0) << strerrorname_np(error);
  }
}

// No descriptor or memory left, or a device error, tells nothing of the
// file: the run must not say it is missing.
TEST_F(ProbeTest, RefusalsThatSayNothingOfTheFileAreRaised) {
  const std::vector<std::pair<int, int>> table = {{EMFILE, 67}, {ENFILE, 67}, {ENOMEM, 7}, {EIO, 57}};
  for (const auto& [error, expected] : table) {
    disk.FailCall(Op::kOpen, 1, error);
    try {
      FileExistsProbe("A.SCH", disk);
      // Reached only when the probe returns instead of throwing.
      ADD_FAILURE() << strerrorname_np(error) << " was taken for an answer";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), expected) << strerrorname_np(error);
    }
    EXPECT_EQ(disk.OpenDescriptors(), 0);
  }
}

TEST_F(ProbeTest, CloseFailureStillMeansExists) {
  // The answer rests on the status read before the close, whose result the probe ignores.
  disk.FailCall(Op::kClose, 1, EIO);
  EXPECT_EQ(FileExistsProbe("A.SCH", disk), -1);
}

}  // namespace
}  // namespace tovek
