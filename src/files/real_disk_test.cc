// The real disk against a directory of the test's own: the calls keep the
// promises the rest of the program relies on.
#include "files/real_disk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include "test.h"

namespace tovek {
namespace {

// Runs RealDisk against real files in a temporary folder, so the results checked are the kernel's
// own. Each test gets a fresh fixture: Write prepares a file behind the disk's back, Path gives
// its full name, and the calls under test then work on that name or on the descriptor they opened.
// Outcomes are often confirmed by another route, such as stat or a stream, rather than by RealDisk
// alone. Failures are compared with exact negative errno values, because callers receive those
// numbers.
class RealDiskTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Join(name); }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }

  testing_support::TemporaryFolder folder_;
  RealDisk disk_;
};

TEST_F(RealDiskTest, CreateMakesAnEmptyFileByTheUmaskAndNeverTruncates) {
  // Create asks for 0666 and the umask takes bits away: 0666 without 022 is 0644, without 027 it
  // is 0640, and a mask of 0 leaves 0666.
  for (const auto& [mask, mode] : std::vector<std::pair<mode_t, mode_t>>{{022, 0644}, {027, 0640}, {0, 0666}}) {
    // to_string writes the mode in decimal, so 0644 gives "NEW420". The three names must differ,
    // since Create refuses a name that exists.
    const std::string name = "NEW" + std::to_string(mode);
    const mode_t old_mask = ::umask(mask);
    // The umask belongs to the whole process, so it is put back right after the call, before an
    // assertion can leave the test.
    const int fd = disk_.Create(Path(name));
    ::umask(old_mask);
    ASSERT_GE(fd, 0);
    disk_.Close(fd);
    struct stat st {};
    ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << "umask " << mask;
    EXPECT_EQ(st.st_size, 0);
  }
  Write("OLD.SCH", "keep");
  EXPECT_EQ(disk_.Create(Path("OLD.SCH")), -EEXIST);
  // Still the 4 bytes of "keep": the refused call did not empty the file.
  EXPECT_EQ(std::filesystem::file_size(Path("OLD.SCH")), 4u);
}

TEST_F(RealDiskTest, OpenNeverCreates) {
  EXPECT_EQ(disk_.Open(Path("NONE.SCH"), Access::kReadWrite, true), -ENOENT);
  EXPECT_FALSE(std::filesystem::exists(Path("NONE.SCH")));
  EXPECT_EQ(disk_.Open(Path("NODIR/A.SCH"), Access::kReadOnly, true), -ENOENT);
  // EISDIR comes from asking for write access; a directory can be opened read-only.
  EXPECT_EQ(disk_.Open(folder_.path(), Access::kReadWrite, true), -EISDIR);
}

TEST_F(RealDiskTest, PositionedTransfersLeaveTheLengthAlone) {
  Write("A.SCH", "abcdef");
  const int fd = disk_.Open(Path("A.SCH"), Access::kReadWrite, true);
  ASSERT_GE(fd, 0);
  // Two bytes at offset 2 replace "cd", so "abcdef" becomes "abXYef" and stays 6 bytes long.
  EXPECT_EQ(disk_.WriteAt(fd, "XY", 2, 2), 2);
  char buffer[8] = {};
  // Eight bytes are asked for at offset 4 of a 6-byte file, so 2 arrive; a short count is not an
  // error.
  EXPECT_EQ(disk_.ReadAt(fd, buffer, sizeof buffer, 4), 2) << "a read past the end moves what there is";
  EXPECT_EQ(std::string(buffer, 2), "ef");
  FileStatus status;
  ASSERT_EQ(disk_.Status(fd, &status), 0);
  EXPECT_EQ(status.kind, FileKind::kRegular);
  EXPECT_EQ(status.size, 6);
  EXPECT_EQ(disk_.Sync(fd), 0);
  EXPECT_EQ(disk_.Close(fd), 0);
  std::ifstream in(Path("A.SCH"));
  std::string bytes;
  std::getline(in, bytes);
  EXPECT_EQ(bytes, "abXYef");
}

