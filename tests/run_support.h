// Runs the built program as an operator's script would: standard input from
// a file, standard output collected, in a directory of the test's own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test.h"

namespace tovek::testing_support {

struct RunOptions {
  std::string input;
  std::string workdir;
  // NAME=VALUE entries added to a minimal environment (one given replaces
  // the default of its name).
  std::vector<std::string> environment;
  // When the tests run as root, run the program as an unprivileged user so
  // that file permissions apply as they do to an operator.
  bool unprivileged = false;
};

// What a run of the program gets beyond its options.
struct ExecExtras {
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  // Where standard error goes: the test's own when -1.
  int error_output = -1;
};

struct RunResult {
  std::string output;
  // What went to standard error.
  std::string error_output;
  int exit_code = -1;
  // How far into the input file the program read.
  long input_consumed = 0;
  // The signal that killed the program, 0 when it exited by itself.
  int killed_by = 0;
};

std::string TovekBinary();
// Whether the program under test carries the sanitizers, whose own run-time
// needs memory and descriptors beyond what some tests leave it.
bool Sanitized();
RunResult RunTovek(const RunOptions& options);
// The same, with the program started without the standard descriptors
// `closed` (0, 1 or 2).
RunResult RunTovekWithout(const RunOptions& options, const std::vector<int>& closed);
// The same, with arguments; standard error is collected too.
RunResult RunTovekWithArguments(const RunOptions& options, const std::vector<std::string>& arguments);

// Runs `run` with the limit on the size of files written (ulimit -f)
// lowered to `bytes`, for the program it starts to inherit; this process
// must write nothing that large meanwhile. False where the limit could not
// be set or put back.
bool WithFileSizeLimit(uint64_t bytes, const std::function<void()>& run);

// The minimal environment of a run, with `extra` entries added.
std::vector<std::string> RunEnvironment(const std::vector<std::string>& extra);
// In a forked child: standard input and output from the given descriptors,
// the work directory, the user; then the program at `binary`. Never returns.
[[noreturn]] void ExecTovek(int input, int output, const RunOptions& options, std::vector<std::string> environment,
                            const std::vector<int>& closed = {}, const ExecExtras& extras = {},
                            const std::string& binary = TovekBinary());
// The exit code and killing signal of a finished child.
void RecordStatus(int status, RunResult& result);

// The folder of a run, open to the unprivileged user that some runs switch
// to.
class ScratchDir : public TemporaryFolder {
 public:
  ScratchDir() : TemporaryFolder(Sharing::kEveryone) {}
};

// The files of a directory by name, with their bytes.
using Files = std::map<std::string, std::string>;
// Every entry of `dir`: a file with its bytes, anything else as "<not a file>".
Files FilesIn(const ScratchDir& dir);
// The files as they were, with some of them changed or added.
Files With(Files files, const Files& changed);

// What the program writes to redirected output, for exact comparison.
// The banner, the warning and the file-name prompt.
extern const std::string kOpening;
// The whole dialogue up to and including "Are you sure? ".
std::string Dialogue(const std::string& name, const std::string& search, const std::string& replacement);
// A failure report, with the line end before it and after it.
std::string Report(const std::string& message, const std::string& address);
// "Done." and the count line.
std::string Done(long count);

}  // namespace tovek::testing_support
