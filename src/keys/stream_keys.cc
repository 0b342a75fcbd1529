/*
 * Reads one byte per key; a negative result ends the input before the cast could make it a
 * character.
 */
#include "keys/stream_keys.h"

#include "keys/key_mapping.h"

namespace tovek {

std::optional<Key> StreamKeys::NextKey() {
  if (before_read_) before_read_();
  const int byte = streams_.ReadByte();
  if (byte < 0) return std::nullopt;
  if (byte == '\n') saw_line_feed_ = true;
  return KeyForByte(static_cast<uint8_t>(byte));
}

}  // namespace tovek
