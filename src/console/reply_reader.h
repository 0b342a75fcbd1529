// Runs the reply editor over a source of keys, drawing through an echo, until
// Enter or a break. Shared by every console.
#pragma once

#include <optional>

#include "console/console.h"
#include "console/reply_editor.h"
#include "keys/key.h"
#include "keys/reply_keys.h"

namespace tovek {

class ReplyEcho {
 public:
  virtual ~ReplyEcho() = default;
  // The reply has changed (or may have): show it as it now stands.
  virtual void Refresh(const ReplyEditor& editor) = 0;
  virtual void Beep() = 0;
  virtual void ToggleKeyLabels() = 0;
};

struct EditedReply {
  ReplyResult::Ending ending;
  ReplyEditor editor;
};

// nullopt when the input ends before Enter.
std::optional<EditedReply> EditReply(ReplyKeys& keys, ReplyEcho& echo);

}  // namespace tovek
