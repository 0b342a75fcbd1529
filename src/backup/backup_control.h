// How a backup is named, as the options and the environment choose it.
#pragma once

namespace tovek {

// Which name the backup of FILE gets, as cp and mv choose it.
enum class BackupControl {
  kNone,      // no backup
  kNumbered,  // FILE.~N~, one more than the highest there
  kExisting,  // numbered where FILE has numbered backups already, else simple
  kSimple,    // FILE followed by the suffix, replaced each time
};

}  // namespace tovek
