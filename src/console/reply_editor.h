// The reply line editor's state and its editing keys, one small function per
// key, with no I/O: the consoles feed keys in and draw the echo from the state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "keys/key.h"

namespace tovek {

inline constexpr size_t kMaxReplyLength = 255;
inline constexpr size_t kMaxPendingGroup = 16;

struct ReplyEditor {
  std::string reply;
  size_t cursor = 0;
  bool insert_mode = false;
  // Characters taken from the source but not yet placed in the reply.
  std::string pending;
};

// What the console must do after a key, besides redrawing the echo.
struct EditEffect {
  int beeps = 0;
  bool toggle_key_labels = false;
  bool enter = false;
  bool brk = false;
};

// Places the pending group at the cursor in the current mode. false (and
// nothing changes but the group being dropped) when the reply would pass
// 255 characters: the caller beeps.
bool PlacePendingGroup(ReplyEditor& editor);

// Takes one key. A character joins the pending group (placing a full group
// first); an editing code places the group and then acts.
EditEffect ApplyKey(ReplyEditor& editor, Key key);

}  // namespace tovek
