/*
 * Checks how a NUL-separated list of names is split into entries and how the list's bytes are
 * read. The splitting tests pass text straight to SplitFileList and need no disk; the reading test
 * goes through ReadFileList on a FakeDisk, with failures as well as a good read.
 */
#include "command_line/file_list.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "files/fake_disk.h"

namespace tovek {
namespace {

using Listed = std::vector<std::pair<std::string, std::string>>;

// Flattens each entry to a (name, problem) pair, so that one EXPECT_EQ compares a whole list; an
// empty second half means the entry was accepted.
Listed Split(std::string_view list, std::string_view list_name) {
  Listed listed;
  for (const ListedFile& file : SplitFileList(list, list_name, /*utf8=*/true))
    listed.emplace_back(file.name, file.problem);
  return listed;
}

TEST(FileList, NamesEndAtEachNulAndTheLastNeedsNone) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs: a plain literal turned into a string_view would end at the first
  // one.
  EXPECT_EQ(Split("A.SCH\0B C.SCH\0"s, "L"), (Listed{{"A.SCH", ""}, {"B C.SCH", ""}}));
  EXPECT_EQ(Split("A.SCH\0d\nir/B.SCH"s, "L"), (Listed{{"A.SCH", ""}, {"d\nir/B.SCH", ""}}));
  EXPECT_EQ(Split("", "L"), Listed{});
}

TEST(FileList, AnEmptyNameIsAnErrorAtItsPlace) {
  using namespace std::string_literals;
  // Empty entries are counted too, so the one between A and B is entry 2.
  EXPECT_EQ(Split("A\0\0B\0"s, "L"), (Listed{{"A", ""}, {"", "L:2: invalid zero-length file name"}, {"B", ""}}));
  EXPECT_EQ(Split("\0"s, "-"), (Listed{{"", "-:1: invalid zero-length file name"}}));
}

TEST(FileList, ADashIsANameOnlyWhenTheListIsAFile) {
  using namespace std::string_literals;
  EXPECT_EQ(Split("-\0A\0"s, "L"), (Listed{{"-", ""}, {"A", ""}}));
  EXPECT_EQ(Split("-\0A\0"s, "-"),
            (Listed{{"-", "when reading file names from standard input, no file name of '-' allowed"}, {"A", ""}}));
}

TEST(FileList, ReadsTheWholeListOrTellsWhyNot) {
  FakeDisk disk;
  std::string big;
  // 168,890 bytes in all, more than two of ReadAll's 65,536-byte buffers, so the list comes back
  // whole only if the pieces are joined at the right offsets.
  for (int i = 0; i < 10000; ++i) big += "DIR/FILE" + std::to_string(i) + ".SCH" + '\0';
  disk.AddFile("/LIST", big);
  disk.SetCurrentDirectory("/");
  const FileListRead read = ReadFileList(disk, "/LIST");
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(read.bytes, big);
  EXPECT_EQ(ReadFileList(disk, "/NONE").error, ENOENT);
  disk.FailCall(FakeDisk::Op::kRead, 2, EIO);
  EXPECT_EQ(ReadFileList(disk, "/LIST").error, EIO);
}

}  // namespace
}  // namespace tovek
