// Picks the terminal's answers to the questions asked at start out of the
// bytes that arrive after them: where the cursor is (ESC [ row ; col R),
// whether Alt sends an Esc first (ESC [ ? 1036 ; state $ y) and the cursor
// style (ESC P 1 $ r n SP q ESC \). Anything else that arrives meanwhile is
// keys typed ahead, kept in order for the replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovek {

struct CursorPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The answers to the questions the run asks.
enum class TerminalAnswer : uint8_t {
  kCursorPosition,  // ESC [ row ; col R
  kAltSendsEscape,  // ESC [ ? 1036 ; state $ y
  kSetting,         // ESC P n $ r ... ESC \, the cursor style among them
};

// Which answer `bytes` is, whole; nullopt for anything else (an answer
// about another mode among them).
std::optional<TerminalAnswer> AnswerIn(std::string_view bytes);

// Positions and sizes are taken up to this; a bigger number is cut to it.
inline constexpr int kLargestScreenNumber = 0xFFFF;

class TerminalAnswerScanner {
 public:
  // `positions_asked`: the cursor position is asked that many times, the
  // last after every other question, so every other answer the terminal
  // gives comes before its answer.
  explicit TerminalAnswerScanner(int positions_asked = 1) : positions_asked_(positions_asked) {}
  // Takes the next byte; true once the last position has been seen.
  bool Feed(uint8_t byte);
  // Call when no more bytes will come: an answer begun but not finished was
  // typed, not sent, and joins the type-ahead.
  void Finish();

  // The first position told: where the cursor stood before any question.
  const std::optional<CursorPosition>& cursor() const { return cursor_; }
  // The last position told, once every position asked has been; where it
  // differs from the first, a question the terminal did not know was
  // written out as text in between.
  const std::optional<CursorPosition>& cursor_after() const { return cursor_after_; }
  // How many positions are still due.
  int positions_due() const { return positions_asked_ - positions_told_; }
  // The state of the Alt-sends-Esc mode: 1 set, 2 reset, 0 unknown to the
  // terminal, 3 and 4 set or reset for good.
  const std::optional<int>& alt_sends_escape() const { return alt_sends_escape_; }
  // The cursor style's number, as the terminal gave it ("2", "0", ...).
  const std::optional<std::string>& cursor_style() const { return cursor_style_; }
  const std::string& type_ahead() const { return type_ahead_; }

 private:
  void GiveUpCandidate();
  // True when the candidate is a whole answer; it is then taken.
  bool TakeAnswer();

  int positions_asked_;
  int positions_told_ = 0;
  std::optional<CursorPosition> cursor_;
  std::optional<CursorPosition> cursor_after_;
  std::optional<int> alt_sends_escape_;
  std::optional<std::string> cursor_style_;
  std::string candidate_;
  std::string type_ahead_;
};

}  // namespace tovek
