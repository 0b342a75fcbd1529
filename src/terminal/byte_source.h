// Where the key decoder takes its bytes from: the terminal in the program,
// a script of bytes and pauses in tests.
#pragma once

#include <cstdint>

namespace tovek {

struct ReadResult {
  enum class Kind : uint8_t { kByte, kTimeout, kEnd };
  Kind kind = Kind::kEnd;
  uint8_t byte = 0;

  static constexpr ReadResult Byte(uint8_t value) { return {Kind::kByte, value}; }
  static constexpr ReadResult Timeout() { return {Kind::kTimeout, 0}; }
  static constexpr ReadResult End() { return {Kind::kEnd, 0}; }
};

inline constexpr int kWaitForever = -1;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // One byte, waiting at most `timeout_ms` (kWaitForever: until one comes).
  // kEnd when the terminal has gone away.
  virtual ReadResult ReadByte(int timeout_ms) = 0;
};

}  // namespace tovek
