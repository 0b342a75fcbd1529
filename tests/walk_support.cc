#include "walk_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>

namespace tovek::testing_support {

std::string LargestFile() {
  std::string file(kWalkRecords * kWalkRecordLength, '.');
  for (size_t at = 0; at < file.size(); at += kWalkRecordLength) file.replace(at, 3, "abc");
  return file;
}

namespace {


// The state letter of /proc/PID/stat is T once a stop signal has stopped it.
bool WaitUntilStopped(pid_t pid) {
  const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat(stat_path);
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && line.compare(name_end, 4, ") T ") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

bool FollowCalls(pid_t pid) {
  if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0) return false;
  ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
  int status = 0;
  if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) return false;
  // From here on it stops at every call it makes until it is let go on.
  return ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) == 0;
}

bool FreezeAtCalls(pid_t pid, const std::vector<CallMark>& marks) {
  bool in_call = false;
  size_t seen = 0;
  bool caught = marks.empty();
  int status = 0;
  while (!caught && ::waitpid(pid, &status, __WALL) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) return false;
    int pass_on = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      SyscallStop stop{};
      ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof stop), &stop);
      const CallMark& mark = marks[seen];
      // The exit of a call does not say which call it was: the entry before it does.
      if (stop.op == kSyscallEntry) {
        in_call = stop.number == static_cast<uint64_t>(mark.number) &&
                  (mark.first_argument < 0 || stop.args[0] == static_cast<uint64_t>(mark.first_argument));
      }
      if (in_call && stop.op == (mark.edge == CallEdge::kEntry ? kSyscallEntry : kSyscallExit)) {
        in_call = false;
        caught = ++seen == marks.size();
      }
    } else if (status >> 16 == 0) {
      // A signal on its way to the program: it gets it.
      pass_on = WSTOPSIG(status);
    }
    if (!caught) ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on);
  }
  if (!caught) return false;
  // Pending before the program runs on: it stops before its next
  // instruction, and a later SIGCONT cannot come before it.
  ::kill(pid, SIGSTOP);
  return ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0 && WaitUntilStopped(pid);
}

std::vector<long> CallsUpTo(pid_t pid, long last, int occurrence) {
  std::vector<long> calls;
  int seen = 0;
  int status = 0;
  while (::waitpid(pid, &status, __WALL) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) return calls;
    int pass_on = 0;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      SyscallStop stop{};
      ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof stop), &stop);
      if (stop.op == kSyscallEntry) calls.push_back(static_cast<long>(stop.number));
      if (stop.op == kSyscallEntry && stop.number == static_cast<uint64_t>(last) && ++seen == occurrence) break;
    } else if (status >> 16 == 0) {
      // A signal on its way to the program: it gets it.
      pass_on = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on);
  }
  ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return calls;
}

// Once its first pwrite has returned, the first block of the walk, which
// holds record 2, is written and nothing after it. A poll of the file would
// often come too late: the walk of the whole file takes a few milliseconds.
bool FreezeInTheWalk(pid_t pid, const std::string& path) {
  if (!FreezeAtCalls(pid, {AfterCall(SYS_pwrite64)})) return false;
  const int fd = ::open(path.c_str(), O_RDONLY);
  char start[3] = {};
  const bool rewritten = ::pread(fd, start, 3, kWalkRecordLength) == 3 && std::string(start, 3) == "xyz";
  ::close(fd);
  return rewritten;
}

std::vector<NamedSignal> EndingSignals() {
  return {{SIGTERM, "SIGTERM"},         {SIGHUP, "SIGHUP"},
          {SIGQUIT, "SIGQUIT"},         {SIGUSR1, "SIGUSR1"},
          {SIGUSR2, "SIGUSR2"},         {SIGALRM, "SIGALRM"},
          {SIGVTALRM, "SIGVTALRM"},     {SIGPROF, "SIGPROF"},
          {SIGXCPU, "SIGXCPU"},         {SIGIO, "SIGIO"},
          {SIGSTKFLT, "SIGSTKFLT"},     {SIGPWR, "SIGPWR"},
          {SIGILL, "SIGILL"},           {SIGTRAP, "SIGTRAP"},
          {SIGABRT, "SIGABRT"},         {SIGBUS, "SIGBUS"},
          {SIGFPE, "SIGFPE"},           {SIGSEGV, "SIGSEGV"},
          {SIGSYS, "SIGSYS"},           {SIGRTMIN, "SIGRTMIN"},
          {SIGRTMIN + 1, "SIGRTMIN+1"}, {SIGRTMAX - 1, "SIGRTMAX-1"},
          {SIGRTMAX, "SIGRTMAX"}};
}

size_t ReplacedPrefix(const std::string& after) {
  size_t replaced = 0;
  bool walk_ended = false;
  for (size_t index = 1; index < kWalkRecords; ++index) {
    const std::string record = after.substr(index * kWalkRecordLength, kWalkRecordLength);
    const bool edited = record.starts_with("xyz");
    EXPECT_TRUE(record.substr(3) == std::string(kWalkRecordLength - 3, '.')) << "record " << index + 1 << " is torn";
    EXPECT_TRUE(edited || record.starts_with("abc")) << "record " << index + 1;
    if (edited && walk_ended) ADD_FAILURE() << "record " << index + 1 << " rewritten after an original one";
    if (!edited) walk_ended = true;
    if (edited) ++replaced;
  }
  return replaced;
}

}  // namespace tovek::testing_support
