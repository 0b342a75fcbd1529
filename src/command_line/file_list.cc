#include "command_line/file_list.h"

#include <unistd.h>

#include "posix/stop_signal.h"
#include "report/quoted_name.h"

namespace tovek {

namespace {

constexpr std::string_view kStandardInput = "-";

int ReadAll(DiskInterface& disk, int fd, std::string& bytes) {
  FileStatus status;
  if (const int e = disk.Status(fd, &status); e < 0) return -e;
  // A pipe, as from <(find -print0), has no positions to read at.
  const bool positioned = status.kind == FileKind::kRegular || status.kind == FileKind::kBlockDevice;
  char buffer[1 << 16];
  for (;;) {
    // A pipe or a terminal may keep the read waiting for as long as its
    // writer likes: the wait is where a stop is seen, and ends the run.
    if (!positioned && WaitForInput(fd, -1) == InputWait::kInterrupted) continue;
    const int64_t offset = positioned ? static_cast<int64_t>(bytes.size()) : -1;
    const int64_t got = disk.ReadAt(fd, buffer, sizeof buffer, offset);
    if (got < 0) return static_cast<int>(-got);
    if (got == 0) return 0;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::vector<ListedFile> SplitFileList(std::string_view list, std::string_view list_name, bool utf8) {
  std::vector<ListedFile> files;
  const bool from_standard_input = list_name == kStandardInput;
  size_t entry = 0;
  while (!list.empty()) {
    ++entry;
    const size_t end = list.find('\0');
    const std::string_view name = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    ListedFile file{std::string(name), {}};
    if (name.empty()) {
      file.problem = ShownName(list_name, utf8) + ":" + std::to_string(entry) + ": invalid zero-length file name";
    } else if (from_standard_input && name == kStandardInput) {
      file.problem = "when reading file names from standard input, no file name of '-' allowed";
    }
    files.push_back(std::move(file));
  }
  return files;
}

FileListRead ReadFileList(DiskInterface& disk, const std::string& list_name) {
  FileListRead read;
  if (list_name == kStandardInput) {
    read.error = ReadAll(disk, STDIN_FILENO, read.bytes);
    return read;
  }
  const int fd = disk.Open(list_name, Access::kReadOnly, /*nonblocking=*/false);
  if (fd < 0) {
    read.error = -fd;
    return read;
  }
  read.error = ReadAll(disk, fd, read.bytes);
  disk.Close(fd);
  return read;
}

}  // namespace tovek
