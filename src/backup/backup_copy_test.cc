#include "backup/backup_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backup/unfinished_backup.h"
#include "failure/message_key.h"
#include "files/fake_disk.h"
#include "files/fake_failing_disk.h"
#include "files/real_disk.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

class BackupCopyTest : public testing::Test {
 protected:
  BackupCopyTest() {
    char pattern[] = "/tmp/tovek-backup-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~BackupCopyTest() override {
    if (source_ >= 0) ::close(source_);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The descriptor the edit would hold open.
  int Source(const std::string& name) {
    if (source_ >= 0) ::close(source_);
    source_ = ::open(Path(name).c_str(), O_RDONLY | O_CLOEXEC);
    return source_;
  }

  RealDisk disk_;
  std::string dir_;
  int source_ = -1;
};

TEST_F(BackupCopyTest, CopiesBytesModeAndTheTimesGiven) {
  // More than one buffer's worth, with every byte value in it.
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  Write("F.SCH", bytes);
  ASSERT_EQ(::chmod(Path("F.SCH").c_str(), 0604), 0);
  const BackupTimes times{{1000000000, 5}, {1100000000, 6}};
  const BackupOutcome made = MakeBackup(disk_, Source("F.SCH"), Path("F.SCH"), BackupControl::kSimple, ".bak", times);
  EXPECT_EQ(made.failure.number, 0) << made.failure.reason;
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
  EXPECT_EQ(MakeBackup(disk_, source, Path("F.SCH"), BackupControl::kSimple, ".bak", {}).failure.number, 0);
  EXPECT_EQ(Read("F.SCH.bak"), "the file opened");
}

TEST_F(BackupCopyTest, TakesTheTimesAsTheyStand) {
  Write("F.SCH", "x");
  const timespec set[2] = {{1200000000, 7}, {1300000000, 8}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("F.SCH").c_str(), set, 0), 0);
  BackupTimes times;
  EXPECT_FALSE(TakeTimes(disk_, Source("F.SCH"), Path("F.SCH"), times).failed());
  EXPECT_EQ(times.access.tv_sec, 1200000000);
  EXPECT_EQ(times.modification.tv_nsec, 8);
  const Failure refused = TakeTimes(disk_, -1, Path("F.SCH"), times);
  EXPECT_EQ(refused.number, error::kPathFileAccessError);
  EXPECT_EQ(refused.error, EBADF);
  EXPECT_EQ(refused.path, Path("F.SCH"));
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
      {"NextNumbered",
       {"F.SCH.~1~", "F.SCH.~9~", "F.SCH.~10~", "G.SCH.~40~", "F.SCH.~07~"},
       BackupControl::kNumbered,
       "F.SCH.~11~"},
      {"ExistingWithoutNumbered", {"F.SCH.bak"}, BackupControl::kExisting, "F.SCH.bak"},
      {"ExistingWithNumbered", {"F.SCH.~2~"}, BackupControl::kExisting, "F.SCH.~3~"},
  };
  for (const Case& c : table) {
    for (const std::string& name : Names()) fs::remove(Path(name));
    Write("F.SCH", "new");
    for (const std::string& name : c.there) Write(name, "old " + name);
    const BackupOutcome made = MakeBackup(disk_, Source("F.SCH"), Path("F.SCH"), c.control, ".bak", {});
    EXPECT_EQ(made.failure.number, 0) << c.name;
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
  EXPECT_EQ(MakeBackup(disk_, Source("F.SCH"), Path("F.SCH"), BackupControl::kSimple, ".bak", {}).failure.number, 0);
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
    const BackupOutcome made = MakeBackup(disk_, Source("F.SCH"), c.file, BackupControl::kSimple, c.suffix, {});
    EXPECT_EQ(made.failure.number, c.number) << c.name;
    EXPECT_EQ(made.failure.reason, c.reason) << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"F.SCH", "F.SCH.dir"})) << c.name;
  }
}

