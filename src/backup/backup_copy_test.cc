#include "backup/backup_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/unfinished_backup.h"
#include "failure/message_key.h"
#include "test.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

class BackupCopyTest : public testing::Test {
 protected:
  ~BackupCopyTest() override {
    if (source_ >= 0) ::close(source_);
  }

  std::string Path(const std::string& name) const { return folder_.Join(name); }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  std::vector<std::string> Names() const { return folder_.Names(); }
  // The descriptor the edit would hold open.
  int Source(const std::string& name) {
    if (source_ >= 0) ::close(source_);
    source_ = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
    return source_;
  }

  testing_support::TemporaryFolder folder_;
  int source_ = -1;
};

TEST_F(BackupCopyTest, CopiesBytesModeAndTheTimesGiven) {
  // More than one buffer's worth, with every byte value in it.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  Write("F.SCH", bytes);
  ASSERT_EQ(::chmod(Path("F.SCH").c_str(), 0604), 0);
  const BackupTimes times{{1000000000, 5}, {1100000000, 6}};
  const BackupOutcome made = MakeBackup(Source("F.SCH"), Path("F.SCH"), BackupControl::kSimple, ".bak", times);
  EXPECT_EQ(made.error_number, 0) << made.reason;
  EXPECT_EQ(made.path, Path("F.SCH.bak"));
  // Looked at before the read below moves the access time.
  struct stat status {};
  ASSERT_EQ(::stat(Path("F.SCH.bak").c_str(), &status), 0);
  EXPECT_EQ(made.inode, status.st_ino);
  EXPECT_EQ(Read("F.SCH.bak"), bytes);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(status.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 6);
  EXPECT_EQ(status.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"F.SCH", "F.SCH.bak"})) << "nothing left under a temporary name";
}

// The copy is of the descriptor's file, whatever the name names by now.
TEST_F(BackupCopyTest, CopiesTheOpenFileNotTheName) {
  Write("F.SCH", "the file opened");
  const int source = Source("F.SCH");
  ASSERT_EQ(::rename(Path("F.SCH").c_str(), Path("MOVED").c_str()), 0);
  Write("F.SCH", "another file");
  EXPECT_EQ(MakeBackup(source, Path("F.SCH"), BackupControl::kSimple, ".bak", {}).error_number, 0);
  EXPECT_EQ(Read("F.SCH.bak"), "the file opened");
}

TEST_F(BackupCopyTest, TakesTheTimesAsTheyStand) {
  Write("F.SCH", "x");
  const timespec set[2] = {{1200000000, 7}, {1300000000, 8}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("F.SCH").c_str(), set, 0), 0);
  BackupTimes times;
  EXPECT_EQ(TakeTimes(Source("F.SCH"), times), 0);
  EXPECT_EQ(times.access.tv_sec, 1200000000);
  EXPECT_EQ(times.modification.tv_nsec, 8);
  EXPECT_EQ(TakeTimes(-1, times), error::kPathFileAccessError);
}

// Numbered backups count on from the highest there; existing ones are never
// replaced, and "existing" goes numbered only where numbered ones are.
TEST_F(BackupCopyTest, NamesFollowTheControl) {
  struct Case {
    const char* name;
    std::vector<std::string> there;
    BackupControl control;
    std::string made;
  };
  const std::vector<Case> table = {
      {"SimpleReplaces", {"F.SCH.bak"}, BackupControl::kSimple, "F.SCH.bak"},
      {"FirstNumbered", {}, BackupControl::kNumbered, "F.SCH.~1~"},
      {"NextNumbered", {"F.SCH.~1~", "F.SCH.~9~", "F.SCH.~10~", "G.SCH.~40~", "F.SCH.~07~"}, BackupControl::kNumbered,
       "F.SCH.~11~"},
      {"ExistingWithoutNumbered", {"F.SCH.bak"}, BackupControl::kExisting, "F.SCH.bak"},
      {"ExistingWithNumbered", {"F.SCH.~2~"}, BackupControl::kExisting, "F.SCH.~3~"},
  };
  for (const Case& c : table) {
    for (const std::string& name : Names()) fs::remove(Path(name));
    Write("F.SCH", "new");
    for (const std::string& name : c.there) Write(name, "old " + name);
    const BackupOutcome made = MakeBackup(Source("F.SCH"), Path("F.SCH"), c.control, ".bak", {});
    EXPECT_EQ(made.error_number, 0) << c.name;
    EXPECT_EQ(made.path, Path(c.made)) << c.name;
    EXPECT_EQ(Read(c.made), "new") << c.name;
    for (const std::string& name : c.there) {
      if (name != c.made) {
        EXPECT_EQ(Read(name), "old " + name) << c.name;
      }
    }
  }
}

// A temporary left by a killed run is removed by the next backup of the same
// file; one that a run still writes (locked), or of another file, or that
// only looks like one, stays.
TEST_F(BackupCopyTest, LeftoversOfAKilledRunAreRemoved) {
  Write("F.SCH", "new");
  const std::string pattern = UnfinishedBackupPattern(Path("F.SCH"));
  EXPECT_EQ(pattern, Path(".F.SCH.tovek-unfinished-backup-XXXXXX"));
  Write(".F.SCH.tovek-unfinished-backup-a1B2c3", "half a copy");
  Write(".F.SCH.tovek-unfinished-backup-LOCKED", "being written");
  Write(".G.SCH.tovek-unfinished-backup-a1B2c3", "another file's");
  Write(".F.SCH.tovek-unfinished-backup-a1B2c3.keep", "not one");
  ASSERT_EQ(::symlink("F.SCH", Path(".F.SCH.tovek-unfinished-backup-link00").c_str()), 0);
  const int held = ::open(Path(".F.SCH.tovek-unfinished-backup-LOCKED").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(MakeBackup(Source("F.SCH"), Path("F.SCH"), BackupControl::kSimple, ".bak", {}).error_number, 0);
  ::close(held);
  EXPECT_EQ(Names(), (std::vector<std::string>{".F.SCH.tovek-unfinished-backup-LOCKED",
                                               ".F.SCH.tovek-unfinished-backup-a1B2c3.keep",
                                               ".F.SCH.tovek-unfinished-backup-link00",
                                               ".G.SCH.tovek-unfinished-backup-a1B2c3", "F.SCH", "F.SCH.bak"}));
}

// A backup that cannot be made is reported by its number and why, and
// leaves nothing behind; one already there stays as it was.
TEST_F(BackupCopyTest, FailureLeavesNothingBehind) {
  Write("F.SCH", "new");
  fs::create_directory(Path("F.SCH.dir"));
  struct Case {
    const char* name;
    std::string file;
    std::string suffix;
    int number;
    std::string reason;
  };
  const std::vector<Case> table = {
      {"NoSuchDirectory", Path("NONE/F.SCH"), ".bak", error::kPathNotFound, "no such directory"},
      {"FileAsDirectory", Path("F.SCH"), "/x", error::kPathNotFound, "no such directory"},
      {"OntoADirectory", Path("F.SCH"), ".dir", error::kPathFileAccessError, "a directory has that name"},
      {"NameTooLong", Path("F.SCH"), std::string(300, 'n'), error::kBadFileName, "the name is too long"},
  };
  for (const Case& c : table) {
    const BackupOutcome made = MakeBackup(Source("F.SCH"), c.file, BackupControl::kSimple, c.suffix, {});
    EXPECT_EQ(made.error_number, c.number) << c.name;
    EXPECT_EQ(made.reason, c.reason) << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"F.SCH", "F.SCH.dir"})) << c.name;
  }
}

}  // namespace
}  // namespace tovek
