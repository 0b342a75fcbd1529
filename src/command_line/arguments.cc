/*
 * Turns the command line into one ParsedArguments: an edit to run, a request for help or the
 * version, or a usage mistake with its message. ParseArguments lets a Scanner walk the arguments;
 * the Scanner looks options up in tables built at compile time and passes them to Apply, which
 * records their effect in a Scan or ends the parse. Operands are set aside unconverted, because an
 * option that comes after them can still change how they are read. Once the scan is through, the
 * operands are counted, converted and measured, and the backup settings are settled last. The
 * first mistake met is the one reported.
 */
#include "command_line/arguments.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "command_line/argument_text.h"
#include "command_line/option_table.h"
#include "text/cp437.h"

namespace tovek {

namespace {

// The parser's two tables, made from the option rows: each long name, the
// alias included, in the order of the alphabet, so that an ambiguous
// abbreviation lists its candidates in that order whatever the order of
// --help; and each letter.
struct LongOption {
  std::string_view name;
  Option option = Option::kHelp;
  Takes takes = Takes::kNothing;
};

// An array needs its size as a constant, so the names are counted in a pass of their own. A row
// with a name and an alias counts 2, a row without an alias 1.
constexpr size_t kLongNameCount = [] {
  size_t count = 0;
  for (const OptionRow& row : kOptionRows) count += (row.name.empty() ? 0 : 1) + (row.alias.empty() ? 0 : 1);
  return count;
}();

constexpr std::array<LongOption, kLongNameCount> kLongOptions = [] {
  std::array<LongOption, kLongNameCount> options{};
  size_t at = 0;
  for (const OptionRow& row : kOptionRows) {
    for (const std::string_view name : {row.name, row.alias}) {
      // The test for an empty name must agree with the one in kLongNameCount: counting fewer names
      // than are stored would run past the array, counting more would leave entries with an empty
      // name.
      if (!name.empty()) options[at++] = LongOption{name, row.option, row.takes};
    }
  }
  std::sort(options.begin(), options.end(), [](const LongOption& a, const LongOption& b) { return a.name < b.name; });
  return options;
}();

struct ShortOption {
  char letter = 0;
  Option option = Option::kHelp;
  bool takes_value = false;
};

constexpr size_t kLetterCount = [] {
  size_t count = 0;
  for (const OptionRow& row : kOptionRows) count += row.letter != 0 ? 1 : 0;
  return count;
}();

constexpr std::array<ShortOption, kLetterCount> kShortOptions = [] {
  std::array<ShortOption, kLetterCount> options{};
  size_t at = 0;
  for (const OptionRow& row : kOptionRows) {
    // An option whose argument is optional is stored as taking none, so in a group the characters
    // after its letter are read as further letters, not as its argument.
    if (row.letter != 0) options[at++] = ShortOption{row.letter, row.option, row.takes == Takes::kValue};
  }
  return options;
}();

// Two words may share a control. MatchControl compares controls, not words, so such a pair does
// not make an abbreviation ambiguous.
struct ControlWord {
  std::string_view word;
  BackupControl control;
};

constexpr std::array kControlWords = {
    ControlWord{"none", BackupControl::kNone},         ControlWord{"off", BackupControl::kNone},
    ControlWord{"numbered", BackupControl::kNumbered}, ControlWord{"t", BackupControl::kNumbered},
    ControlWord{"existing", BackupControl::kExisting}, ControlWord{"nil", BackupControl::kExisting},
    ControlWord{"simple", BackupControl::kSimple},     ControlWord{"never", BackupControl::kSimple},
};

// Written out by hand for the messages; a change to kControlWords has to be made here too.
constexpr std::string_view kControlWordList = "none/off, numbered/t, existing/nil, simple/never";

// More workers than this only cost memory and threads.
constexpr unsigned kMostJobs = 1024;

// A whole number from 1 to kMostJobs, in decimal digits alone.
std::optional<unsigned> JobCount(std::string_view text) {
  // Four digits at most keep the sum at 9999 or below, so it cannot overflow before the range is
  // checked. "1024" passes, "1025" fails the range, and "00008" is refused for its length although
  // "0008" gives 8.
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned jobs = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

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

std::string Shown(std::string_view text) { return TerminalText(text, /*utf8=*/false); }

// The pieces one after another, appended: g++ 12 at -O3 takes a chain of +
// that begins with a short text for an overlapping copy and stops the
// release build with -Wrestrict.
std::string Joined(std::initializer_list<std::string_view> pieces) {
  // The pieces are views, often of temporary strings made in the call itself. Those live until the
  // full expression ends, and by then their text has been copied here.
  std::string joined;
  for (const std::string_view piece : pieces) joined += piece;
  return joined;
}

// A control word, or a part of one at its start that no other word with
// another meaning begins with, as cp takes them.
struct ControlMatch {
  // Empty both when nothing matched and when too much did; `ambiguous` tells the two apart for the
  // message.
  std::optional<BackupControl> control;
  bool ambiguous = false;
};

ControlMatch MatchControl(std::string_view text) {
  ControlMatch match;
  // Empty text begins every word and would come out as ambiguous; returning here makes it invalid
  // instead.
  if (text.empty()) return match;
  for (const ControlWord& w : kControlWords) {
    if (w.word == text) return {w.control, false};
  }
  for (const ControlWord& w : kControlWords) {
    if (!w.word.starts_with(text)) continue;
    // "n" meets none and then numbered, two different controls, and is ambiguous. "ne" begins
    // never alone and gives kSimple; "nu" gives kNumbered.
    if (match.control && *match.control != w.control) return {std::nullopt, true};
    match.control = w.control;
  }
  return match;
}

// The control, or the mistake in `text`, given for `where`.
std::string TakeControl(std::string_view text, std::string_view where, BackupControl& control) {
  const ControlMatch match = MatchControl(text);
  // Success is reported by an empty string, with the answer in `control`; on a mistake `control`
  // keeps the value it had.
  if (match.control) {
    control = *match.control;
    return {};
  }
  return std::string(match.ambiguous ? "ambiguous" : "invalid") + " argument '" + Shown(text) + "' for " +
         std::string(where) + "; valid are " + std::string(kControlWordList);
}

// A suffix that makes a name beside FILE: not empty, no directory in it.
bool UsableSuffix(std::string_view suffix) { return !suffix.empty() && suffix.find('/') == std::string_view::npos; }

// Fills `text` from the argument; an empty string when it converted, or the
// mistake.
std::string TakeText(std::string_view argument, std::string_view which, bool raw, std::string& text) {
  // Raw bytes are wrapped as a conversion without a problem, so both ways share the length check
  // below.
  const ArgumentText converted = raw ? ArgumentText{std::string(argument), {}} : TextFromArgument(argument);
  if (!converted.problem.empty()) {
    return "the " + std::string(which) + " holds " + converted.problem + "; --bytes takes it as raw bytes";
  }
  // The limit applies to the converted bytes, not to those typed: an é that arrives as two bytes
  // of UTF-8 counts as one here.
  if (converted.bytes.size() > kMaxTextBytes) {
    return "the " + std::string(which) + " is " + std::to_string(converted.bytes.size()) + " bytes long; at most " +
           std::to_string(kMaxTextBytes) + " are taken";
  }
  text = converted.bytes;
  return {};
}

// What the options have said so far. The operands are views into the caller's arguments, which
// must outlive the scan. `backup_asked` is kept apart from `control` because a bare --backup or a
// suffix asks for a backup without choosing its kind, which leaves the choice to the environment.
struct Scan {
  EditRequest edit;
  bool raw_bytes = false;
  bool backup_asked = false;
  std::optional<BackupControl> control;
  std::optional<std::string> suffix;
  std::vector<std::string_view> operands;
};

// What one option does to the scan; a result when it ends the parse.
std::optional<ParsedArguments> Apply(Option option, std::optional<std::string_view> value, Scan& scan) {
  // The cases that read *value without a test rely on the Scanner, which has already refused an
  // option that lacks its required argument. When a setting is given twice, the later value
  // replaces the earlier.
  switch (option) {
    case Option::kDryRun: scan.edit.dry_run = true; break;
    case Option::kQuiet: scan.edit.quiet = true; break;
    case Option::kBytes: scan.raw_bytes = true; break;
    case Option::kOverwriteFollowing: scan.edit.overwrite_following = true; break;
    case Option::kVerbose: scan.edit.verbose = true; break;
    case Option::kWord: scan.edit.rule.whole_word = true; break;
    case Option::kMatchCase: scan.edit.rule.match_case = true; break;
    case Option::kPorcelain: scan.edit.porcelain = true; break;
    case Option::kNull: scan.edit.null_ends = true; break;
    case Option::kNoJournal: scan.edit.journal = false; break;
    case Option::kRecover: scan.edit.recover = true; break;
    case Option::kColour: {
      // Alone, as with grep: colours at a terminal.
      const std::optional<ColourWhen> when = value ? ParseColourWhen(*value) : ColourWhen::kAuto;
      if (!when) {
        // `when` can be empty only if a value was given and not understood, so there is a value to
        // show.
        return Mistake("invalid argument '" + Shown(*value) + "' for --color; valid are always, never, auto");
      }
      scan.edit.colour = *when;
      break;
    }
    case Option::kFiles0From:
      if (value->empty()) return Mistake("--files0-from needs a file name, or - for standard input");
      scan.edit.files0_from = std::string(*value);
      break;
    case Option::kJobs: {
      const std::optional<unsigned> jobs = JobCount(*value);
      if (!jobs)
        return Mistake("invalid number of jobs '" + Shown(*value) + "'; give one from 1 to " +
                       std::to_string(kMostJobs));
      scan.edit.jobs = *jobs;
      break;
    }
    // Help and version end the scan on the spot: a mistake before them is reported, one after them
    // is never reached.
    case Option::kHelp: return Only(ParsedArguments::Kind::kHelp);
    case Option::kVersion: return Only(ParsedArguments::Kind::kVersion);
    case Option::kBackup:
      scan.backup_asked = true;
      // A bare --backup leaves `control` alone, so after --backup=simple it does not undo that
      // choice.
      if (value) {
        BackupControl control = BackupControl::kExisting;
        if (std::string m = TakeControl(*value, "--backup", control); !m.empty()) return Mistake(std::move(m));
        scan.control = control;
      }
      break;
    case Option::kSuffix:
      // As with cp: a suffix asks for a backup.
      scan.backup_asked = true;
      if (!UsableSuffix(*value)) {
        return Mistake(Joined({"the backup suffix '", Shown(*value), "' is ", value->empty() ? "empty" : "not a name",
                               "; give one such as -S .orig"}));
      }
      scan.suffix = std::string(*value);
      break;
  }
  return std::nullopt;
}

// "--backup .orig" would take ".orig" for the search text: the optional
// argument of --backup is only ever given after "=". What follows a bare
// --backup or -b and looks like a control or a suffix is refused.
std::optional<ParsedArguments> RefuseSeparateBackupArgument(std::string_view option, std::string_view next) {
  const bool looks_like_suffix = next.starts_with('.') || next.starts_with('~');
  bool looks_like_control = false;
  // Whole words only: "--backup simple" is refused, while "--backup sim" goes on with "sim" as an
  // operand.
  for (const ControlWord& w : kControlWords) looks_like_control = looks_like_control || w.word == next;
  if (!looks_like_suffix && !looks_like_control) return std::nullopt;
  return Mistake(Joined({"'", option, " ", Shown(next),
                         "': a backup CONTROL is given as --backup=CONTROL and a suffix as -S SUFFIX; to search for '",
                         Shown(next), "', put -- before it"}));
}

// Walks the arguments once, front to back. `next_` is the first argument not yet consumed, and the
// option handlers move it on when they take a separate value. The argument list is held by
// reference and must outlive the Scanner.
class Scanner {
 public:
  explicit Scanner(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  // Goes through every argument; a result when one ends the parse.
  std::optional<ParsedArguments> Run(Scan& scan) {
    bool options_ended = false;
    for (next_ = 0; next_ < arguments_.size();) {
      // `next_` moves on before the argument is handled, so TakeNext and CheckAfterBareBackup see
      // the one that follows it.
      const std::string_view argument = arguments_[next_++];
      // A lone "-" is an operand, as everywhere.
      if (options_ended || argument.size() < 2 || argument[0] != '-') {
        // Scanning goes on after an operand, so options may stand between or behind the operands
        // until "--" is met.
        scan.operands.push_back(argument);
        continue;
      }
      if (argument == "--") {
        // Only the first "--" is dropped; a second one is an operand like whatever else follows.
        options_ended = true;
        continue;
      }
      std::optional<ParsedArguments> ended =
          argument.starts_with("--") ? LongOne(argument, scan) : ShortGroup(argument, scan);
      if (ended) return ended;
    }
    return std::nullopt;
  }

 private:
  // Takes the next argument whatever it looks like: in "-S --" the suffix is "--", and the options
  // do not end there.
  std::optional<std::string_view> TakeNext() {
    if (next_ >= arguments_.size()) return std::nullopt;
    return arguments_[next_++];
  }

  std::optional<ParsedArguments> CheckAfterBareBackup(std::string_view option) const {
    // Looks at the next argument without consuming it; if it is not refused, Run still handles it
    // in its turn.
    if (next_ >= arguments_.size()) return std::nullopt;
    return RefuseSeparateBackupArgument(option, arguments_[next_]);
  }

  std::optional<ParsedArguments> LongOne(std::string_view argument, Scan& scan) {
    const std::string_view body = argument.substr(2);
    const size_t equals = body.find('=');
    // Without "=" the length is npos and the whole body is the name. The split is at the first
    // "=", so later ones belong to the value, and "--backup=" has a value that is present but
    // empty.
    const std::string_view name = body.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = body.substr(equals + 1);
    const LongOption* found = nullptr;
    std::string candidates;
    for (const LongOption& o : kLongOptions) {
      // A name given in full wins over longer names that begin with it, so the candidates are
      // dropped.
      if (o.name == name) {
        found = &o;
        candidates.clear();
        break;
      }
      // An empty name, as in "--=x", would begin every option; skipping it leads to the unknown
      // option message.
      if (name.empty() || !o.name.starts_with(name)) continue;
      // --color and --colour are one option, so "--col" is not ambiguous.
      if (found != nullptr && found->option == o.option) continue;
      candidates += std::string(candidates.empty() ? "" : ", ") + "--" + std::string(o.name);
      found = found == nullptr ? &o : found;
    }
    if (found == nullptr) return Mistake("unknown option " + Shown(argument.substr(0, 2 + name.size())));
    // A comma is put in only before a second candidate, so it marks ambiguity. This holds as long
    // as no option name contains one.
    if (candidates.find(',') != std::string::npos) {
      return Mistake("option " + Shown(argument.substr(0, 2 + name.size())) + " is ambiguous: " + candidates);
    }
    const std::string full = "--" + std::string(found->name);
    if (found->takes == Takes::kNothing && value) return Mistake("option " + full + " takes no argument");
    // A value given after "=" counts even when empty, and then the next argument is left alone.
    if (found->takes == Takes::kValue && !value) {
      value = TakeNext();
      if (!value) return Mistake("option " + full + " needs an argument");
    }
    if (found->option == Option::kBackup && !value) {
      if (auto refused = CheckAfterBareBackup(argument)) return refused;
    }
    return Apply(found->option, value, scan);
  }

  // With "-bS.orig", b asks for a backup, then S takes the rest, ".orig", as its value and the
  // group ends. An "=" after the letter is not stripped: "-S=.orig" gives the suffix "=.orig".
  std::optional<ParsedArguments> ShortGroup(std::string_view argument, Scan& scan) {
    for (size_t at = 1; at < argument.size(); ++at) {
      const char letter = argument[at];
      const ShortOption* found = nullptr;
      for (const ShortOption& o : kShortOptions) {
        if (o.letter == letter) found = &o;
      }
      if (found == nullptr) {
        // A space, a control character or a byte from 80h up is not shown as a letter by itself,
        // whether char is signed or not; the whole argument is shown instead.
        const bool plain = letter > 0x20 && letter < 0x7F;
        return Mistake(
            Joined({"unknown option ", plain ? Joined({"-", std::string_view(&letter, 1)}) : Shown(argument)}));
      }
      std::optional<std::string_view> value;
      if (found->takes_value) {
        // The rest of the group, or else the next argument.
        value = at + 1 < argument.size() ? argument.substr(at + 1) : TakeNext();
        if (!value) return Mistake(Joined({"option -", std::string_view(&letter, 1), " needs an argument"}));
        // The value used up the group, so this ends the loop once the option has been applied.
        at = argument.size();
      }
      // Only a backup letter at the end of its group has the next argument right behind it.
      if (found->option == Option::kBackup && at + 1 == argument.size()) {
        if (auto refused = CheckAfterBareBackup(argument)) return refused;
      }
      if (auto ended = Apply(found->option, value, scan)) return ended;
    }
    return std::nullopt;
  }

  const std::vector<std::string_view>& arguments_;
  size_t next_ = 0;
};

// SEARCH, REPLACEMENT, and the FILEs unless --files0-from names them: as
// with wc and du, FILE operands and the list do not go together.
std::string CheckOperands(const Scan& scan) {
  // An empty result promises at least two operands, exactly two with --files0-from. ParseArguments
  // indexes the first two on the strength of that.
  const size_t given = scan.operands.size();
  if (scan.edit.files0_from) {
    if (given == 0) return "missing SEARCH and REPLACEMENT";
    if (given == 1) return "missing REPLACEMENT";
    if (given > 2) {
      return "extra operand '" + Shown(scan.operands[2]) + "': FILE operands cannot be combined with --files0-from";
    }
    return {};
  }
  if (given == 0) return "missing SEARCH, REPLACEMENT and FILE";
  if (given == 1) return "missing REPLACEMENT and FILE";
  if (given == 2) return "missing FILE";
  return {};
}

// The backup the options and the environment ask for, as cp decides it.
std::string ResolveBackup(const Scan& scan, const BackupDefaults& defaults, EditRequest& edit) {
  // The environment only refines a backup that was asked for; its variables alone never cause one.
  if (!scan.backup_asked) return {};
  BackupControl control = BackupControl::kExisting;
  if (scan.control) {
    control = *scan.control;
  } else if (defaults.version_control && !defaults.version_control->empty()) {
    // The variable is read only when no control came from the command line, so a bad value in it
    // cannot stop a run that names its own. An empty one counts as unset and leaves kExisting.
    if (std::string m = TakeControl(*defaults.version_control, "$VERSION_CONTROL", control); !m.empty()) return m;
  }
  edit.backup = control;
  if (scan.suffix) {
    edit.backup_suffix = *scan.suffix;
  } else if (defaults.simple_backup_suffix && UsableSuffix(*defaults.simple_backup_suffix)) {
    // An unusable suffix from the environment is passed over for the default, whereas one given
    // with -S is a mistake.
    edit.backup_suffix = *defaults.simple_backup_suffix;
  } else {
    edit.backup_suffix = kDefaultBackupSuffix;
  }
  return {};
}

// --recover takes FILEs only, named or listed.
ParsedArguments RecoverFiles(Scan& scan) {
  // The operands here are all FILEs, with no search text in front, so the first one is already
  // extra when a list is given.
  if (scan.edit.files0_from && !scan.operands.empty()) {
    return Mistake("extra operand '" + Shown(scan.operands[0]) +
                   "': FILE operands cannot be combined with --files0-from");
  }
  if (!scan.edit.files0_from && scan.operands.empty()) return Mistake("--recover needs a FILE");
  ParsedArguments parsed;
  parsed.kind = ParsedArguments::Kind::kEdit;
  parsed.edit = std::move(scan.edit);
  parsed.edit.files.assign(scan.operands.begin(), scan.operands.end());
  return parsed;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string_view>& arguments, const BackupDefaults& defaults) {
  Scan scan;
  if (std::optional<ParsedArguments> ended = Scanner(arguments).Run(scan)) return *std::move(ended);
  // This has to come before CheckOperands, which would take a single FILE for the search text and
  // report the rest as missing.
  if (scan.edit.recover) return RecoverFiles(scan);
  if (std::string m = CheckOperands(scan); !m.empty()) return Mistake(std::move(m));
  // Only the search text must not be empty; an empty replacement passes.
  if (scan.operands[0].empty()) return Mistake("the search text is empty");
  ParsedArguments parsed;
  parsed.kind = ParsedArguments::Kind::kEdit;
  // Apart from the edit, the scan stays intact: its operands and backup choices are still read
  // below.
  parsed.edit = std::move(scan.edit);
  EditRequest& edit = parsed.edit;
  // Converted only now, when the scan is over, so that --bytes works even when it stands after the
  // texts.
  if (std::string m = TakeText(scan.operands[0], "search text", scan.raw_bytes, edit.search); !m.empty()) {
    return Mistake(std::move(m));
  }
  if (std::string m = TakeText(scan.operands[1], "replacement", scan.raw_bytes, edit.replacement); !m.empty()) {
    return Mistake(std::move(m));
  }
  // Both lengths are in converted bytes, one for each character. A search text of 3 and a
  // replacement of 5 give 2 characters overwritten after each match; the test also keeps the
  // unsigned subtraction from wrapping.
  if (edit.replacement.size() > edit.search.size() && !edit.overwrite_following) {
    const size_t over = edit.replacement.size() - edit.search.size();
    return Mistake("the replacement is " + std::to_string(edit.replacement.size()) +
                   " characters long and the search text " + std::to_string(edit.search.size()) +
                   ": it would overwrite the " + std::to_string(over) + " after each match; --overwrite-following " +
                   "allows that");
  }
  if (std::string m = ResolveBackup(scan, defaults, edit); !m.empty()) return Mistake(std::move(m));
  // The first two operands are the texts, and the FILEs start at the third. With --files0-from the
  // list of files stays empty here.
  if (!edit.files0_from) edit.files.assign(scan.operands.begin() + 2, scan.operands.end());
  return parsed;
}

}  // namespace tovek
