/*
 * Plays the bytes a console sends onto a grid of cells, one byte at a time. Each byte goes through
 * a small state machine: in the ground state it is text or a control, otherwise it joins an escape
 * sequence that is carried out once its last byte comes. The state outlives a call, so a sequence
 * or a UTF-8 character may be split between two writes. Rows and columns count from 1 as in the
 * sequences, while the grid is indexed from 0.
 */
#include "terminal/fake_screen.h"

#include <algorithm>

#include "text/cp437.h"

namespace tovek {

namespace {

// Starts with one zero, so the result is never empty and n[0] may be read even for a bare
// sequence: "" gives {0}, "12;40" gives {12, 40}, "5;" gives {5, 0}. Other characters, such as
// '?', are skipped.
std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> values(1, 0);
  for (const char c : parameters) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  return values;
}

std::string Utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) out += EncodeUtf8(c);
  return out;
}

}  // namespace

FakeScreen::FakeScreen(int rows, int width)
    : rows_(rows), width_(width), cells_(rows, std::u32string(width, U' ')), bottom_(rows) {}

// Writes straight into the cells, one byte to a cell, without moving the cursor; what passes the
// right edge is dropped. The row must lie in 1..rows.
void FakeScreen::PutText(int row, std::string_view text) {
  std::u32string& line = cells_[row - 1];
  for (size_t i = 0; i < text.size() && i < line.size(); ++i) line[i] = static_cast<unsigned char>(text[i]);
}

std::string FakeScreen::Row(int row) const {
  std::u32string line = cells_[row - 1];
  while (!line.empty() && line.back() == U' ') line.pop_back();
  return Utf8(line);
}

std::string FakeScreen::Text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += Row(r) + "\n";
  return out;
}

void FakeScreen::Receive(std::string_view bytes) {
  for (const char c : bytes) Feed(static_cast<unsigned char>(c));
}

void FakeScreen::Feed(unsigned char byte) {
  switch (state_) {
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        parameters_.clear();
      } else if (byte == 'P') {
        state_ = State::kString;
        parameters_.clear();
      } else if (byte == '7') {
        saved_row_ = row_;
        saved_column_ = column_;
        state_ = State::kGround;
      } else if (byte == '8') {
        row_ = saved_row_;
        column_ = saved_column_;
        pending_wrap_ = false;
        state_ = State::kGround;
      } else {
        unexpected_.push_back(std::string("ESC ") + static_cast<char>(byte));
        state_ = State::kGround;
      }
      return;
    case State::kCsi:
      // '?', ';', '$' and the space all lie below 40h, so they are gathered with the digits and
      // only the final byte ends the sequence.
      if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::kGround;
        Sequence(parameters_, static_cast<char>(byte));
      } else {
        parameters_.push_back(static_cast<char>(byte));
      }
      return;
    case State::kString:
      if (byte == 0x1B) {
        state_ = State::kStringEscape;
      } else {
        parameters_.push_back(static_cast<char>(byte));
      }
      return;
    case State::kStringEscape:
      state_ = State::kGround;
      if (byte == '\\') {
        ControlString(parameters_);
      } else {
        unexpected_.push_back("unended string " + parameters_);
      }
      return;
    case State::kGround: break;
  }
  // Comes before the controls, since a control byte may cut a character short: the held bytes must
  // be shown before a carriage return moves the cursor.
  if (TakeUtf8(byte)) return;
  switch (byte) {
    case 0x1B: state_ = State::kEscape; return;
    case '\r':
      column_ = 1;
      pending_wrap_ = false;
      return;
    case '\n': LineFeed(); return;
    case 0x07: ++bells_; return;
    case '\b':
      if (column_ > 1) --column_;
      pending_wrap_ = false;
      return;
    default: break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    unexpected_.push_back("control " + std::to_string(byte));
    return;
  }
  Put(byte);
}

