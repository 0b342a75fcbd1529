/*
 * Brings the terminal's line into step with the editor by comparing the new reply with the text
 * last shown and writing only from the first difference on.
 */
#include "console/plain_echo.h"

#include <algorithm>

namespace tovek {

void PlainEcho::Refresh(const ReplyEditor& editor) {
  last_ = editor;
  const std::string& reply = editor.reply;
  const size_t shorter = std::min(shown_.size(), reply.size());
  const size_t common = static_cast<size_t>(
      std::mismatch(shown_.begin(), shown_.begin() + static_cast<long>(shorter), reply.begin()).first - shown_.begin());
  if (common < std::max(shown_.size(), reply.size())) {
    MoveTo(common);
    screen_.WriteInLine(std::string_view(reply).substr(common));
    at_ = reply.size();
    // Going from "abcd" to "abd" writes "d" at index 2 and one blank after it, which leaves at_ at
    // 4; the MoveTo below backs up from there.
    if (shown_.size() > reply.size()) {
      screen_.WriteInLine(std::string(shown_.size() - reply.size(), ' '));
      at_ = shown_.size();
    }
    shown_ = reply;
  }
  MoveTo(editor.cursor);
  screen_.Flush();
}

void PlainEcho::MoveTo(size_t index) {
  if (index < at_) {
    screen_.Back(static_cast<int>(at_ - index));
  } else if (index > at_) {
    screen_.WriteInLine(std::string_view(shown_).substr(at_, index - at_));
  }
  at_ = index;
}

void PlainEcho::Redraw() {
  shown_.clear();
  at_ = 0;
  Refresh(last_);
}

}  // namespace tovek
