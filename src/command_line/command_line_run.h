// A scripted run: the texts and files from the command line, no banner, no
// confirmation; one line per file and an exit code that tells what happened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command_line/arguments.h"
#include "report/script_output.h"
#include "failure/error_lines.h"
#include "files/disk_interface.h"
#include "terminal/standard_streams.h"

namespace tovek {

// What the run takes from its environment.
struct CommandLineEnvironment {
  BackupDefaults backup = {};
  // The locale's character set is UTF-8: the -v lines show glyphs.
  bool utf8 = false;
  bool output_is_terminal = false;
  // $NO_COLOR and $TERM, empty when unset.
  std::string no_color = {};
  std::string term = {};
  // The workers of a run that leaves -j out (the program's own: one for each
  // processor it may run on, up to a cap).
  unsigned jobs = 1;
};

// `arguments` leaves out the program's name. The lines for each file go to
// `output`, failures to `errors`. Returns the exit code.
int RunCommandLine(const std::vector<std::string_view>& arguments, const CommandLineEnvironment& environment,
                   ScriptOutput& output, ErrorLines& errors, DiskInterface& disk);

}  // namespace tovek
