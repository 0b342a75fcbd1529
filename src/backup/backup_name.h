// The name the backup of a file gets, as cp and mv name backups: FILE and
// the suffix, or FILE.~N~ with N one more than the highest already there.
#pragma once

#include <string>
#include <string_view>

#include "backup/backup_control.h"
#include "files/disk_interface.h"

namespace tovek {

struct BackupName {
  std::string path;
  // Numbered: a name taken meanwhile is never replaced; the next number is.
  bool numbered = false;
  long number = 0;
};

// `control` is not kNone. The numbered backups there are listed on `disk`.
BackupName BackupNameFor(DiskInterface& disk, const std::string& file, BackupControl control,
                         std::string_view suffix);

// FILE.~N~.
std::string NumberedBackupPath(const std::string& file, long number);

// The directory that holds `path`, as a path to open, and its last part.
std::string DirectoryOf(const std::string& path);
std::string LastPartOf(const std::string& path);

}  // namespace tovek
