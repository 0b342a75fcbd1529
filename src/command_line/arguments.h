// The command line of a scripted run: options, then the search text, the
// replacement and the files. Options may stand anywhere before "--", and a
// long one may be cut short where no other begins the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_control.h"
#include "command_line/colour_choice.h"
#include "search/match_rule.h"

namespace tovek {

struct EditRequest {
  bool dry_run = false;
  bool quiet = false;
  BackupControl backup = BackupControl::kNone;
  std::string backup_suffix;
  // A replacement longer than the search text overwrites what follows each
  // match only when this is asked for.
  bool overwrite_following = false;
  // Code page 437 bytes, at most 255 each; the search text is never empty.
  std::string search;
  std::string replacement;
  std::vector<std::string> files;
  // Which matches count: -w, --match-case.
  MatchRule rule = {};
  // What standard output gets: -v, --porcelain, -z, --color.
  bool verbose = false;
  bool porcelain = false;
  bool null_ends = false;
  ColourWhen colour = ColourWhen::kAuto;
  // --files0-from=LIST: the FILEs are read from LIST ("-": standard input),
  // and `files` is empty.
  std::optional<std::string> files0_from = {};
  // --no-journal: the edit is made without a rollback journal.
  bool journal = true;
  // --recover: every operand is a FILE, and the run only plays back the
  // journal an interrupted edit left beside it.
  bool recover = false;
  // -j, --jobs=N: the workers that search and edit the files; 0 leaves the
  // number to the run.
  unsigned jobs = 0;
};

struct ParsedArguments {
  enum class Kind { kEdit, kHelp, kVersion, kUsageError };
  Kind kind = Kind::kUsageError;
  EditRequest edit;
  // For kUsageError: what is wrong, one line without the program's name.
  std::string mistake;
};

// The environment's defaults for the backup options; nullopt when unset.
struct BackupDefaults {
  std::optional<std::string> version_control;       // $VERSION_CONTROL
  std::optional<std::string> simple_backup_suffix;  // $SIMPLE_BACKUP_SUFFIX
};

inline constexpr std::string_view kDefaultBackupSuffix = ".bak";
inline constexpr size_t kMaxTextBytes = 255;

// `arguments` leaves out the program's name.
ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments, const BackupDefaults& defaults = {});

}  // namespace tovek
