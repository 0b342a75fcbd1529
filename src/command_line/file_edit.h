// One FILE of a scripted run: opened as given, walked as the dialogue walks
// it, closed; what happened to it, for its line and the exit code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command_line/arguments.h"
#include "files/record_file.h"
#include "search/ruled_replace.h"

namespace tovek {

struct FileOutcome {
  enum class Kind {
    kEdited,         // every record from the second on (or, dry, counted)
    kNotFound,       // nothing changed
    kLengthInvalid,  // nothing changed
    kFailed,         // a numbered failure; the file is in whole records
  };
  Kind kind = Kind::kEdited;
  int64_t count = 0;
  // kLengthInvalid, and kFailed with 6 "Overflow": the file's length.
  int64_t length = 0;
  // kFailed: the run-time error number.
  int error_number = 0;
  // kFailed: the backup was being made when it failed; the file is unchanged.
  bool in_backup = false;
  // kFailed: the record whose old bytes could not be put back after a short
  // write; the one record that may be left half edited.
  std::optional<int64_t> half_edited_record;
};

// Raises nothing but StopBySignal, after which the file is closed with its
// written records durable.
// `report`, when set, is told of each replacement as the walk makes it.
FileOutcome EditFile(RecordFiles& files, const std::string& path, const EditRequest& request,
                     const ReplacementReport& report = {});

}  // namespace tovek
