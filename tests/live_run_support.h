// A run of the built program that the test takes part in while it goes:
// input is a pipe written a piece at a time, output is read as it comes,
// and the test may signal the program or stop listening in between.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "run_support.h"

namespace tovek::testing_support {

class LiveRun {
 public:
  explicit LiveRun(const RunOptions& options);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  pid_t pid() const { return child_; }
  void Send(std::string_view bytes);
  // The program's next read of its input meets the end.
  void CloseInput();
  // Nobody reads the program's output any more: its next write meets a
  // closed pipe.
  void CloseOutput();
  // Reads output until it holds `text` (true), the program closes it, or
  // `timeout_ms` passes (false).
  bool WaitForOutput(std::string_view text, int timeout_ms = 20000);
  void Signal(int signal) const;
  // Closes the input, reads the rest of the output and waits for the end.
  RunResult Finish();
  const std::string& output() const { return output_; }

 private:
  // Takes what output is there within `timeout_ms`; false at its end.
  bool ReadSome(int timeout_ms);

  pid_t child_ = -1;
  int input_ = -1;
  int output_fd_ = -1;
  std::string output_;
  bool finished_ = false;
};

}  // namespace tovek::testing_support
