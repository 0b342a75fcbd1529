#include "command_line/command_line_run.h"

#include <algorithm>

#include "command_line/arguments.h"
#include "command_line/file_edit.h"
#include "command_line/outcome_lines.h"
#include "command_line/usage_text.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

int EditFiles(const EditRequest& request, StandardStreams& streams, ErrorLines& errors, DiskInterface& disk) {
  RecordFiles files(disk, errors);
  int worst = exit_code::kEdited;
  for (const std::string& file : request.files) {
    bool inside_file = false;
    try {
      // A stop that came during the last file, or while its line was
      // written, leaves this one alone.
      ThrowIfStopRequested();
      inside_file = true;
      const FileOutcome outcome = EditFile(files, file, request);
      const OutcomeLine line = LineFor(file, outcome, request.dry_run, request.backup_suffix);
      if (!request.quiet && !line.output.empty()) streams.Write(line.output + "\n");
      if (!line.error.empty()) errors.WriteLine(line.error);
      worst = std::max(worst, ExitCodeFor(outcome));
    } catch (const StopBySignal& stop) {
      errors.WriteLine(StopLine(file, stop.signal, inside_file));
      return exit_code::kSignalBase + stop.signal;
    }
  }
  return worst;
}

}  // namespace

int RunCommandLine(const std::vector<std::string_view>& arguments, bool utf8, StandardStreams& streams,
                   ErrorLines& errors, DiskInterface& disk) {
  const ParsedArguments parsed = ParseArguments(arguments, utf8);
  switch (parsed.kind) {
    case ParsedArguments::Kind::kHelp:
      streams.Write(kUsageText);
      return exit_code::kEdited;
    case ParsedArguments::Kind::kVersion:
      streams.Write(VersionText());
      return exit_code::kEdited;
    case ParsedArguments::Kind::kUsageError:
      errors.WriteLine("tovek: " + parsed.mistake);
      errors.WriteLine(kUsageHint);
      return exit_code::kUsage;
    case ParsedArguments::Kind::kEdit:
      break;
  }
  return EditFiles(parsed.edit, streams, errors, disk);
}

}  // namespace tovek
