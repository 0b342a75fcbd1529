// Bytes for the key decoder in tests: chunks of bytes with a pause between
// each chunk and the next, long enough for any timeout to run out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/byte_source.h"

namespace tovek {

class FakeByteSource : public ByteSource {
 public:
  explicit FakeByteSource(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {}

  ReadResult ReadByte(int timeout_ms) override;

  // Drops the bytes that have arrived and not been read: the rest of the
  // current chunk.
  void DropAvailable();

  // The bytes that have arrived are all read; a read that may wait would
  // sit out a pause now.
  bool AtPause() const { return chunk_ + 1 < chunks_.size() && offset_ >= chunks_[chunk_].size(); }

  // Moves past the pause at which the bytes stand.
  void SkipPause() {
    ++chunk_;
    offset_ = 0;
  }

  // Times a read waited for a byte that was not yet there.
  int timeouts() const { return timeouts_; }

 private:
  std::vector<std::string> chunks_;
  size_t chunk_ = 0;
  size_t offset_ = 0;
  int timeouts_ = 0;
};

}  // namespace tovek
