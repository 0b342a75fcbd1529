/*
 * Runs MakeBackup and TakeTimes on real files and checks what they leave on disk. The fixture
 * gives each test a fresh directory under /tmp and removes it with everything in it afterwards.
 * Listing that directory after a call shows whether a temporary copy was left behind, on success
 * as on failure.
 */
#include "command_line/backup_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "failure/message_key.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

class BackupCopyTest : public testing::Test {
 protected:
  BackupCopyTest() {
    // An array and not a pointer to a literal, since mkdtemp writes the chosen name over the X's.
    char pattern[] = "/tmp/tovek-backup-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~BackupCopyTest() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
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
    // directory_iterator gives no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(BackupCopyTest, CopiesBytesModeAndTheTimesGiven) {
  // More than one buffer's worth, with every byte value in it.
  std::string bytes;
  // Seven is odd, so the low byte of i * 7 runs through all 256 values. The 200000 bytes make
  // three full buffers of 65536 and a last one of 3392.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  Write("F.SCH", bytes);
  ASSERT_EQ(::chmod(Path("F.SCH").c_str(), 0604), 0);
  // Not the file's own times, so a copy that took them from the source would fail below.
  const BackupTimes times{{1000000000, 5}, {1100000000, 6}};
  EXPECT_EQ(MakeBackup(Path("F.SCH"), times, Path("F.SCH.bak")), 0);
  // Looked at before the read below moves the access time.
  struct stat status {};
  ASSERT_EQ(::stat(Path("F.SCH.bak").c_str(), &status), 0);
  EXPECT_EQ(Read("F.SCH.bak"), bytes);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  EXPECT_EQ(status.st_mtim.tv_sec, 1100000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 6);
  EXPECT_EQ(status.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(Names(), (std::vector<std::string>{"F.SCH", "F.SCH.bak"})) << "nothing left under a temporary name";
}

TEST_F(BackupCopyTest, TakesTheTimesAsTheyStand) {
  Write("F.SCH", "x");
  const timespec set[2] = {{1200000000, 7}, {1300000000, 8}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Path("F.SCH").c_str(), set, 0), 0);
  BackupTimes times;
  EXPECT_EQ(TakeTimes(Path("F.SCH"), times), 0);
  EXPECT_EQ(times.access.tv_sec, 1200000000);
  EXPECT_EQ(times.modification.tv_nsec, 8);
  EXPECT_EQ(TakeTimes(Path("NONE"), times), error::kPathFileAccessError);
}

// A backup that cannot be made is reported by its number and leaves nothing
// behind; one already there stays as it was.
TEST_F(BackupCopyTest, FailureLeavesNothingBehind) {
  Write("F.SCH", "new");
  // A file cannot be renamed onto a directory, so this target fails only after the copy is
  // written, which must then be unlinked; the other rows fail at creating the copy.
  fs::create_directory(Path("DIR.bak"));
  struct Case {
    const char* name;
    std::string backup;
    int number;
  };
  const std::vector<Case> table = {
      {"NoSuchDirectory", Path("NONE/F.SCH.bak"), error::kPathNotFound},
      {"FileAsDirectory", Path("F.SCH/x"), error::kPathNotFound},
      {"OntoADirectory", Path("DIR.bak"), error::kPathFileAccessError},
      {"NameTooLong", Path(std::string(300, 'n')), error::kBadFileName},
  };
  for (const Case& c : table) {
    EXPECT_EQ(MakeBackup(Path("F.SCH"), BackupTimes{}, c.backup), c.number) << c.name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"DIR.bak", "F.SCH"})) << c.name;
  }
}

}  // namespace
}  // namespace tovek
