/*
 * Starts the program as a child between two pipes and lets a test drive it step by step. Send
 * feeds its input, while ReadSome gathers its output into output_, which WaitForOutput searches
 * and Finish returns whole.
 */
#include "live_run_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace tovek::testing_support {

LiveRun::LiveRun(const RunOptions& options) {
  // A write to the input of a program that has ended must fail, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  int input[2];
  int output[2];
  // Close-on-exec keeps the test's pipe ends out of the program, which would otherwise hold its
  // own input open and never meet its end.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> environment = RunEnvironment(options.environment);
  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) ExecTovek(input[0], output[1], options, std::move(environment));
  ::close(input[0]);
  ::close(output[1]);
  input_ = input[1];
  output_fd_ = output[0];
}

LiveRun::~LiveRun() {
  if (!finished_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (output_fd_ >= 0) ::close(output_fd_);
}

void LiveRun::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(input_, bytes.data(), bytes.size());
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

void LiveRun::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void LiveRun::CloseOutput() {
  if (output_fd_ >= 0) ::close(output_fd_);
  // With -1 here ReadSome reports the end at once, so Finish goes straight to waiting for the
  // child.
  output_fd_ = -1;
}

bool LiveRun::ReadSome(int timeout_ms) {
  if (output_fd_ < 0) return false;
  pollfd ready{output_fd_, POLLIN, 0};
  // True means only that the end was not seen: a timeout adds nothing to output_.
  if (::poll(&ready, 1, timeout_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t got = ::read(output_fd_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<size_t>(got));
  return true;
}

bool LiveRun::WaitForOutput(std::string_view text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Searches all output so far, so text split between two reads is found, and so is text that came
  // before the call.
  while (output_.find(text) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return output_.find(text) != std::string::npos;
  }
  return true;
}

void LiveRun::Signal(int signal) const { ::kill(child_, signal); }

RunResult LiveRun::Finish() {
  CloseInput();
  while (ReadSome(60000)) {
  }
  int status = 0;
  ::waitpid(child_, &status, 0);
  // The child is reaped and its pid may be reused, so the destructor must not signal it.
  finished_ = true;
  RunResult result;
  result.output = output_;
  RecordStatus(status, result);
  return result;
}

}  // namespace tovek::testing_support
