/*
 * Runs the program under test in a child process and gathers what a test compares: its output, its
 * exit code and how much input it took. The public run functions all go through Run, which forks;
 * the child half, ExecTovek, sets up streams, signals and user before the exec, while the parent
 * drains the pipe and then reaps the child. Input comes from a file, not a pipe, so that its
 * offset can be read afterwards. The remaining helpers build the exact texts and file maps that
 * runs are checked against.
 */
#include "run_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace tovek::testing_support {

std::string TovekBinary() {
  // A test of an installed copy names it here.
  if (const char* installed = std::getenv("TOVEK_BINARY_OVERRIDE")) return installed;
  return TOVEK_BINARY;
}

// Answers for the build of the tests themselves, at compile time. The __has_feature test has an
// #if of its own because a compiler without it could not parse the expression.
bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

std::vector<std::string> RunEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  for (const std::string& entry : extra) {
    // An entry given replaces the default of the same name.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    // The name keeps its equals sign, so an entry for PATH= removes the default PATH=/usr/bin:/bin
    // but would leave a PATHS= alone.
    std::erase_if(environment, [&](const std::string& e) { return e.starts_with(name); });
    environment.push_back(entry);
  }
  return environment;
}

// Runs in the forked child and never returns: it ends in the exec or in _exit, with 120 for the
// folder, 121 for the user and 122 for the exec itself.
void ExecTovek(int input, int output, const RunOptions& options, std::vector<std::string> environment,
               const std::vector<int>& closed, const ExecExtras& extras, const std::string& binary) {
  // These pointers lead into the strings of environment, which must stay unchanged until execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The program starts with the signal handling any program gets, not the test's.
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::dup2(input, STDIN_FILENO);
  ::dup2(output, STDOUT_FILENO);
  if (extras.error_output >= 0) ::dup2(extras.error_output, STDERR_FILENO);
  if (::chdir(options.workdir.c_str()) != 0) ::_exit(120);
  // Closing comes after the dup2 calls, which would otherwise open the same numbers again.
  for (const int fd : closed) ::close(fd);
  // The group goes first, since after setuid the process may no longer change it.
  if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(121);
  std::vector<std::string> arguments = extras.arguments;
  std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execve(binary.c_str(), argv.data(), envp.data());
  ::_exit(122);
}

// A signal death is folded into the exit code as a shell does it: signal 9 gives 137, with
// killed_by 9 to tell it from a plain exit with 137.
void RecordStatus(int status, RunResult& result) {
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.killed_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

RunResult RunTovek(const RunOptions& options) { return RunTovekWithout(options, {}); }

namespace {

RunResult Run(const RunOptions& options, const std::vector<int>& closed, ExecExtras extras, bool collect_errors) {
  ScratchDir input_dir;
  input_dir.Write("input", options.input);
  if (collect_errors) {
    // Close-on-exec drops this descriptor at the exec; the dup2 copy on standard error does not
    // inherit the flag.
    extras.error_output = ::open(input_dir.Join("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (extras.error_output < 0) throw std::runtime_error("cannot set up standard error");
  }
  const int input = ::open(input_dir.Join("input").c_str(), O_RDONLY);
  int output[2];
  if (input < 0 || ::pipe(output) != 0) throw std::runtime_error("cannot set up the streams");
  std::vector<std::string> environment = RunEnvironment(options.environment);
  // The unprivileged user may not reach the build tree (a clone in a 0700
  // home folder, or one made under umask 077), so it runs a copy of the
  // program from a scratch folder open to everyone.
  std::optional<ScratchDir> reachable;
  std::string binary = TovekBinary();
  if (options.unprivileged && ::geteuid() == 0) {
    reachable.emplace();
    const std::string copy = reachable->Join("tovek");
    std::filesystem::copy_file(binary, copy);
    // Leaves 0755, so the other user can read and execute the copy.
    std::filesystem::permissions(copy, std::filesystem::perms::all & ~std::filesystem::perms::others_write &
                                           ~std::filesystem::perms::group_write);
    binary = copy;
  }

  const pid_t child = ::fork();
  if (child == 0) {
    ::close(output[0]);
    ExecTovek(input, output[1], options, std::move(environment), closed, extras, binary);
  }
  ::close(output[1]);
  RunResult result;
  char buffer[4096];
  // Reads to end of file before waiting, because a child blocked on a full pipe would never exit.
  // The end arrives only once every write end is closed, the parent's included.
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<size_t>(got));
  ::close(output[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  RecordStatus(status, result);
  // The child shared this open file description, so its offset is the child's.
  result.input_consumed = ::lseek(input, 0, SEEK_CUR);
  ::close(input);
  if (collect_errors) {
    ::close(extras.error_output);
    result.error_output = input_dir.Read("errors");
  }
  return result;
}

}  // namespace

RunResult RunTovekWithout(const RunOptions& options, const std::vector<int>& closed) {
  return Run(options, closed, {}, /*collect_errors=*/false);
}

RunResult RunTovekWithArguments(const RunOptions& options, const std::vector<std::string>& arguments) {
  // The -1 is a placeholder that Run overwrites, as it collects errors here.
  return Run(options, {}, ExecExtras{arguments, -1}, /*collect_errors=*/true);
}

// Lists the top level only; a subfolder or FIFO appears under its name with a marker and is not
// opened.
Files FilesIn(const ScratchDir& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? dir.Read(name) : std::string("<not a file>");
  }
  return files;
}

// Works on its own copy of the map; it can add or replace entries but not remove one.
Files With(Files files, const Files& changed) {
  for (const auto& [name, bytes] : changed) files[name] = bytes;
  return files;
}

const std::string kOpening =
    "ZEB Schedule File Search and Replace Utility\r\n\r\n"
    "Make SURE you have made a backup copy of your file!\r\n\r\n"
    "Enter name of schedule file (include .SCH): ";

std::string Dialogue(const std::string& name, const std::string& search, const std::string& replacement) {
  return kOpening + name + "\r\nSearch for  : " + search + "\r\nReplace with: " + replacement +
         "\r\n\r\nAre you sure? ";
}

std::string Report(const std::string& message, const std::string& address) {
  return "\r\n" + message + " in module TOVEK    at address " + address + "\r\n";
}

std::string Done(long count) { return "Done.\r\n " + std::to_string(count) + " strings were replaced.\r\n"; }

// Lowers only the soft limit, so it can be raised again without privilege. The child inherits it,
// and so does the input file Run writes meanwhile. With 860 bytes, offsets 0 to 859 stay writable.
// False means the limit could not be set, and run was not called, or could not be restored.
bool WithFileSizeLimit(uint64_t bytes, const std::function<void()>& run) {
  rlimit before{};
  if (::getrlimit(RLIMIT_FSIZE, &before) != 0) return false;
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) return false;
  run();
  return ::setrlimit(RLIMIT_FSIZE, &before) == 0;
}

}  // namespace tovek::testing_support
