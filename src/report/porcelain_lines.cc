/*
 * Reduces a file's outcome to one status and builds the tab-separated lines for programs.
 * StatusFor picks the status, StatusWord spells it, and the two line builders join the fields and
 * close the line with LineEnd. The file name is the one field that can hold bytes of its own
 * choosing, so it comes last and is quoted when lines end with a line feed.
 */
#include "report/porcelain_lines.h"

#include <cstdint>

#include "failure/message_key.h"
#include "report/quoted_name.h"

namespace tovek {

namespace {

char LineEnd(bool null_ends) { return null_ends ? '\0' : '\n'; }

std::string Hex(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be signed, and a negative value would index outside the digits. As uint8_t,
    // 0x82 gives the digits 8 and 2.
    const auto byte = static_cast<uint8_t>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

}  // namespace

PorcelainStatus StatusFor(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::kEdited:
      // An edit that ran through without a replacement is not told as edited: it is recovered if a
      // journal was played back, and untouched otherwise.
      if (outcome.count > 0) return PorcelainStatus::kEdited;
      return outcome.recovery == FileOutcome::Recovery::kPlayedBack ? PorcelainStatus::kRecovered
                                                                    : PorcelainStatus::kUntouched;
    case FileOutcome::Kind::kNotFound: return PorcelainStatus::kNotFound;
    case FileOutcome::Kind::kLengthInvalid: return PorcelainStatus::kInvalidLength;
    case FileOutcome::Kind::kFailed:
      // Too many records is a size no record length fits, told before a
      // byte is written: a refusal of the kind invalid-length is.
      if (outcome.failure.number == error::kOverflow && outcome.untouched) return PorcelainStatus::kInvalidLength;
      return PorcelainStatus::kFailed;
    case FileOutcome::Kind::kRefused:
    case FileOutcome::Kind::kStopped:
    case FileOutcome::Kind::kJournalInWay: return PorcelainStatus::kFailed;
    case FileOutcome::Kind::kSkipped: return PorcelainStatus::kSkipped;
  }
  // A kind that no case above handles is told as a failure, not as a success.
  return PorcelainStatus::kFailed;
}

std::string_view StatusWord(PorcelainStatus status) {
  switch (status) {
    case PorcelainStatus::kEdited: return "edited";
    case PorcelainStatus::kUntouched: return "untouched";
    case PorcelainStatus::kNotFound: return "not-found";
    case PorcelainStatus::kInvalidLength: return "invalid-length";
    case PorcelainStatus::kFailed: return "failed";
    case PorcelainStatus::kSkipped: return "skipped";
    case PorcelainStatus::kRecovered: return "recovered";
  }
  return "failed";
}

std::string PorcelainFileLine(int64_t count, PorcelainStatus status, std::string_view file, bool null_ends) {
  std::string line = std::to_string(count);
  line += '\t';
  line += StatusWord(status);
  line += '\t';
  line += null_ends ? std::string(file) : QuotedName(file);
  line += LineEnd(null_ends);
  return line;
}

std::string PorcelainReplacementLine(const ReplacementSite& site, bool null_ends) {
  // Columns count from 1 and offsets from 0, so column 4 is offset 3. The one offset serves both
  // texts, so the match and its replacement must begin at the same place; an offset past the end
  // of a text makes substr throw.
  const auto at = static_cast<size_t>(site.column - 1);
  std::string line = std::to_string(site.record) + '\t' + std::to_string(site.column) + '\t';
  line += Hex(site.before.substr(at, site.matched));
  line += '\t';
  line += Hex(site.after.substr(at, site.written));
  line += LineEnd(null_ends);
  return line;
}

}  // namespace tovek