TEST_F(RealDiskTest, SecondLockOnTheSameFileIsRefusedAtOnce) {
  Write("A.SCH", "abc");
  // The lock belongs to the open file, so two separate opens conflict even within one process; a
  // duplicate of one descriptor would share its lock.
  const int first = disk_.Open(Path("A.SCH"), Access::kReadWrite, true);
  const int second = disk_.Open(Path("A.SCH"), Access::kReadWrite, true);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  EXPECT_EQ(disk_.Lock(first), 0);
  EXPECT_EQ(disk_.Lock(second), -EWOULDBLOCK);
  disk_.Close(first);
  EXPECT_EQ(disk_.Lock(second), 0) << "the lock goes with the close";
  disk_.Close(second);
}

// The record lock belongs to the open file, not the process: a second open
// of the same file in this very process is refused, as another program is.
TEST_F(RealDiskTest, RecordLockIsRefusedToAnotherOpenFileAndGoesWithTheClose) {
  Write("A.SCH", "abc");
  const int first = disk_.Open(Path("A.SCH"), Access::kReadWrite, true);
  const int second = disk_.Open(Path("A.SCH"), Access::kReadWrite, true);
  const int reader = disk_.Open(Path("A.SCH"), Access::kReadOnly, true);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(disk_.RecordLock(first), 0);
  // RecordLock picks the lock type from the access mode: `second` is open for writing and asks for
  // a write lock, `reader` for a read lock.
  const int refused = disk_.RecordLock(second);
  // POSIX lets a refused record lock report either error, so both are accepted.
  EXPECT_TRUE(refused == -EAGAIN || refused == -EACCES) << refused;
  const int read_refused = disk_.RecordLock(reader);
  EXPECT_TRUE(read_refused == -EAGAIN || read_refused == -EACCES) << "a reader's lock conflicts with a writer's";
  disk_.Close(first);
  EXPECT_EQ(disk_.RecordLock(reader), 0) << "a descriptor that only reads gets a read lock";
  const int behind_reader = disk_.RecordLock(second);
  EXPECT_TRUE(behind_reader == -EAGAIN || behind_reader == -EACCES) << "no write lock beside a reader's";
  disk_.Close(reader);
  EXPECT_EQ(disk_.RecordLock(second), 0) << "the lock goes with the close";
  disk_.Close(second);
}

TEST_F(RealDiskTest, NamesAndKinds) {
  std::filesystem::create_directory(Path("SUB"));
  Write("SUB/Week.Sch", "x");
  const auto names = disk_.ListDirectory(Path("SUB"));
  ASSERT_TRUE(names.has_value());
  // The name comes back in the case it was written in, not folded to upper case.
  EXPECT_EQ(*names, std::vector<std::string>{"Week.Sch"}) << "no . or .. entries";
  EXPECT_FALSE(disk_.ListDirectory(Path("NONE")).has_value());
  FileStatus status;
  EXPECT_EQ(disk_.PathStatus(Path("SUB"), &status), 0);
  EXPECT_EQ(status.kind, FileKind::kDirectory);
  EXPECT_EQ(disk_.PathStatus(Path("NONE"), &status), -ENOENT);
  EXPECT_EQ(disk_.PathStatus("/dev/null", &status), 0);
  EXPECT_EQ(status.kind, FileKind::kCharacterDevice);
}