// Bytes that are no UTF-8 show as themselves in this model, as on a
// terminal set to a character set of one byte a character: outside UTF-8
// the console sends bytes 80h..FFh as they are.
bool FakeScreen::TakeUtf8(unsigned char byte) {
  if (byte < 0x80 && utf8_bytes_.empty()) return false;
  const Utf8Step step = utf8_.Feed(byte);
  switch (step.kind) {
    case Utf8Step::Kind::kMore: utf8_bytes_.push_back(static_cast<char>(byte)); return true;
    case Utf8Step::Kind::kCodePoint:
      utf8_bytes_.clear();
      Put(step.code_point);
      return true;
    case Utf8Step::Kind::kRefused: break;
  }
  // A byte to be fed again is not part of the broken character. The held bytes are cleared before
  // that second try, so an ASCII byte then returns false at once and is handled as a control or
  // plain text.
  if (!step.feed_again) utf8_bytes_.push_back(static_cast<char>(byte));
  for (const char c : utf8_bytes_) Put(static_cast<unsigned char>(c));
  utf8_bytes_.clear();
  // The byte that could not continue the character begins what follows.
  return !step.feed_again || TakeUtf8(byte);
}

// A character in the last column leaves the cursor there and only marks a wrap as due. At width 80
// the 80th character causes no wrap, and a carriage return then cancels the mark; an 81st
// character moves to the next row and is counted.
void FakeScreen::Put(char32_t code_point) {
  if (pending_wrap_) {
    ++autowraps_;
    column_ = 1;
    LineFeed();
  }
  cells_[row_ - 1][column_ - 1] = code_point;
  if (column_ == width_) {
    pending_wrap_ = true;
  } else {
    ++column_;
  }
}

// Keeps the column. With a region of rows 1 to 20 on a screen of 24, row 20 scrolls the region,
// row 22 moves to 23, and row 24 stays put without scrolling.
void FakeScreen::LineFeed() {
  pending_wrap_ = false;
  if (row_ == bottom_) {
    ScrollUp();
  } else if (row_ < rows_) {
    ++row_;
  }
}

void FakeScreen::ScrollUp() {
  // Index r is row r + 1, so each row takes the one below it; rows outside the region are
  // untouched.
  for (int r = top_; r < bottom_; ++r) cells_[r - 1] = cells_[r];
  cells_[bottom_ - 1] = std::u32string(width_, U' ');
}

void FakeScreen::Sequence(const std::string& parameters, char final_byte) {
  const std::vector<int> n = Numbers(parameters);
  pending_wrap_ = false;
  if (final_byte == 'H' && (parameters.empty() || parameters[0] != '?')) {
    // A missing or zero number means 1, and larger ones stop at the edge: "99;5" on 24 rows goes
    // to row 24, column 5.
    row_ = std::clamp(n[0] == 0 ? 1 : n[0], 1, rows_);
    column_ = std::clamp(n.size() > 1 && n[1] != 0 ? n[1] : 1, 1, width_);
    return;
  }
  if (final_byte == 'r') {
    top_ = n[0] == 0 ? 1 : n[0];
    bottom_ = n.size() > 1 && n[1] != 0 ? n[1] : rows_;
    if (top_ >= bottom_) {
      top_ = 1;
      bottom_ = rows_;
    }
    // Setting the region homes the cursor, so a sender that wants to keep its place must save it
    // before and restore it after.
    row_ = 1;
    column_ = 1;
    return;
  }
  if (parameters == "?25" && (final_byte == 'l' || final_byte == 'h')) {
    cursor_visible_ = final_byte == 'h';
    return;
  }
  if (final_byte == 'q' && !parameters.empty() && parameters.back() == ' ') {
    cursor_shape_ = parameters + "q";
    return;
  }
  if (final_byte == 'c' && !parameters.empty() && parameters[0] == '?') {
    cursor_shape_ = parameters + "c";
    return;
  }
  if (parameters == "?1036" && (final_byte == 'h' || final_byte == 'l')) {
    alt_sends_escape_ = final_byte;
    return;
  }
  // Answered by the test's script.
  if ((parameters == "6" && final_byte == 'n') || (parameters == "?1036$" && final_byte == 'p')) {
    questions_.push_back(parameters + final_byte);
    return;
  }
  unexpected_.push_back("CSI " + parameters + final_byte);
}

void FakeScreen::ControlString(const std::string& body) {
  if (body == "$q q") {
    questions_.push_back(body);
    return;
  }
  unexpected_.push_back("DCS " + body);
}

}  // namespace tovek
