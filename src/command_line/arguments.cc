#include "command_line/arguments.h"

#include "command_line/argument_text.h"
#include "text/cp437.h"

namespace tovek {

namespace {

ParsedArguments Mistake(std::string what) {
  ParsedArguments parsed;
  parsed.kind = ParsedArguments::Kind::kUsageError;
  parsed.mistake = std::move(what);
  return parsed;
}

ParsedArguments Only(ParsedArguments::Kind kind) {
  ParsedArguments parsed;
  parsed.kind = kind;
  return parsed;
}

// Fills `text` from the argument; an empty string when it converted, or the
// mistake.
std::string TakeText(std::string_view argument, std::string_view which, bool raw, bool utf8, std::string& text) {
  const ArgumentText converted = TextFromArgument(argument, utf8 && !raw);
  if (!converted.problem.empty()) {
    return "the " + std::string(which) + " holds " + converted.problem + "; --bytes takes it as raw bytes";
  }
  if (converted.bytes.size() > kMaxTextBytes) {
    return "the " + std::string(which) + " is " + std::to_string(converted.bytes.size()) + " bytes long; at most " +
           std::to_string(kMaxTextBytes) + " are taken";
  }
  text = converted.bytes;
  return {};
}

struct Scan {
  EditRequest edit;
  bool raw_bytes = false;
  std::vector<std::string_view> operands;
};

// One option letter of a short group like "-nq"; false when it is unknown.
bool TakeShortOption(char letter, Scan& scan) {
  switch (letter) {
    case 'n': scan.edit.dry_run = true; return true;
    case 'q': scan.edit.quiet = true; return true;
    case 'b': scan.edit.backup_suffix = kDefaultBackupSuffix; return true;
    default: return false;
  }
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments, bool utf8) {
  Scan scan;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    // A lone "-" is an operand, as everywhere.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      scan.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return Only(ParsedArguments::Kind::kHelp);
    } else if (argument == "--version") {
      return Only(ParsedArguments::Kind::kVersion);
    } else if (argument == "--dry-run") {
      scan.edit.dry_run = true;
    } else if (argument == "--quiet") {
      scan.edit.quiet = true;
    } else if (argument == "--bytes") {
      scan.raw_bytes = true;
    } else if (argument == "--backup") {
      scan.edit.backup_suffix = kDefaultBackupSuffix;
    } else if (argument.starts_with("--backup=")) {
      scan.edit.backup_suffix = argument.substr(9);
      if (scan.edit.backup_suffix.empty()) return Mistake("--backup= needs a suffix, such as --backup=.bak");
    } else if (argument.starts_with("--")) {
      return Mistake("unknown option " + TerminalText(argument, /*utf8=*/false));
    } else {
      for (const char letter : argument.substr(1)) {
        if (letter == 'h') return Only(ParsedArguments::Kind::kHelp);
        if (TakeShortOption(letter, scan)) continue;
        const bool plain = letter > 0x20 && letter < 0x7F;
        return Mistake("unknown option " + (plain ? "-" + std::string(1, letter) : TerminalText(argument, /*utf8=*/false)));
      }
    }
  }
  if (scan.operands.empty()) return Mistake("missing SEARCH, REPLACEMENT and FILE");
  if (scan.operands.size() == 1) return Mistake("missing REPLACEMENT and FILE");
  if (scan.operands.size() == 2) return Mistake("missing FILE");
  if (scan.operands[0].empty()) return Mistake("the search text is empty");
  ParsedArguments parsed;
  parsed.kind = ParsedArguments::Kind::kEdit;
  parsed.edit = std::move(scan.edit);
  if (std::string m = TakeText(scan.operands[0], "search text", scan.raw_bytes, utf8, parsed.edit.search); !m.empty()) {
    return Mistake(std::move(m));
  }
  if (std::string m = TakeText(scan.operands[1], "replacement", scan.raw_bytes, utf8, parsed.edit.replacement);
      !m.empty()) {
    return Mistake(std::move(m));
  }
  parsed.edit.files.assign(scan.operands.begin() + 2, scan.operands.end());
  return parsed;
}

}  // namespace tovek
