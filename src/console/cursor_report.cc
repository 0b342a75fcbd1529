/*
 * Matches bytes one at a time: a byte goes to the type-ahead unless it starts or continues a
 * candidate that `CouldBeReport` still accepts. Once `ParseReport` can read the candidate it
 * becomes the report, and the bytes after it are all type-ahead. A candidate that fails, or is cut
 * off at `Finish`, moves to the type-ahead whole, which keeps the typed order.
 */
#include "console/cursor_report.h"

#include <algorithm>

namespace tovek {

namespace {

constexpr char kEsc = '\x1b';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "ESC [", digits, ";", digits, "R", as far as `text` goes.
bool CouldBeReport(const std::string& text) {
  if (text.empty() || text[0] != kEsc) return false;
  if (text.size() >= 2 && text[1] != '[') return false;
  int semicolons = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) continue;
    if (c == ';' && semicolons == 0 && IsDigit(text[i - 1])) {
      ++semicolons;
      continue;
    }
    return c == 'R' && i + 1 == text.size() && semicolons == 1 && IsDigit(text[i - 1]);
  }
  return true;
}

std::optional<CursorPosition> ParseReport(const std::string& text) {
  // The shortest report, one digit each for row and column, is 6 bytes.
  if (text.size() < 6 || text.back() != 'R' || !CouldBeReport(text)) return std::nullopt;
  const size_t semicolon = text.find(';');
  const auto number = [](const std::string& digits) {
    int value = 0;
    // The cap is applied at each digit, so a long run of digits cannot overflow the int.
    for (const char c : digits) value = std::min(value * 10 + (c - '0'), 9999);
    return value;
  };
  return CursorPosition{number(text.substr(2, semicolon - 2)),
                        number(text.substr(semicolon + 1, text.size() - semicolon - 2))};
}

}  // namespace

bool CursorReportScanner::Feed(uint8_t byte) {
  if (report_) {
    type_ahead_.push_back(static_cast<char>(byte));
    return true;
  }
  const char c = static_cast<char>(byte);
  if (candidate_.empty() && c != kEsc) {
    type_ahead_.push_back(c);
    return false;
  }
  // A new Esc may start the real report: in Esc Esc [2;2R the first Esc is given up and the second
  // begins the match.
  if (!candidate_.empty() && c == kEsc) GiveUpCandidate();
  candidate_.push_back(c);
  if (!CouldBeReport(candidate_)) {
    GiveUpCandidate();
    return false;
  }
  if (auto report = ParseReport(candidate_)) {
    report_ = report;
    candidate_.clear();
    return true;
  }
  return false;
}

void CursorReportScanner::Finish() { GiveUpCandidate(); }

void CursorReportScanner::GiveUpCandidate() {
  type_ahead_ += candidate_;
  candidate_.clear();
}

}  // namespace tovek
