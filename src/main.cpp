#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/command_line_run.h"
#include "command_line/worker_pool.h"
#include "report/outcome_lines.h"
#include "report/script_output.h"
#include "console/open_console.h"
#include "failure/error_lines.h"
#include "failure/held_error_lines.h"
#include "failure/memory_reserve.h"
#include "files/real_disk.h"
#include "files/record_file.h"
#include "posix/signal_safe_calls.h"
#include "posix/stop_signal.h"
#include "dialogue/run_ending.h"
#include "dialogue/main_procedure.h"
#include "terminal/standard_descriptors.h"
#include "terminal/standard_streams.h"
#include "text/locale_charset.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

tovek::BackupDefaults BackupDefaultsFromEnvironment() {
  return {Variable("VERSION_CONTROL"), Variable("SIMPLE_BACKUP_SUFFIX")};
}

// A script reads its own exit codes and lines on standard error, whatever was
// written before memory ran out; the dialogue has its start-up report. No
// text is made here: there may be no memory for it.
int ReportOutOfMemory(bool command_line) {
  using namespace tovek;
  if (!command_line) return ReportOutOfMemoryAtStart();
  WriteAll(STDERR_FILENO, "tovek: Out of memory\n");
  return exit_code::kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tovek;
  // Any argument asks for the scripted run; none, for the dialogue.
  const bool command_line = argc > 1;
  if (!KeepMemoryReserve()) return ReportOutOfMemory(command_line);
  try {
    // Looked at before the null device takes its number.
    const bool output_closed = ::fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
    KeepStandardDescriptorsOpen();
    InstallStopSignals();
    RealStandardStreams streams;
    if (command_line) {
      StopOnInterruptToo();
      RealDisk disk;
      const std::vector<std::string_view> arguments(argv + 1, argv + argc);
      const CommandLineEnvironment environment{
          BackupDefaultsFromEnvironment(), LocaleIsUtf8(LocaleVariablesFromEnvironment()),
          streams.OutputIsTerminal(),      Variable("NO_COLOR").value_or(""),
          Variable("TERM").value_or(""),   DefaultJobs()};
      StandardOutput standard_output;
      ClosedOutput closed_output;
      ScriptOutput& output = output_closed ? static_cast<ScriptOutput&>(closed_output) : standard_output;
      return RunCommandLine(arguments, environment, output, StandardError(), disk);
    }
    const std::unique_ptr<Console> console = OpenConsole(streams);
    RealDisk disk;
    HeldErrorLines error_lines(StandardError());
    RecordFiles files(disk, error_lines);
    const int exit_code = RunToEnd(
        *console, files, site::kEndProgram,
        [&] {
          PrintNo87Message(*console, std::getenv("NO87"));
          RunMainProcedure(*console, files, disk);
        },
        error_lines);
    error_lines.Release();
    return exit_code;
  } catch (const std::bad_alloc&) {
    // No memory for the console, the run's records or a script's lines.
    return ReportOutOfMemory(command_line);
  }
}
