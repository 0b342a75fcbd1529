#include "terminal/fake_byte_source.h"

namespace tovek {

ReadResult FakeByteSource::ReadByte(int timeout_ms) {
  for (;;) {
    if (chunk_ >= chunks_.size()) return ReadResult::End();
    const std::string& chunk = chunks_[chunk_];
    if (offset_ < chunk.size()) return ReadResult::Byte(static_cast<uint8_t>(chunk[offset_++]));
    // The end of a chunk is a pause: a read that may wait sits it out.
    if (chunk_ + 1 >= chunks_.size()) return ReadResult::End();
    if (timeout_ms == 0) return ReadResult::Timeout();
    ++chunk_;
    offset_ = 0;
    if (timeout_ms != kWaitForever) {
      ++timeouts_;
      return ReadResult::Timeout();
    }
  }
}

void FakeByteSource::DropAvailable() {
  if (chunk_ < chunks_.size()) offset_ = chunks_[chunk_].size();
}

}  // namespace tovek
