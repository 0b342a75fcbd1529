/*
 * Turns keys into changes of a reply held in memory. Characters collect in a pending group of at
 * most 16, and ApplyKey places that group before it acts on an editing code, so the code works on
 * the text typed ahead of it. Typed characters, Tab and Right arrow at the end add text through
 * PlaceGroup, which guards the length limit. The helpers rely on the cursor not passing the end of
 * the reply, and keep it so.
 */
#include "console/reply_editor.h"

#include <algorithm>

namespace tovek {

namespace {

bool IsWordCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool PlaceGroup(ReplyEditor& e, const std::string& group) {
  // The length is worked out before anything changes, so a refused group leaves the reply
  // untouched. Overwriting at cursor 1 of "ab" with three characters gives max(2, 1 + 3) = 4,
  // while overwriting well inside a full reply stays at 255.
  const size_t new_length =
      e.insert_mode ? e.reply.size() + group.size() : std::max(e.reply.size(), e.cursor + group.size());
  if (new_length > kMaxReplyLength) return false;
  if (e.insert_mode) {
    e.reply.insert(e.cursor, group);
  } else {
    e.reply.replace(e.cursor, std::min(group.size(), e.reply.size() - e.cursor), group);
  }
  e.cursor += group.size();
  return true;
}

void Backspace(ReplyEditor& e) {
  if (e.reply.empty()) return;
  // At the start there is nothing before the cursor, so the first character goes instead and the
  // cursor stays at 0.
  if (e.cursor == 0) {
    e.reply.erase(0, 1);
    return;
  }
  e.reply.erase(e.cursor - 1, 1);
  --e.cursor;
}

void DeleteUnderCursor(ReplyEditor& e) {
  if (e.cursor < e.reply.size()) e.reply.erase(e.cursor, 1);
}

void MoveLeft(ReplyEditor& e) {
  if (e.cursor > 0) --e.cursor;
}

// At the end of the reply Right arrow types a blank, as the space bar would.
bool MoveRight(ReplyEditor& e) {
  if (e.cursor < e.reply.size()) {
    ++e.cursor;
    return true;
  }
  return PlaceGroup(e, " ");
}

// From 9 in "one two  " the first loop skips the blanks back to 7, the second the word back to 4.
void WordLeft(ReplyEditor& e) {
  while (e.cursor > 0 && !IsWordCharacter(e.reply[e.cursor - 1])) --e.cursor;
  while (e.cursor > 0 && IsWordCharacter(e.reply[e.cursor - 1])) --e.cursor;
}

void WordRight(ReplyEditor& e) {
  while (e.cursor < e.reply.size() && IsWordCharacter(e.reply[e.cursor])) ++e.cursor;
  while (e.cursor < e.reply.size() && !IsWordCharacter(e.reply[e.cursor])) ++e.cursor;
}

void DeleteToEnd(ReplyEditor& e) { e.reply.erase(e.cursor); }

void EraseReply(ReplyEditor& e) {
  e.reply.clear();
  e.cursor = 0;
}

// Blanks to the next stop of 8, counted from the start of the reply.
bool Tab(ReplyEditor& e) { return PlaceGroup(e, std::string(8 - e.cursor % 8, ' ')); }

bool IsSilentFunctionKey(uint8_t code) { return code >= code::kF1 && code <= code::kF12; }

// Moving the cursor, Ctrl-End, Esc, Enter and Ctrl-J switch insert mode off;
// every other key leaves it as it is.
bool EndsInsertMode(uint8_t editing_code) {
  switch (editing_code) {
    case code::kLeft:
    case code::kRight:
    case code::kHome:
    case code::kEnd:
    case code::kWordLeft:
    case code::kWordRight:
    case code::kDeleteToEnd:
    case code::kErase:
    case code::kEnter:
    case code::kCtrlEnter: return true;
    default: return false;
  }
}

// Acts on one editing code; the pending group has been placed already.
void ActOnCode(ReplyEditor& e, uint8_t c, EditEffect& effect) {
  // Without this return the function keys would reach the default case and beep.
  if (IsSilentFunctionKey(c)) return;
  switch (c) {
    case code::kEnter: effect.enter = true; break;
    case code::kBackspace: Backspace(e); break;
    case code::kDelete: DeleteUnderCursor(e); break;
    case code::kLeft: MoveLeft(e); break;
    case code::kRight:
      if (!MoveRight(e)) ++effect.beeps;
      break;
    case code::kHome: e.cursor = 0; break;
    case code::kEnd: e.cursor = e.reply.size(); break;
    case code::kWordLeft: WordLeft(e); break;
    case code::kWordRight: WordRight(e); break;
    case code::kDeleteToEnd: DeleteToEnd(e); break;
    case code::kErase: EraseReply(e); break;
    case code::kTab:
      if (!Tab(e)) ++effect.beeps;
      break;
    case code::kInsert: e.insert_mode = !e.insert_mode; break;
    case code::kKeyLabels: effect.toggle_key_labels = true; break;
    case code::kBreak:
      e.cursor = e.reply.size();
      effect.brk = true;
      break;
    case code::kCtrlEnter: break;
    default: ++effect.beeps; break;
  }
  if (EndsInsertMode(c)) e.insert_mode = false;
}

}  // namespace

bool PlacePendingGroup(ReplyEditor& editor) {
  if (editor.pending.empty()) return true;
  const std::string group = std::move(editor.pending);
  // A moved-from string may still hold characters, so it is emptied explicitly; a group that
  // PlaceGroup refuses is gone all the same.
  editor.pending.clear();
  return PlaceGroup(editor, group);
}

EditEffect ApplyKey(ReplyEditor& editor, Key key) {
  EditEffect effect;
  if (key.is_character()) {
    // The 17th character in a row places the 16 before it, and starts the next group even when
    // those are refused.
    if (editor.pending.size() >= kMaxPendingGroup && !PlacePendingGroup(editor)) ++effect.beeps;
    editor.pending.push_back(static_cast<char>(key.value));
    return effect;
  }
  if (!PlacePendingGroup(editor)) ++effect.beeps;
  ActOnCode(editor, key.value, effect);
  return effect;
}

}  // namespace tovek
