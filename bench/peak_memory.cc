// Runs a program and reports its peak resident memory, in KiB, on standard
// error: "peak_rss_kib N".
//   peak_memory [--fixed-layout] PROGRAM [ARGS...]
// Standard input and output pass to the program unchanged.
//
// The kernel carries a process's peak across exec, so the program's figure
// includes what this launcher held before the exec: it is linked statically
// and touches little, so that share stays below the program's own.
// --fixed-layout turns off address randomisation for the program: where its
// shared libraries land decides how many of their pages are mapped in
// around each page fault, and so moves the figure by some 100 KiB from run
// to run whatever the program does.

#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  const bool fixed_layout = argc > 1 && std::strcmp(argv[1], "--fixed-layout") == 0;
  if (fixed_layout) ++first;
  if (first >= argc) {
    std::fprintf(stderr, "usage: peak_memory [--fixed-layout] PROGRAM [ARGS...]\n");
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    if (fixed_layout && ::personality(ADDR_NO_RANDOMIZE) == -1) {
      std::perror("personality");
      _exit(127);
    }
    ::execv(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("wait4");
    return 1;
  }
  std::fprintf(stderr, "peak_rss_kib %ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
