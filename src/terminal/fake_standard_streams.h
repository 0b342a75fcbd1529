// Standard streams for tests: input from a string, output collected.
#pragma once

#include "terminal/standard_streams.h"

namespace tovek {

class FakeStandardStreams : public StandardStreams {
 public:
  explicit FakeStandardStreams(std::string input) : input_(std::move(input)) {}
  int ReadByte() override;
  // Writes run together; where one call ended and the next began is not kept.
  void Write(std::string_view bytes) override { output_ += bytes; }
  // Both streams answer as redirected ones do.
  bool InputIsTerminal() const override { return false; }
  bool OutputIsTerminal() const override { return false; }

  const std::string& output() const { return output_; }
  // The read position doubles as the count, as reads at the end don't move it.
  size_t bytes_read() const { return next_; }

 private:
  std::string input_;
  size_t next_ = 0;
  std::string output_;
};

}  // namespace tovek
