#include "terminal/terminal_answers.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovek {

namespace {

constexpr char kEsc = '\x1b';
constexpr size_t kLongestAnswer = 48;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsText(char c) { return c >= 0x20 && c <= 0x7E; }

enum class Fit { kNo, kSoFar, kWhole };

// Matches `text` against the start of `shape`, in which 'E' is an Esc, 'd'
// one or more digits, 't' any run of printable characters, and every other
// character itself.
Fit FitShape(std::string_view shape, std::string_view text) {
  size_t t = 0;
  for (const char want : shape) {
    if (t == text.size()) return Fit::kSoFar;
    if (want == 'd' || want == 't') {
      const auto fits = want == 'd' ? IsDigit : IsText;
      const size_t start = t;
      while (t < text.size() && fits(text[t])) ++t;
      if (want == 'd' && t == start) return Fit::kNo;
      if (t == text.size()) return Fit::kSoFar;
      continue;
    }
    if (text[t] != (want == 'E' ? kEsc : want)) return Fit::kNo;
    ++t;
  }
  return t == text.size() ? Fit::kWhole : Fit::kNo;
}

constexpr std::string_view kCursorShape = "E[d;dR";
constexpr std::string_view kModeShape = "E[?d;d$y";
constexpr std::string_view kSettingShape = "EPd$rtE\\";

int NumberIn(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = std::min(value * 10 + (c - '0'), kLargestScreenNumber);
  return value;
}

// The runs of digits in `text`, in order.
std::vector<std::string_view> DigitRuns(std::string_view text) {
  std::vector<std::string_view> runs;
  for (size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    runs.push_back(text.substr(start, i - start));
  }
  return runs;
}

}  // namespace

std::optional<TerminalAnswer> AnswerIn(std::string_view bytes) {
  if (FitShape(kCursorShape, bytes) == Fit::kWhole) return TerminalAnswer::kCursorPosition;
  if (FitShape(kModeShape, bytes) == Fit::kWhole) {
    if (DigitRuns(bytes).front() != "1036") return std::nullopt;
    return TerminalAnswer::kAltSendsEscape;
  }
  if (FitShape(kSettingShape, bytes) == Fit::kWhole) return TerminalAnswer::kSetting;
  return std::nullopt;
}

bool TerminalAnswerScanner::Feed(uint8_t byte) {
  const char c = static_cast<char>(byte);
  if (cursor_) {
    type_ahead_.push_back(c);
    return true;
  }
  if (candidate_.empty() && c != kEsc) {
    type_ahead_.push_back(c);
    return false;
  }
  // An Esc starts a new answer, except the one that ends a setting's.
  if (!candidate_.empty() && c == kEsc && FitShape(kSettingShape, candidate_ + c) == Fit::kNo) GiveUpCandidate();
  candidate_.push_back(c);
  const bool could_be = FitShape(kCursorShape, candidate_) != Fit::kNo ||
                        FitShape(kModeShape, candidate_) != Fit::kNo || FitShape(kSettingShape, candidate_) != Fit::kNo;
  if (!could_be || candidate_.size() > kLongestAnswer) {
    GiveUpCandidate();
    return false;
  }
  if (TakeAnswer()) candidate_.clear();
  return cursor_.has_value();
}

bool TerminalAnswerScanner::TakeAnswer() {
  const std::optional<TerminalAnswer> answer = AnswerIn(candidate_);
  // An answer about another mode is none of ours; it is kept as typed.
  if (!answer) return false;
  const std::vector<std::string_view> n = DigitRuns(candidate_);
  switch (*answer) {
    case TerminalAnswer::kCursorPosition: cursor_ = CursorPosition{NumberIn(n[0]), NumberIn(n[1])}; break;
    case TerminalAnswer::kAltSendsEscape: alt_sends_escape_ = NumberIn(n[1]); break;
    case TerminalAnswer::kSetting: {
      // "ESC P 1 $ r 2 SP q ESC \": the style is the number before " q". A
      // terminal that does not know the question answers with no setting.
      const size_t from = candidate_.find("$r") + 2;
      const std::string_view setting = std::string_view(candidate_).substr(from, candidate_.size() - 2 - from);
      if (setting.size() >= 2 && setting.substr(setting.size() - 2) == " q" &&
          std::all_of(setting.begin(), setting.end() - 2, IsDigit)) {
        cursor_style_ = std::string(setting.substr(0, setting.size() - 2));
      }
      break;
    }
  }
  return true;
}

void TerminalAnswerScanner::Finish() { GiveUpCandidate(); }

void TerminalAnswerScanner::GiveUpCandidate() {
  type_ahead_ += candidate_;
  candidate_.clear();
}

}  // namespace tovek
