// The program's side of the conversation with the operator. One
// implementation serves redirected standard input and output as plain bytes;
// another drives a terminal. The main procedure and the failure ending talk
// only to this interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

struct ReplyResult {
  enum class Ending { kEnter, kBreak };
  Ending ending = Ending::kEnter;
  std::string text;
  // Typed at a terminal that speaks UTF-8: the bytes from 80h on stand for
  // the glyphs the typist saw, not for bytes typed as they are.
  bool typed_as_glyphs = false;
  // A character was typed that reached the reply as another one or not at
  // all (one that no byte shows, or a look-alike taken for a byte's glyph).
  bool character_changed = false;
};

class Console {
 public:
  virtual ~Console() = default;

  virtual bool InputRedirected() const = 0;
  virtual bool OutputRedirected() const = 0;

  // The item-fit rule, the text, a line end.
  virtual void PrintLine(std::string_view text) = 0;
  // The item-fit rule and the text; the line stays open.
  virtual void PrintText(std::string_view text) = 0;
  // " 3 ", "-5 ": sign position, digits, one blank; item-fit rule first.
  virtual void PrintCount(int64_t count) = 0;

  // Writes the prompt (no item-fit rule) and edits one reply until Enter,
  // then makes the line end. On Ctrl-C or Ctrl-Break the cursor is left just
  // after the reply's text and kBreak is returned. Raises 62 when redirected
  // input ends before Enter.
  virtual ReplyResult ReadReply(std::string_view prompt) = 0;

  // Waits for one key, not echoed: one byte, or two for a key without a
  // character. nullopt when the input has ended.
  virtual std::optional<std::string> WaitKey() = 0;

  // Text of the failure ending ("\r\n" is a line end), written as it stands
  // with no item-fit rule: the report, "*Break*".
  virtual void WriteFailureText(std::string_view text) = 0;
  // Drops keys typed ahead (at a terminal; redirected input is left alone).
  virtual void DiscardTypeAhead() = 0;
  // The acknowledgement: a line end, "Hit any key to return to system", a
  // short pause, type-ahead dropped, one key, type-ahead dropped, a line end.
  virtual void WaitForAnyKey() = 0;
  // Gives the console back as it was found. Safe to call more than once.
  virtual void Restore() = 0;
};

}  // namespace tovek
