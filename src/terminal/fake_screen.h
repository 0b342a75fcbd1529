// A terminal screen for tests: a grid of cells that carries out the bytes the
// terminal console sends (text as UTF-8, carriage return, line feed,
// backspace, the bell, cursor position, saving and restoring it, scroll
// region, erasing below the cursor, cursor visibility and shape, the
// Alt-sends-Esc mode, the cursor keys' and the keypad's modes, and the
// questions about the cursor and the modes), so a test can read the rows and
// the cursor as an operator would see them. Any other control byte or
// sequence is recorded as unexpected.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_decoder.h"

namespace tovek {

class FakeScreen {
 public:
  FakeScreen(int rows, int width);

  void Receive(std::string_view bytes);

  // Row 1..rows as text, trailing blanks dropped.
  std::string Row(int row) const;
  // The whole screen, one line per row, trailing blanks dropped.
  std::string Text() const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The last cursor shape asked for ("0 q", "4 q", "?2c", ...), empty if none.
  const std::string& cursor_shape() const { return cursor_shape_; }
  int scroll_top() const { return top_; }
  int scroll_bottom() const { return bottom_; }
  int bells() const { return bells_; }
  // The Alt-sends-Esc mode as last set: 'h', 'l', or 0 if never.
  char alt_sends_escape() const { return alt_sends_escape_; }
  // The cursor keys' mode (DECCKM) as last set: 'h', 'l', or 0 if never.
  char cursor_keys() const { return cursor_keys_; }
  // The keypad's mode as last set: '=' application, '>' numeric, 0 never.
  char keypad() const { return keypad_; }
  // As zutty does: the mode question is not known, and its final "p" is
  // written out as text.
  void WriteOutModeQuestions() { mode_questions_as_text_ = true; }
  // The questions asked, in order: "6n", "?1036$p", "$q q".
  const std::vector<std::string>& questions() const { return questions_; }
  // Sequences and control bytes the model does not know, in order.
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  // Characters that landed by the terminal's own wrapping, which the console
  // should never lean on.
  int autowraps() const { return autowraps_; }

  void PutText(int row, std::string_view text);

 private:
  void Put(char32_t code_point);
  void LineFeed();
  void ScrollUp();
  void Sequence(const std::string& parameters, char final_byte);
  void Feed(unsigned char byte);
  // True when the byte was part of UTF-8 text and has been shown or held.
  bool TakeUtf8(unsigned char byte);
  void ControlString(const std::string& body);

  int rows_;
  int width_;
  std::vector<std::u32string> cells_;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  int top_ = 1;
  int bottom_;
  bool cursor_visible_ = true;
  std::string cursor_shape_;
  int bells_ = 0;
  int autowraps_ = 0;
  char alt_sends_escape_ = 0;
  char cursor_keys_ = 0;
  char keypad_ = 0;
  bool mode_questions_as_text_ = false;
  int saved_row_ = 1;
  int saved_column_ = 1;
  std::vector<std::string> questions_;
  std::vector<std::string> unexpected_;

  // Parser state.
  enum class State { kGround, kEscape, kCsi, kString, kStringEscape } state_ = State::kGround;
  std::string parameters_;
  Utf8Decoder utf8_;
  std::string utf8_bytes_;  // those of the character begun
};

}  // namespace tovek
