#include "report/verbose_line.h"

#include <algorithm>

#include "text/cp437.h"

namespace tovek {

namespace {

// grep's default colours: the match in bold red; the text that takes its
// place in bold green. Each ends with the erase to the line's end that grep
// sends, so that a line that wraps keeps its background.
constexpr std::string_view kMatchColour = "\x1b[01;31m\x1b[K";
constexpr std::string_view kReplacementColour = "\x1b[01;32m\x1b[K";
constexpr std::string_view kPlain = "\x1b[m\x1b[K";

// The record around one span of it: up to kVerboseContext bytes on either
// side, with a mark where the record goes on beyond what is shown.
std::string Around(std::string_view record, size_t at, size_t length, std::string_view colour,
                   const VerboseStyle& style) {
  const std::string_view cut = style.utf8 ? "…" : "...";
  const size_t start = at > kVerboseContext ? at - kVerboseContext : 0;
  const size_t span_end = std::min(record.size(), at + length);
  const size_t end = std::min(record.size(), span_end + kVerboseContext);
  std::string out;
  if (start > 0) out += cut;
  out += TerminalText(record.substr(start, at - start), style.utf8);
  if (style.colour) out += colour;
  out += TerminalText(record.substr(at, span_end - at), style.utf8);
  if (style.colour) out += kPlain;
  out += TerminalText(record.substr(span_end, end - span_end), style.utf8);
  if (end < record.size()) out += cut;
  return out;
}

}  // namespace

std::string VerboseLine(std::string_view shown_file, const ReplacementSite& site, const VerboseStyle& style) {
  const auto at = static_cast<size_t>(site.column - 1);
  std::string line(shown_file);
  // Appended piece by piece: g++ 12 at -O3 takes a chain of + for an
  // overlapping copy and stops the release build with -Wrestrict.
  line += ':';
  line += std::to_string(site.record);
  line += ':';
  line += std::to_string(site.column);
  line += ": ";
  line += Around(site.before, at, site.matched, kMatchColour, style);
  line += style.utf8 ? " → " : " -> ";
  line += Around(site.after, at, site.written, kReplacementColour, style);
  return line;
}

}  // namespace tovek
