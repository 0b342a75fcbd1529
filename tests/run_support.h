// Runs the built program as an operator's script would: standard input from
// a file, standard output collected, in a directory of the test's own.
#pragma once

#include <string>
#include <vector>

namespace tovek::testing_support {

struct RunOptions {
  std::string input;
  std::string workdir;
  // NAME=VALUE entries added to a minimal environment.
  std::vector<std::string> environment;
  // When the tests run as root, run the program as an unprivileged user so
  // that file permissions apply as they do to an operator.
  bool unprivileged = false;
};

struct RunResult {
  std::string output;
  int exit_code = -1;
  // How far into the input file the program read.
  long input_consumed = 0;
};

std::string TovekBinary();
RunResult RunTovek(const RunOptions& options);

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

// The bytes of a schedule file made of the given record texts, each padded
// with blanks to `record_length`.
std::string ScheduleFile(const std::vector<std::string>& records, size_t record_length = 430);

}  // namespace tovek::testing_support
