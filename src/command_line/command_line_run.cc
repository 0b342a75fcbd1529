#include "command_line/command_line_run.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "command_line/file_edit.h"
#include "command_line/file_list.h"
#include "report/outcome_lines.h"
#include "report/quoted_name.h"
#include "report/run_report.h"
#include "command_line/usage_text.h"
#include "command_line/worker_pool.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

// Standard output that keeps the first failure for the end of the run: an
// edit is never stopped for a lost line.
class NotedOutput : public ScriptOutput {
 public:
  explicit NotedOutput(ScriptOutput& output) : output_(output) {}
  int Write(std::string_view bytes) override {
    const int error = output_.Write(bytes);
    if (first_error_ == 0) first_error_ = error;
    return error;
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

ReportForm FormFor(const EditRequest& request, const CommandLineEnvironment& environment) {
  ReportForm form;
  form.dry_run = request.dry_run;
  form.quiet = request.quiet;
  form.verbose = request.verbose;
  form.porcelain = request.porcelain;
  form.null_ends = request.null_ends;
  form.style.utf8 = environment.utf8;
  form.style.colour = !request.porcelain && UseColour({request.colour, environment.output_is_terminal,
                                                       environment.no_color, environment.term});
  return form;
}

// The FILEs named on the command line, or read from the list.
struct Listing {
  std::vector<ListedFile> files;
  // Empty, or why the list could not be read.
  std::string mistake;
  // The stop signal that ended the reading, or 0.
  int stop_signal = 0;
};

Listing ListFiles(const EditRequest& request, DiskInterface& disk, bool utf8) {
  Listing listing;
  if (!request.files0_from) {
    for (const std::string& file : request.files) listing.files.push_back({file, {}});
    return listing;
  }
  FileListRead read;
  try {
    read = ReadFileList(disk, *request.files0_from);
  } catch (const StopBySignal& stop) {
    listing.stop_signal = stop.signal;
    listing.mistake = "tovek: " + ShownName(*request.files0_from, utf8) + ": stopped by " + SignalName(stop.signal) +
                      " while the list of files was read; no file was edited";
    return listing;
  }
  if (read.error != 0) {
    listing.mistake = "tovek: " + ShownName(*request.files0_from, utf8) +
                      ": cannot read the list of files: " + std::strerror(read.error);
    return listing;
  }
  listing.files = SplitFileList(read.bytes, *request.files0_from, utf8);
  return listing;
}

int EditFiles(const EditRequest& request, const std::vector<ListedFile>& listed, RunReport& report, ErrorLines& errors,
              DiskInterface& disk, bool utf8) {
  RecordFiles files(disk, errors);
  RunRecord run;
  if (request.backup != BackupControl::kNone && !request.dry_run) {
    std::vector<std::string> names;
    for (const ListedFile& entry : listed) {
      if (entry.problem.empty()) names.push_back(entry.name);
    }
    GiveFiles(disk, names, run);
  }
  int worst = exit_code::kEdited;
  for (const ListedFile& entry : listed) {
    const std::string& file = entry.name;
    try {
      // A stop that came during the last file, or while its line was
      // written, leaves this one alone.
      ThrowIfStopRequested();
    } catch (const StopBySignal& stop) {
      errors.WriteLine(StopBeforeLine(file, stop.signal, utf8));
      return exit_code::kSignalBase + stop.signal;
    }
    if (!entry.problem.empty()) {
      report.Skipped(file, entry.problem);
      worst = std::max(worst, exit_code::kNothingChanged);
      continue;
    }
    // Without -v the walk is told nothing, and keeps its fast search. With
    // it, the lines of a block are out before the block is written.
    ReplacementReport each;
    std::function<void()> lines_out;
    if (request.verbose) {
      each = [&](const ReplacementSite& site) { report.Replacement(file, site); };
      lines_out = [&] { report.Flush(); };
    }
    const FileOutcome outcome = EditFile(files, disk, file, request, run, each, lines_out);
    report.FileDone(file, outcome);
    if (outcome.kind == FileOutcome::Kind::kStopped) return ExitCodeFor(outcome);
    worst = std::max(worst, ExitCodeFor(outcome));
  }
  report.Finish(static_cast<int64_t>(listed.size()));
  return worst;
}

}  // namespace

int RunCommandLine(const std::vector<std::string_view>& arguments, const CommandLineEnvironment& environment,
                   ScriptOutput& output, ErrorLines& errors, DiskInterface& disk) {
  const ParsedArguments parsed = ParseArguments(arguments, environment.backup);
  NotedOutput noted(output);
  switch (parsed.kind) {
    case ParsedArguments::Kind::kHelp: noted.Write(UsageText()); return noted.Ending(exit_code::kEdited, errors);
    case ParsedArguments::Kind::kVersion: noted.Write(VersionText()); return noted.Ending(exit_code::kEdited, errors);
    case ParsedArguments::Kind::kUsageError:
      errors.WriteLine("tovek: " + parsed.mistake);
      errors.WriteLine(kUsageHint);
      return exit_code::kUsage;
    case ParsedArguments::Kind::kEdit: break;
  }
  const Listing listing = ListFiles(parsed.edit, disk, environment.utf8);
  if (!listing.mistake.empty()) {
    errors.WriteLine(listing.mistake);
    return listing.stop_signal != 0 ? exit_code::kSignalBase + listing.stop_signal : exit_code::kUsage;
  }
  const ReportForm form = FormFor(parsed.edit, environment);
  RunReport report(noted, errors, form);
  const unsigned jobs = parsed.edit.jobs != 0 ? parsed.edit.jobs : environment.jobs;
  // One worker, or one file, is the run of one file after another.
  std::optional<int> exit_code;
  if (jobs > 1 && listing.files.size() > 1) {
    exit_code =
        EditFilesTogether(parsed.edit, listing.files, jobs, report, noted, errors, disk, form, environment.utf8);
  }
  if (!exit_code) exit_code = EditFiles(parsed.edit, listing.files, report, errors, disk, environment.utf8);
  return noted.Ending(*exit_code, errors);
}

}  // namespace tovek
