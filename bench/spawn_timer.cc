// Times whole runs of short commands, which a script's own start of a
// process would swamp: each command is started with posix_spawn, its output
// sent to /dev/null, and timed from the spawn to the end of its wait. The
// commands take turns, so a busy spell of the machine falls on all of them.
//   spawn_timer RUNS COMMAND [ARG...] [-- COMMAND [ARG...]]...
// Prints, for each command in order, one line: its times in microseconds.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

int Usage() {
  std::fprintf(stderr, "usage: spawn_timer RUNS COMMAND [ARG...] [-- COMMAND [ARG...]]...\n");
  return 2;
}

// Microseconds of one run of argv, or -1 when it could not run or failed.
long TimeOneRun(char* const* argv, const posix_spawn_file_actions_t& actions) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  long runs = 0;
  const std::string_view runs_text(argv[1]);
  const auto [end, error] = std::from_chars(runs_text.data(), runs_text.data() + runs_text.size(), runs);
  if (error != std::errc() || end != runs_text.data() + runs_text.size() || runs < 1) return Usage();

  // Each command's argv, its end marked by replacing "--" with a null.
  std::vector<char**> commands{argv + 2};
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") != 0) continue;
    argv[i] = nullptr;
    if (i + 1 >= argc) return Usage();
    commands.push_back(argv + i + 1);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::vector<long>> times(commands.size());
  for (long round = 0; round <= runs; ++round) {
    for (size_t c = 0; c < commands.size(); ++c) {
      const size_t which = (c + static_cast<size_t>(round)) % commands.size();
      const long micros = TimeOneRun(commands[which], actions);
      if (micros < 0) {
        std::fprintf(stderr, "spawn_timer: %s did not run to a clean end\n", commands[which][0]);
        return 1;
      }
      // Round 0 only brings the programs into the page cache.
      if (round > 0) times[which].push_back(micros);
    }
  }
  for (const std::vector<long>& series : times) {
    for (size_t i = 0; i < series.size(); ++i) std::printf(i == 0 ? "%ld" : " %ld", series[i]);
    std::printf("\n");
  }
  return 0;
}
