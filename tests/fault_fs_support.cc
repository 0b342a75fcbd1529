#include "fault_fs_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tovek::testing_support {

namespace {

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The arguments as exec wants them; `argv` must outlive them.
std::vector<char*> Pointers(std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return pointers;
}

int WaitFor(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs a program found on PATH with its arguments (no shell), its streams
// on /dev/null; true when it exits with 0.
bool RunQuietly(std::vector<std::string> argv) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
    ::execvp(argv[0].c_str(), Pointers(argv).data());
    ::_exit(127);
  }
  const int status = WaitFor(child);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Ending(int status) {
  if (WIFEXITED(status)) return "it exited with " + std::to_string(WEXITSTATUS(status));
  return std::string("it was killed by ") + ::strsignal(WTERMSIG(status));
}

// In the forked child: the file system's process, its output in `log`, the
// write end of the ready pipe its only descriptor past the standard three.
// It is told to end should the test die first, so no mount outlives it.
[[noreturn]] void ExecFileSystem(std::vector<std::string> argv, int ready, const std::string& log) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int null = ::open("/dev/null", O_RDONLY);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null < 0 || out < 0) ::_exit(126);
  ::dup2(null, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(out, STDERR_FILENO);
  ::fcntl(ready, F_SETFD, 0);
  ::close_range(3, static_cast<unsigned>(ready) - 1, 0);
  ::close_range(static_cast<unsigned>(ready) + 1, ~0U, 0);
  ::execv(argv[0].c_str(), Pointers(argv).data());
  ::_exit(127);
}

}  // namespace

FaultFsMount::FaultFsMount(const std::vector<std::string>& faults) {
  why_not_ = WhyItCannotMount();
  if (why_not_.empty()) Mount(faults);
}

FaultFsMount::~FaultFsMount() {
  if (mounted_) Unmount();
}

std::string FaultFsMount::WhyItCannotMount() {
  if (std::string(TOVEK_FAULT_FS).empty()) {
    return "libfuse3 was not found when the build was configured, so the tests' FUSE file system was not built "
           "(scripts/ensure-tools test installs fuse3 and libfuse3-dev; then configure the build again)";
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    return std::string("this machine gives no /dev/fuse to open (") + std::strerror(errno) + ")";
  }
  if (::geteuid() != 0 && !ProgramOnPath("fusermount3")) {
    return "the tests do not run as root, and fusermount3 (package fuse3), which mounts FUSE for other users, is "
           "not installed";
  }
  return "";
}

void FaultFsMount::Mount(const std::vector<std::string>& faults) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    why_not_ = std::string("no pipe for the mount (") + std::strerror(errno) + ")";
    return;
  }
  std::vector<std::string> argv = {TOVEK_FAULT_FS};
  argv.insert(argv.end(), faults.begin(), faults.end());
  argv.push_back("--ready-fd=" + std::to_string(ready[1]));
  argv.push_back(source_.path());
  argv.push_back(mount_point_.path());
  const std::string log = log_dir_.Join("log");
  file_system_ = ::fork();
  if (file_system_ == 0) ExecFileSystem(argv, ready[1], log);
  ::close(ready[1]);
  if (file_system_ < 0) {
    ::close(ready[0]);
    why_not_ = std::string("no process for the tests' FUSE file system (") + std::strerror(errno) + ")";
    return;
  }
  // The file system writes its byte once the kernel has sent it the mount's
  // first request; it closes the pipe unread when it ends first.
  char byte = 0;
  ssize_t got = 0;
  while ((got = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (got == 1) {
    mounted_ = true;
    return;
  }
  const int status = WaitFor(file_system_);
  why_not_ = "the tests' FUSE file system did not mount (" + Ending(status) + "): " + log_dir_.Read("log");
}

void FaultFsMount::Unmount() {
  // A process that has just been killed may not yet have let go of a
  // directory in the mount; a lazy unmount then waits for it.
  const std::string& where = mount_point_.path();
  const bool unmounted =
      ProgramOnPath("fusermount3")
          ? RunQuietly({"fusermount3", "-u", where}) || RunQuietly({"fusermount3", "-u", "-z", where})
          : ::umount2(where.c_str(), 0) == 0 || ::umount2(where.c_str(), MNT_DETACH) == 0;
  // Unmounted, it ends by itself once the last file in it is closed.
  if (!unmounted) ::kill(file_system_, SIGTERM);
  WaitFor(file_system_);
}

}  // namespace tovek::testing_support
