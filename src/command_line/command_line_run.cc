#include "command_line/command_line_run.h"

#include <algorithm>

#include "command_line/file_edit.h"
#include "command_line/outcome_lines.h"
#include "command_line/usage_text.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

// Standard output that keeps the first failure for the end of the run: an
// edit is never stopped for a lost line.
class NotedOutput {
 public:
  explicit NotedOutput(ScriptOutput& output) : output_(output) {}
  void Write(std::string_view bytes) {
    const int error = output_.Write(bytes);
    if (first_error_ == 0) first_error_ = error;
  }
  // The exit code, with the line on standard error when a line was lost.
  int Ending(int exit_code, ErrorLines& errors) const {
    if (first_error_ == 0) return exit_code;
    errors.WriteLine(OutputLostLine(first_error_));
    return std::max(exit_code, exit_code::kOutputLost);
  }

 private:
  ScriptOutput& output_;
  int first_error_ = 0;
};

int EditFiles(const EditRequest& request, NotedOutput& output, ErrorLines& errors, DiskInterface& disk) {
  RecordFiles files(disk, errors);
  RunRecord run;
  int worst = exit_code::kEdited;
  for (const std::string& file : request.files) {
    try {
      // A stop that came during the last file, or while its line was
      // written, leaves this one alone.
      ThrowIfStopRequested();
    } catch (const StopBySignal& stop) {
      errors.WriteLine(StopBeforeLine(file, stop.signal));
      return exit_code::kSignalBase + stop.signal;
    }
    const FileOutcome outcome = EditFile(files, disk, file, request, run);
    const OutcomeLine line = LineFor(file, outcome, request.dry_run);
    if (!request.quiet && !line.output.empty()) output.Write(line.output + "\n");
    if (!line.error.empty()) errors.WriteLine(line.error);
    if (outcome.kind == FileOutcome::Kind::kStopped) return ExitCodeFor(outcome);
    worst = std::max(worst, ExitCodeFor(outcome));
  }
  return worst;
}

}  // namespace

int RunCommandLine(const std::vector<std::string_view>& arguments, const BackupDefaults& defaults,
                   ScriptOutput& output, ErrorLines& errors, DiskInterface& disk) {
  const ParsedArguments parsed = ParseArguments(arguments, defaults);
  NotedOutput noted(output);
  switch (parsed.kind) {
    case ParsedArguments::Kind::kHelp:
      noted.Write(kUsageText);
      return noted.Ending(exit_code::kEdited, errors);
    case ParsedArguments::Kind::kVersion:
      noted.Write(VersionText());
      return noted.Ending(exit_code::kEdited, errors);
    case ParsedArguments::Kind::kUsageError:
      errors.WriteLine("tovek: " + parsed.mistake);
      errors.WriteLine(kUsageHint);
      return exit_code::kUsage;
    case ParsedArguments::Kind::kEdit:
      break;
  }
  const int exit_code = EditFiles(parsed.edit, noted, errors, disk);
  return noted.Ending(exit_code, errors);
}

}  // namespace tovek
