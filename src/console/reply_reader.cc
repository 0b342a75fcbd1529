/*
 * Keys are applied one by one to a local ReplyEditor, and the echo is refreshed after each, until
 * Enter, a break or the end of the input.
 */
#include "console/reply_reader.h"

namespace tovek {

std::optional<EditedReply> EditReply(ReplyKeys& keys, ReplyEcho& echo) {
  ReplyEditor editor;
  echo.Refresh(editor);
  for (;;) {
    // Done before NextKey, which may block while the group is still undrawn.
    if (!editor.pending.empty() && !keys.KeyWaiting()) {
      if (!PlacePendingGroup(editor)) echo.Beep();
      echo.Refresh(editor);
    }
    const std::optional<Key> key = keys.NextKey();
    if (!key) return std::nullopt;
    const EditEffect effect = ApplyKey(editor, *key);
    for (int i = 0; i < effect.beeps; ++i) echo.Beep();
    if (effect.toggle_key_labels) echo.ToggleKeyLabels();
    echo.Refresh(editor);
    if (effect.brk) return EditedReply{ReplyResult::Ending::kBreak, editor};
    if (effect.enter) return EditedReply{ReplyResult::Ending::kEnter, editor};
  }
}

}  // namespace tovek
