// Standard input and output as the console sees them when they are
// redirected: one byte read per call, every write unbuffered.
#pragma once

#include <string>
#include <string_view>

namespace tovek {

class StandardStreams {
 public:
  virtual ~StandardStreams() = default;
  // The next byte of standard input (0..255), or -1 when the input has ended.
  // One read call per byte, so what follows the last byte used stays unread
  // for whoever shares the stream.
  virtual int ReadByte() = 0;
  // Writes all of `bytes` before returning. A failure is not noticed: the
  // bytes are lost and the run goes on.
  virtual void Write(std::string_view bytes) = 0;
  virtual bool InputIsTerminal() const = 0;
  virtual bool OutputIsTerminal() const = 0;
};

class RealStandardStreams : public StandardStreams {
 public:
  int ReadByte() override;
  void Write(std::string_view bytes) override;
  bool InputIsTerminal() const override;
  bool OutputIsTerminal() const override;
};

}  // namespace tovek
