// The built program under an address-space limit, swept page by page from
// limits where it cannot even be loaded up to limits where it runs: every
// run ends with the loader's refusal, the program's own report, or a clean
// edit, and never with a signal. The range is measured here, not written in,
// so it follows the binary wherever its start-up needs move.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "run_support.h"

namespace tovek::testing_support {
namespace {

constexpr long kPage = 4096;

const std::vector<std::string> kRecords = {"HEAD abc", "one abc", "two abc", "three abc"};
const std::string kInput = "M.SCH\rabc\rXYZ\rY";

enum class Ending { kNotLoaded, kOutOfMemoryAtStart, kOwnReport, kClean, kOther };

const char* Name(Ending ending) {
  switch (ending) {
    case Ending::kNotLoaded: return "not loaded";
    case Ending::kOutOfMemoryAtStart: return "Out of memory at start";
    case Ending::kOwnReport: return "own report";
    case Ending::kClean: return "clean run";
    case Ending::kOther: return "OTHER";
  }
  return "?";
}

struct LimitedRun {
  RunResult result;
  std::string error_output;
  std::string file_after;
};

std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);) {
    if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// One run on a fresh copy of the file with the address space limited to
// `limit` bytes. Everything that allocates is done before the fork, so the
// child only sets the limit and starts the program.
LimitedRun RunUnderLimit(const ScratchDir& dir, long limit, const std::vector<std::string>& extra_environment,
                         std::vector<std::string> arguments) {
  dir.Write("M.SCH", ScheduleFile(kRecords));
  dir.Write("input", kInput);
  std::vector<std::string> environment = RunEnvironment(extra_environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string binary = TovekBinary();
  std::vector<char*> argv = {binary.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string input_path = dir.Join("input");
  int output[2];
  int errors[2];
  if (::pipe(output) != 0 || ::pipe(errors) != 0) ADD_FAILURE() << "no pipes";

  const pid_t child = ::fork();
  if (child == 0) {
    const int input = ::open(input_path.c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    const rlimit limited{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_AS, &limited) != 0) ::_exit(121);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(122);
  }
  ::close(output[1]);
  ::close(errors[1]);
  LimitedRun run;
  run.result.output = Drain(output[0]);
  run.error_output = Drain(errors[0]);
  ::close(output[0]);
  ::close(errors[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  RecordStatus(status, run.result);
  run.file_after = dir.Read("M.SCH");
  return run;
}

// Each record of the file either as it was or wholly edited.
bool RecordsWhole(const std::string& after) {
  const std::string before = ScheduleFile(kRecords);
  if (after.size() != before.size()) return false;
  for (size_t at = 0; at < before.size(); at += 430) {
    std::string edited = before.substr(at, 430);
    if (at > 0) edited.replace(edited.find("abc"), 3, "XYZ");
    const std::string now = after.substr(at, 430);
    if (now != before.substr(at, 430) && now != edited) return false;
  }
  return true;
}

std::string Edited() {
  std::vector<std::string> records = kRecords;
  for (size_t i = 1; i < records.size(); ++i) records[i].replace(records[i].find("abc"), 3, "XYZ");
  return ScheduleFile(records);
}

// The endings of `tovek abc XYZ M.SCH`: its own exit codes and lines on
// standard error, never the dialogue's.
Ending ClassifyCommandLine(const LimitedRun& run) {
  const RunResult& r = run.result;
  if (r.exit_code == 3 && r.output.empty() && run.error_output == "tovek: Out of memory\n" &&
      RecordsWhole(run.file_after)) {
    return Ending::kOutOfMemoryAtStart;
  }
  if (r.exit_code == 3 && r.output.empty() && run.error_output == "tovek: M.SCH: Out of string space (error 14)\n" &&
      RecordsWhole(run.file_after)) {
    return Ending::kOwnReport;
  }
  // Before the first write: exit 1, and the file as it was.
  if (r.exit_code == 1 && r.output.empty() &&
      run.error_output == "tovek: M.SCH: Out of string space (error 14); the file is unchanged\n" &&
      run.file_after == ScheduleFile(kRecords)) {
    return Ending::kOwnReport;
  }
  if (r.exit_code == 0 && r.output == "M.SCH: 3 strings were replaced.\n" && run.error_output.empty() &&
      run.file_after == Edited()) {
    return Ending::kClean;
  }
  return Ending::kOther;
}

Ending Classify(const LimitedRun& run, bool command_line) {
  const RunResult& r = run.result;
  const std::string original = ScheduleFile(kRecords);
  if (r.killed_by != 0) return Ending::kOther;
  // The dynamic loader could not map the program's libraries or its own data.
  if (r.exit_code == 127 && r.output.empty() && !run.error_output.empty() && run.file_after == original) {
    return Ending::kNotLoaded;
  }
  if (command_line) return ClassifyCommandLine(run);
  if (r.exit_code == 255 && r.output == "Out of memory" && run.error_output.empty() && run.file_after == original) {
    return Ending::kOutOfMemoryAtStart;
  }
  static const std::regex report("\r\nOut of string space in module TOVEK    at address 0001:[0-9A-F]{4}\r\n$");
  if (r.exit_code == 255 && r.output.starts_with(kOpening) && std::regex_search(r.output, report) &&
      RecordsWhole(run.file_after)) {
    return Ending::kOwnReport;
  }
  if (r.exit_code == 0 && r.output == Dialogue("M.SCH", "abc", "XYZ") + "\r\n" + Done(3) &&
      run.file_after == Edited()) {
    return Ending::kClean;
  }
  return Ending::kOther;
}

struct Sweep {
  std::map<Ending, int> seen;
  int Count(Ending ending) const { return seen.count(ending) ? seen.at(ending) : 0; }
  long first_limit = 0;
  long last_limit = 0;
};

// From a limit too small for the program to reach its first instruction, the
// edge where it starts is found by halving; the sweep then goes page by page
// from well below that edge until the program has run cleanly many limits
// in a row.
Sweep SweepLimits(const std::vector<std::string>& environment, const std::vector<std::string>& arguments = {}) {
  ScratchDir dir;
  const auto reaches_main = [&](long limit) {
    const Ending ending = Classify(RunUnderLimit(dir, limit, environment, arguments), !arguments.empty());
    return ending != Ending::kNotLoaded && ending != Ending::kOther;
  };
  long low = 64 * 1024;
  long high = 1024 * 1024;
  EXPECT_FALSE(reaches_main(low)) << "a program that starts in 64 KiB of address space";
  while (Classify(RunUnderLimit(dir, high, environment, arguments), !arguments.empty()) != Ending::kClean) {
    high *= 2;
    if (high > (1L << 32)) {
      ADD_FAILURE() << "no clean run even with 4 GiB of address space";
      return {};
    }
  }
  while (high - low > kPage) {
    const long middle = (low + high) / 2 / kPage * kPage;
    (reaches_main(middle) ? high : low) = middle;
  }

  Sweep sweep;
  sweep.first_limit = std::max(low - 32 * kPage, 64 * 1024L);
  int clean_in_a_row = 0;
  for (long limit = sweep.first_limit; clean_in_a_row < 16; limit += kPage) {
    const LimitedRun run = RunUnderLimit(dir, limit, environment, arguments);
    const Ending ending = Classify(run, !arguments.empty());
    ++sweep.seen[ending];
    sweep.last_limit = limit;
    clean_in_a_row = ending == Ending::kClean ? clean_in_a_row + 1 : 0;
    EXPECT_NE(ending, Ending::kOther) << "limit " << limit / 1024 << " KiB: exit " << run.result.exit_code
                                      << ", signal " << run.result.killed_by << ", output [" << run.result.output
                                      << "], standard error [" << run.error_output << "]";
    if (limit - sweep.first_limit > 64L * 1024 * 1024) {
      ADD_FAILURE() << "the sweep found no end";
      break;
    }
  }
  return sweep;
}

std::string Describe(const Sweep& sweep) {
  std::string text =
      "limits " + std::to_string(sweep.first_limit / 1024) + " to " + std::to_string(sweep.last_limit / 1024) + " KiB:";
  for (const auto& [ending, count] : sweep.seen) text += std::string(" ") + Name(ending) + " " + std::to_string(count);
  return text;
}

class MemoryLimitRun : public testing::Test {
 protected:
  void SetUp() override {
    if (Sanitized()) GTEST_SKIP() << "a sanitized program maps shadow memory no address-space limit allows";
  }
};

// The heap as the C library grows it by default: the reserve kept at start
// is what runs out first.
TEST_F(MemoryLimitRun, EveryLimitEndsWithoutASignal) {
  const Sweep sweep = SweepLimits({});
  RecordProperty("sweep", Describe(sweep));
  std::cout << Describe(sweep) << "\n";
  EXPECT_GT(sweep.Count(Ending::kNotLoaded), 0) << "the sweep must start where the program cannot be loaded";
  EXPECT_GT(sweep.Count(Ending::kOutOfMemoryAtStart) + sweep.Count(Ending::kOwnReport), 0)
      << "the sweep must pass limits where memory runs out after the program started";
}

// The heap grown a page at a time, so that each limit runs out at a later
// allocation, inside the dialogue and the walk too: those end with the
// numbered report.
TEST_F(MemoryLimitRun, RunningOutDuringTheRunEndsWithTheReport) {
  const Sweep sweep = SweepLimits({"GLIBC_TUNABLES=glibc.malloc.top_pad=0"});
  RecordProperty("sweep", Describe(sweep));
  std::cout << Describe(sweep) << "\n";
  EXPECT_GT(sweep.Count(Ending::kOwnReport), 0) << "no limit ran out inside the run: " << Describe(sweep);
}

// The command line for scripts under the same limits: running out ends with
// its own line and exit code, whatever it had done by then.
TEST_F(MemoryLimitRun, TheCommandLineRunsOutWithItsOwnExitCode) {
  for (const std::vector<std::string>& environment :
       {std::vector<std::string>{}, std::vector<std::string>{"GLIBC_TUNABLES=glibc.malloc.top_pad=0"}}) {
    const Sweep sweep = SweepLimits(environment, {"abc", "XYZ", "M.SCH"});
    RecordProperty("sweep", Describe(sweep));
    std::cout << Describe(sweep) << "\n";
    EXPECT_GT(sweep.Count(Ending::kOutOfMemoryAtStart) + sweep.Count(Ending::kOwnReport), 0) << Describe(sweep);
  }
}

}  // namespace
}  // namespace tovek::testing_support
