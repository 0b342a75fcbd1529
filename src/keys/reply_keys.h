// Where the reply editor takes its keys from: the key decoder at a
// terminal, the bytes of redirected standard input otherwise.
#pragma once

#include <optional>

#include "keys/key.h"

namespace tovek {

class ReplyKeys {
 public:
  virtual ~ReplyKeys() = default;
  // Waits for the next key; nullopt when the input has ended.
  virtual std::optional<Key> NextKey() = 0;
  // Whether another key is already waiting. While one is, typed characters
  // gather into a group; from redirected input groups close only at 16
  // characters or an editing code, so this is always true there.
  virtual bool KeyWaiting() = 0;
};

}  // namespace tovek
