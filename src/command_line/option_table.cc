#include "command_line/option_table.h"

namespace tovek {

namespace {

// Where the help of each option begins in --help.
constexpr size_t kHelpColumn = 25;

// Appended piece by piece: g++ 12 at -O3 takes a + chain that begins with a
// short text for an overlapping copy and stops the release build with
// -Wrestrict.
void AppendTaken(const OptionRow& row, std::string& spelling) {
  if (row.takes == Takes::kNothing) return;
  const bool optional = row.takes == Takes::kOptionalValue;
  spelling += optional ? "[=" : "=";
  spelling += row.argument;
  if (optional) spelling += ']';
}

}  // namespace

std::string OptionSpelling(const OptionRow& row) {
  std::string spelling;
  if (row.letter != 0) {
    spelling += '-';
    spelling += row.letter;
    if (row.name.empty()) return spelling;
    spelling += ", ";
  }
  spelling += "--";
  spelling += row.name;
  AppendTaken(row, spelling);
  return spelling;
}

std::string OptionHelp() {
  const std::string indent(kHelpColumn, ' ');
  std::string help;
  for (const OptionRow& row : kOptionRows) {
    // A long name alone stands where it would after a letter: "  -n, --".
    std::string line(row.letter != 0 ? 2 : 6, ' ');
    line += OptionSpelling(row);
    if (line.size() < kHelpColumn) {
      line.append(kHelpColumn - line.size(), ' ');
    } else {
      line += '\n';
      line += indent;
    }
    std::string_view text = row.help;
    for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
      line += text.substr(0, end);
      line += '\n';
      line += indent;
    }
    help += line;
    help += text;
    help += '\n';
  }
  return help;
}

}  // namespace tovek
