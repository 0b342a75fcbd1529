// Picks the terminal's answer to "where is the cursor?" (ESC [ row ; col R)
// out of the bytes that arrive after the question. Anything else that
// arrives meanwhile is keys typed ahead, kept in order for the replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovek {

struct CursorPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

class CursorReportScanner {
 public:
  // Takes the next byte; true once the report has been seen.
  bool Feed(uint8_t byte);
  // Call when no more bytes will come: a report begun but not finished was
  // typed, not sent, and joins the type-ahead.
  void Finish();

  const std::optional<CursorPosition>& report() const { return report_; }
  const std::string& type_ahead() const { return type_ahead_; }

 private:
  void GiveUpCandidate();

  std::optional<CursorPosition> report_;
  std::string candidate_;
  std::string type_ahead_;
};

}  // namespace tovek