TEST_F(RealDiskTest, UnpositionedTransfersOnAFifo) {
  ASSERT_EQ(::mkfifo(Path("FIFO").c_str(), 0666), 0);
  // Linux lets one descriptor hold both ends of a FIFO when it is opened for reading and writing,
  // so the open needs no partner and the bytes written below can be read back from the same
  // descriptor.
  const int fd = disk_.Open(Path("FIFO"), Access::kReadWrite, true);
  ASSERT_GE(fd, 0);
  FileStatus status;
  ASSERT_EQ(disk_.Status(fd, &status), 0);
  EXPECT_EQ(status.kind, FileKind::kFifo);
  EXPECT_EQ(disk_.WriteAt(fd, "abc", 3, -1), 3);
  char buffer[3] = {};
  EXPECT_EQ(disk_.ReadAt(fd, buffer, 3, -1), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // An offset of 0 is a position and goes to pread, which a FIFO refuses; only a negative offset
  // selects plain read.
  EXPECT_EQ(disk_.ReadAt(fd, buffer, 3, 0), -ESPIPE) << "a FIFO has no positions";
  disk_.Close(fd);
}

// The calls of a backup's copy: a temporary made from its pattern, its
// attributes written and read back, its name taken without replacing one.
TEST_F(RealDiskTest, TemporaryAttributesAndRename) {
  // CreateTemporary writes the chosen name over the X's in this string, so `temporary` names the
  // real file afterwards.
  std::string temporary = Path(".T-XXXXXX");
  const int fd = disk_.CreateTemporary(&temporary);
  ASSERT_GE(fd, 0);
  EXPECT_NE(temporary, Path(".T-XXXXXX"));
  EXPECT_TRUE(std::filesystem::exists(temporary));
  const std::string value(300, 'v');
  // This call both probes for support and stores the value that is read back below. Only ENOTSUP
  // skips the test; after another failure the checks below fail.
  if (disk_.SetAttribute(fd, "user.tovek", value) == -ENOTSUP) {
    disk_.Close(fd);
    GTEST_SKIP() << "this file system keeps no user attributes";
  }
  std::vector<std::string> names;
  ASSERT_EQ(disk_.ListAttributes(fd, &names), 0);
  // The list is searched rather than compared whole, because the system may attach attributes of
  // its own to a new file.
  EXPECT_NE(std::find(names.begin(), names.end(), "user.tovek"), names.end());
  std::string got;
  EXPECT_EQ(disk_.GetAttribute(fd, "user.tovek", &got), 0);
  EXPECT_EQ(got, value);
  EXPECT_EQ(disk_.GetAttribute(fd, "user.none", &got), -ENODATA);
  disk_.Close(fd);
  Write("TAKEN", "keep");
  // The refused rename leaves the temporary under its old name, which the next call depends on.
  EXPECT_EQ(disk_.Rename(temporary, Path("TAKEN"), /*replace=*/false), -EEXIST);
  EXPECT_EQ(disk_.Rename(temporary, Path("FREE"), /*replace=*/false), 0);
  EXPECT_EQ(disk_.Rename(Path("FREE"), Path("TAKEN"), /*replace=*/true), 0);
  // The temporary never received any data, only an attribute, so a size of 0 shows that it
  // replaced the 4 bytes of "keep".
  EXPECT_EQ(std::filesystem::file_size(Path("TAKEN")), 0u);
}

// The system's own list of attributes, as Debian ships it.
TEST_F(RealDiskTest, AttributesAreClassifiedByTheSystemsList) {
  // libattr takes its classification from this file, so without it the expectations below would
  // have no basis.
  if (!std::filesystem::exists("/etc/xattr.conf")) GTEST_SKIP() << "this system has no /etc/xattr.conf";
  EXPECT_EQ(disk_.AttributeKindOf("system.posix_acl_access"), AttributeKind::kPermission);
  EXPECT_EQ(disk_.AttributeKindOf("system.nfs4_acl"), AttributeKind::kPermission);
  EXPECT_EQ(disk_.AttributeKindOf("security.evm"), AttributeKind::kSkipped);
  // A name that no entry in the list matches falls to the default case and counts as plain.
  EXPECT_EQ(disk_.AttributeKindOf("user.note"), AttributeKind::kPlain);
}

}  // namespace
}  // namespace tovek
