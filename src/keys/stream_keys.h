// Keys that are the bytes of redirected standard input.
#pragma once

#include <functional>
#include <optional>

#include "keys/reply_keys.h"
#include "terminal/standard_streams.h"

namespace tovek {

class StreamKeys : public ReplyKeys {
 public:
  // `before_read` runs before each byte is awaited: a screen that buffers
  // its output shows everything first.
  explicit StreamKeys(StandardStreams& streams, std::function<void()> before_read = {})
      : streams_(streams), before_read_(std::move(before_read)) {}

  std::optional<Key> NextKey() override;
  // From redirected input a group of characters closes only at 16
  // characters or at an editing code.
  bool KeyWaiting() override { return true; }
  // A line feed came in among the keys.
  bool saw_line_feed() const { return saw_line_feed_; }

 private:
  StandardStreams& streams_;
  std::function<void()> before_read_;
  bool saw_line_feed_ = false;
};

}  // namespace tovek
