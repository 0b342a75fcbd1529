#include "run_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tovek::testing_support {

std::string TovekBinary() {
  // A test of an installed copy names it here.
  if (const char* installed = std::getenv("TOVEK_BINARY_OVERRIDE")) return installed;
  return TOVEK_BINARY;
}

RunResult RunTovek(const RunOptions& options) {
  ScratchDir input_dir;
  input_dir.Write("input", options.input);
  const int input = ::open(input_dir.Join("input").c_str(), O_RDONLY);
  int output[2];
  if (input < 0 || ::pipe(output) != 0) throw std::runtime_error("cannot set up the streams");

  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string binary = TovekBinary();

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    if (::chdir(options.workdir.c_str()) != 0) ::_exit(120);
    if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(121);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execve(binary.c_str(), argv, envp.data());
    ::_exit(122);
  }
  ::close(output[1]);
  RunResult result;
  char buffer[4096];
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<size_t>(got));
  ::close(output[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The child shared this open file description, so its offset is the child's.
  result.input_consumed = ::lseek(input, 0, SEEK_CUR);
  ::close(input);
  return result;
}

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/tovek-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Open to the unprivileged user that some runs switch to.
  ::chmod(path_.c_str(), 0777);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(Join(name), std::ios::binary) << bytes;
  ::chmod(Join(name).c_str(), 0666);
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(Join(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ScheduleFile(const std::vector<std::string>& records, size_t record_length) {
  std::string file;
  for (std::string record : records) {
    record.resize(record_length, ' ');
    file += record;
  }
  return file;
}

}  // namespace tovek::testing_support
