// Standard output while it is redirected: bytes as they are, and the output
// column that the item-fit rule reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/reply_editor.h"
#include "terminal/standard_streams.h"

namespace tovek {

class RedirectedOutput {
 public:
  explicit RedirectedOutput(StandardStreams& streams) : streams_(streams) {}

  // Back to column 1 after a line end, one more for every other byte.
  void Put(std::string_view bytes);
  void LineEnd() { Put("\r\n"); }
  // The reply at its Enter: moving the cursor to the end writes the rest of
  // the reply, then the reply is written whole (once, when the cursor was
  // already at the end), then the line end.
  void PutEnteredReply(const ReplyEditor& editor);

  int64_t column() const { return column_; }

 private:
  StandardStreams& streams_;
  int64_t column_ = 1;
};

}  // namespace tovek
