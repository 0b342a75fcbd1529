#include "terminal/terminal_kind.h"

#include <array>

#include "terminal/terminal_sequences.h"

namespace tovek {

namespace {

// Learnt from each terminal's own documentation and from trying it:
// - xterm and its kin answer the cursor-style and the Alt questions, or
//   pass over what they do not know.
// - PuTTY writes the body of a control string out as text, and of the
//   other names of the VT100 family nothing better is known: they are
//   asked only questions in control sequences, which any of them drops
//   when it does not know them, so their shape is never changed.
// - The Linux console knows neither question; it sends Esc before an Alt
//   key of its own accord and has cursor shapes of its own.
// - tmux passes over both questions unanswered; its style 0 is the pane's
//   own shape, so the shape can be put back without an answer.
// - GNU screen writes the body of a control string it does not know to the
//   terminal it runs in, as text, so it is never sent one. It knows neither
//   the Alt mode nor the cursor styles, and keeps both to itself: they
//   would change nothing outside.
// Signs are tried in the order of the rows: with both TMUX and STY set (one
// of them started inside the other) GNU screen's caution wins.
constexpr std::array<TerminalTraits, 6> kKinds = {{
    {.kind = TerminalKind::kPlain},
    {.kind = TerminalKind::kXtermFamily,
     .names = "xterm* rxvt* konsole* gnome* alacritty* foot* kitty* wezterm* iterm* st st-* mlterm mlterm-*",
     .positioned = true,
     .asked_cursor_style = true,
     .asked_alt_sends_escape = true,
     .underline_cursor = sequence::kUnderlineCursor,
     .block_cursor = sequence::kBlockCursor},
    {.kind = TerminalKind::kVt100Family,
     .names = "vt1##* vt2##* vt3##* vt4##* vt5##* ansi* putty*",
     .positioned = true,
     .asked_alt_sends_escape = true},
    {.kind = TerminalKind::kLinuxConsole,
     .names = "linux linux-*",
     .positioned = true,
     .underline_cursor = sequence::kLinuxUnderlineCursor,
     .block_cursor = sequence::kLinuxBlockCursor,
     .default_cursor = sequence::kLinuxDefaultCursor},
    {.kind = TerminalKind::kGnuScreen,
     .names = "screen*",
     .sign = "STY",
     .sign_outranks =
         KindBit(TerminalKind::kXtermFamily) | KindBit(TerminalKind::kVt100Family) | KindBit(TerminalKind::kGnuScreen),
     .positioned = true},
    {.kind = TerminalKind::kTmuxPane,
     .names = "tmux*",
     .sign = "TMUX",
     .sign_outranks = KindBit(TerminalKind::kGnuScreen),
     .positioned = true,
     .asked_cursor_style = true,
     .asked_alt_sends_escape = true,
     .underline_cursor = sequence::kUnderlineCursor,
     .block_cursor = sequence::kBlockCursor,
     .default_cursor = sequence::kDefaultCursor},
}};

bool FitsPattern(std::string_view name, std::string_view pattern) {
  size_t at = 0;
  for (const char want : pattern) {
    if (want == '*') return true;
    if (at == name.size()) return false;
    const char c = name[at++];
    if (want == '#' ? (c < '0' || c > '9') : c != want) return false;
  }
  return at == name.size();
}

bool FitsNames(std::string_view name, std::string_view names) {
  while (!names.empty()) {
    const size_t blank = names.find(' ');
    if (FitsPattern(name, names.substr(0, blank))) return true;
    if (blank == std::string_view::npos) break;
    names.remove_prefix(blank + 1);
  }
  return false;
}

TerminalKind KindByName(const char* term) {
  if (term == nullptr || *term == '\0') return TerminalKind::kPlain;
  for (const TerminalTraits& row : kKinds) {
    if (FitsNames(term, row.names)) return row.kind;
  }
  return TerminalKind::kPlain;
}

}  // namespace

TerminalKind TerminalKindFor(const EnvironmentLookup& variable) {
  const TerminalKind by_name = KindByName(variable("TERM"));
  for (const TerminalTraits& row : kKinds) {
    if (row.sign == nullptr || (row.sign_outranks & KindBit(by_name)) == 0) continue;
    if (variable(row.sign) != nullptr) return row.kind;
  }
  return by_name;
}

const TerminalTraits& TraitsOf(TerminalKind kind) {
  for (const TerminalTraits& row : kKinds) {
    if (row.kind == kind) return row;
  }
  return kKinds.front();
}

}  // namespace tovek
