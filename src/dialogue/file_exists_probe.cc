#include "dialogue/file_exists_probe.h"

#include "failure/run_time_error.h"
#include "files/error_mapping.h"
#include "files/name_preparation.h"

namespace tovek {

int FileExistsProbe(std::string_view name, DiskInterface& disk) {
  if (name.empty()) return 0;
  const std::string path = ResolveForProbe(name, disk);
  if (path.empty()) return 0;
  // Read-only and non-blocking: a FIFO with no writer must not hang the probe.
  const int fd = disk.Open(path, Access::kReadOnly, /*nonblocking=*/true);
  if (fd < 0) {
    if (const int number = ProbeErrorNumber(-fd)) RaiseRunTimeError(number);
    return 0;
  }
  FileStatus status;
  const bool is_directory = disk.Status(fd, &status) == 0 && status.kind == FileKind::kDirectory;
  disk.Close(fd);
  return is_directory ? 0 : -1;
}

}  // namespace tovek