// Each call of a backup on the real file system, failed in turn: the backup
// is made, or fails with a number and leaves no temporary behind; a backup
// that fails before its rename leaves no backup either, and the file is
// never touched.
TEST_F(BackupCopyTest, EveryFailedCallLeavesNoTemporary) {
  Write("F.SCH", "the bytes");
  Write(".F.SCH.tovek-unfinished-backup-old001", "a leftover");
  FailingDisk counting(disk_);
  ASSERT_FALSE(
      MakeBackup(counting, Source("F.SCH"), Path("F.SCH"), BackupControl::kNumbered, ".bak", {}).failure.failed());
  const int calls = counting.calls();
  EXPECT_GE(calls, 15) << "the listing, the leftover, the copy and its name all go through the disk";
  int failed = 0;
  for (int call = 1; call <= calls; ++call) {
    for (const std::string& name : Names()) fs::remove(Path(name));
    Write("F.SCH", "the bytes");
    Write(".F.SCH.tovek-unfinished-backup-old001", "a leftover");
    FailingDisk disk(disk_);
    disk.FailCall(call, EIO);
    const BackupOutcome made = MakeBackup(disk, Source("F.SCH"), Path("F.SCH"), BackupControl::kNumbered, ".bak", {});
    EXPECT_EQ(Read("F.SCH"), "the bytes") << call;
    const std::vector<std::string> names = Names();
    for (const std::string& name : names) {
      const bool temporary = name.starts_with(".F.SCH.tovek-unfinished-backup-") && !name.ends_with("old001");
      EXPECT_FALSE(temporary) << "call " << call << " left " << name;
    }
    if (!made.failure.failed()) {
      EXPECT_EQ(Read("F.SCH.~1~"), "the bytes") << call;
      continue;
    }
    ++failed;
    EXPECT_EQ(made.failure.error, EIO) << call;
    EXPECT_FALSE(made.failure.path.empty()) << call;
    EXPECT_EQ(made.failure.reason, "input/output error") << call;
  }
  EXPECT_GE(failed, 8) << "the copy's own calls each stop it";
}

// Each attribute as the system classifies it: an ACL, POSIX or NFSv4, that
// cannot be set fails the backup; another this user may not set is left
// out; the kernel's signature of the one file is never copied at all.
TEST_F(BackupCopyTest, AttributesAreCopiedByTheirKind) {
  struct Case {
    const char* name;
    std::string attribute;
    int refused;         // the errno the copy's set gets; 0: none
    std::string reason;  // empty: made
    bool copied;
  };
  const std::vector<Case> table = {
      {"PosixAcl", "system.posix_acl_access", EPERM, "its ACL could not be copied", false},
      {"Nfs4Acl", "system.nfs4_acl", EPERM, "its ACL could not be copied", false},
      {"Nfs4AclCopied", "system.nfs4_acl", 0, "", true},
      {"PlainRefused", "security.selinux", EPERM, "", false},
      {"PlainCopied", "user.note", 0, "", true},
      {"Signature", "security.evm", 0, "", false},
  };
  for (const Case& c : table) {
    FakeDisk fake;
    fake.AddDirectory("/w");
    fake.AddFile("/w/F.SCH", "bytes");
    fake.NodeAt("/w/F.SCH").attributes = {{c.attribute, "value"}};
    if (c.refused != 0) fake.FailCall(FakeDisk::Op::kSetAttribute, 1, c.refused);
    const int source = fake.Open("/w/F.SCH", Access::kReadOnly, true);
    const BackupOutcome made = MakeBackup(fake, source, "/w/F.SCH", BackupControl::kSimple, ".bak", {});
    fake.Close(source);
    EXPECT_EQ(made.failure.reason, c.reason) << c.name;
    EXPECT_EQ(fake.Exists("/w/F.SCH.bak"), c.reason.empty()) << c.name;
    if (!fake.Exists("/w/F.SCH.bak")) continue;
    EXPECT_EQ(fake.NodeAt("/w/F.SCH.bak").attributes.count(c.attribute), c.copied ? 1u : 0u) << c.name;
    EXPECT_EQ(fake.CallCount(FakeDisk::Op::kGetAttribute), c.attribute == "security.evm" ? 0 : 1) << c.name;
  }
}

}  // namespace
}  // namespace tovek
