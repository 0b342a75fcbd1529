#include "command_line/command_line_run.h"

#include <algorithm>
#include <cstring>

#include "command_line/arguments.h"
#include "command_line/file_edit.h"
#include "command_line/file_list.h"
#include "command_line/outcome_lines.h"
#include "command_line/quoted_name.h"
#include "command_line/run_report.h"
#include "command_line/usage_text.h"
#include "files/record_file.h"
#include "posix/stop_signal.h"

namespace tovek {

namespace {

ReportForm FormFor(const EditRequest& request, const CommandLineEnvironment& environment, bool output_is_terminal) {
  ReportForm form;
  form.dry_run = request.dry_run;
  form.quiet = request.quiet;
  form.verbose = request.verbose;
  form.porcelain = request.porcelain;
  form.null_ends = request.null_ends;
  form.backup_suffix = request.backup_suffix;
  form.style.utf8 = environment.utf8;
  form.style.colour = !request.porcelain && UseColour({request.colour, output_is_terminal, environment.no_color,
                                                        environment.term});
  return form;
}

int EditFiles(const EditRequest& request, const std::vector<ListedFile>& listed, RunReport& report,
              ErrorLines& errors, DiskInterface& disk) {
  RecordFiles files(disk, errors);
  int worst = exit_code::kEdited;
  for (const ListedFile& entry : listed) {
    const std::string& file = entry.name;
    bool inside_file = false;
    try {
      // A stop that came during the last file, or while its line was
      // written, leaves this one alone.
      ThrowIfStopRequested();
      if (!entry.problem.empty()) {
        report.Skipped(file, entry.problem);
        worst = std::max(worst, exit_code::kNothingChanged);
        continue;
      }
      inside_file = true;
      // Without -v the walk is told nothing, and keeps its fast search.
      ReplacementReport each;
      if (request.verbose) each = [&](const ReplacementSite& site) { report.Replacement(file, site); };
      const FileOutcome outcome = EditFile(files, file, request, each);
      report.FileDone(file, outcome);
      worst = std::max(worst, ExitCodeFor(outcome));
    } catch (const StopBySignal& stop) {
      errors.WriteLine(StopLine(file, stop.signal, inside_file));
      return exit_code::kSignalBase + stop.signal;
    }
  }
  report.Finish(static_cast<int64_t>(listed.size()));
  return worst;
}

}  // namespace

int RunCommandLine(const std::vector<std::string_view>& arguments, const CommandLineEnvironment& environment,
                   StandardStreams& streams, ErrorLines& errors, DiskInterface& disk) {
  const ParsedArguments parsed = ParseArguments(arguments, environment.utf8);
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
  const EditRequest& request = parsed.edit;
  std::vector<ListedFile> listed;
  if (request.files0_from) {
    const FileListRead read = ReadFileList(disk, *request.files0_from);
    if (read.error != 0) {
      errors.WriteLine("tovek: cannot read the file list " + QuotedName(*request.files0_from) + ": " +
                       std::strerror(read.error));
      return exit_code::kUsage;
    }
    listed = SplitFileList(read.bytes, *request.files0_from);
  } else {
    for (const std::string& file : request.files) listed.push_back({file, {}});
  }
  RunReport report(streams, errors, FormFor(request, environment, streams.OutputIsTerminal()));
  return EditFiles(request, listed, report, errors, disk);
}

}  // namespace tovek
