#include "terminal/terminal_kind.h"

#include <fnmatch.h>

#include <array>
#include <string>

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
//   key of its own accord and has cursor shapes of its own. Its keypad has
//   no transmit mode in its terminal description, and needs none.
// - tmux passes over both questions unanswered; its style 0 is the pane's
//   own shape, so the shape can be put back without an answer.
// - GNU screen writes the body of a control string it does not know to the
//   terminal it runs in, as text, so it is never sent one. It knows neither
//   the Alt mode nor the cursor styles, and keeps both to itself: they
//   would change nothing outside.
// - kitty (TERM xterm-kitty, KITTY_WINDOW_ID) answers both; its style "1"
//   means no program set a shape, whatever the user chose, so style 0 (its
//   own) is given back for it. It reports the Alt mode as unknown and
//   sends Esc before an Alt key of its own accord.
// - alacritty (TERM alacritty, ALACRITTY_WINDOW_ID), st (TERM st-256color),
//   Konsole (KONSOLE_VERSION under TERM xterm-256color) answer neither
//   question and send Esc before an Alt key of their own accord: they are
//   asked nothing but the position, and style 0 gives back their own shape.
// - mlterm (TERM mlterm, MLTERM) answers both, like xterm.
// - VTE (VTE_VERSION under TERM xterm-256color) answers both; its style 0 is
//   the profile's shape, and so is what it gives back without an answer.
// - zutty (ZUTTY_VERSION under TERM xterm-256color) writes the final "p"
//   of the Alt question out as text, answers the style question with no
//   setting and passes over the cursor styles: it is asked the position
//   alone, and its shape is never changed.
// - st sends Insert and Delete in forms of its own while the keypad is in
//   normal mode (ESC [ 4 h and ESC [ P): every kind but the Linux console
//   puts the keypad in transmit mode for the run, where st sends ESC [ 2 ~
//   and ESC [ 3 ~. alacritty (0.11) sends a line feed for the keypad's
//   Enter in either mode, as it does for Ctrl-Enter and Ctrl-J: there a
//   line feed is Enter.
// Signs are tried in the order of the rows: with both TMUX and STY set (one
// of them started inside the other) GNU screen's caution wins, and either
// wins over a terminal's own variable, which a multiplexer started inside
// it inherits. Names too are tried in order: "xterm-kitty" is kitty's
// before it is xterm's.
constexpr uint16_t kXtermName = KindBit(TerminalKind::kXtermFamily);

constexpr TerminalTraits XtermLike(TerminalKind kind, std::string_view names, const char* sign) {
  return {.kind = kind,
          .names = names,
          .sign = sign,
          .sign_outranks = sign == nullptr ? uint16_t{0} : kXtermName,
          .positioned = true,
          .asked_cursor_style = true,
          .asked_alt_sends_escape = true,
          .keypad_transmit = true,
          .underline_cursor = sequence::kUnderlineCursor,
          .block_cursor = sequence::kBlockCursor};
}

// A terminal asked nothing but the position: its own shape comes back with
// style 0.
constexpr TerminalTraits Unasked(TerminalKind kind, std::string_view names, const char* sign) {
  TerminalTraits row = XtermLike(kind, names, sign);
  row.asked_cursor_style = false;
  row.asked_alt_sends_escape = false;
  row.default_cursor = sequence::kDefaultCursor;
  return row;
}

constexpr TerminalTraits Kitty() {
  TerminalTraits row = XtermLike(TerminalKind::kKitty, "xterm-kitty kitty*", "KITTY_WINDOW_ID");
  row.default_cursor = sequence::kDefaultCursor;
  row.style_when_unset = "1";
  return row;
}

constexpr TerminalTraits Alacritty() {
  TerminalTraits row = Unasked(TerminalKind::kAlacritty, "alacritty*", "ALACRITTY_WINDOW_ID");
  row.line_feed_is_enter = true;
  return row;
}

constexpr TerminalTraits Vte() {
  TerminalTraits row = XtermLike(TerminalKind::kVte, "vte* gnome*", "VTE_VERSION");
  row.default_cursor = sequence::kDefaultCursor;
  return row;
}

constexpr TerminalTraits Zutty() {
  TerminalTraits row = XtermLike(TerminalKind::kZutty, "zutty*", "ZUTTY_VERSION");
  row.asked_cursor_style = false;
  row.asked_alt_sends_escape = false;
  row.underline_cursor = {};
  row.block_cursor = {};
  return row;
}

constexpr std::array<TerminalTraits, 13> kKinds = {{
    {.kind = TerminalKind::kPlain},
    {.kind = TerminalKind::kGnuScreen,
     .names = "screen*",
     .sign = "STY",
     .multiplexer = true,
     .sign_outranks = static_cast<uint16_t>(KindBit(TerminalKind::kXtermFamily) | KindBit(TerminalKind::kVt100Family) |
                                            KindBit(TerminalKind::kGnuScreen) | KindBit(TerminalKind::kKitty) |
                                            KindBit(TerminalKind::kAlacritty) | KindBit(TerminalKind::kSt) |
                                            KindBit(TerminalKind::kMlterm) | KindBit(TerminalKind::kKonsole) |
                                            KindBit(TerminalKind::kVte) | KindBit(TerminalKind::kZutty)),
     .positioned = true,
     .keypad_transmit = true},
    {.kind = TerminalKind::kTmuxPane,
     .names = "tmux*",
     .sign = "TMUX",
     .multiplexer = true,
     .sign_outranks = KindBit(TerminalKind::kGnuScreen),
     .positioned = true,
     .asked_cursor_style = true,
     .asked_alt_sends_escape = true,
     .keypad_transmit = true,
     .underline_cursor = sequence::kUnderlineCursor,
     .block_cursor = sequence::kBlockCursor,
     .default_cursor = sequence::kDefaultCursor},
    Kitty(),
    Alacritty(),
    Unasked(TerminalKind::kSt, "st st-*", nullptr),
    XtermLike(TerminalKind::kMlterm, "mlterm mlterm-*", "MLTERM"),
    Unasked(TerminalKind::kKonsole, "konsole*", "KONSOLE_VERSION"),
    Vte(),
    Zutty(),
    XtermLike(TerminalKind::kXtermFamily, "xterm* rxvt* foot* wezterm* iterm*", nullptr),
    {.kind = TerminalKind::kVt100Family,
     .names = "vt1[0-9][0-9]* vt2[0-9][0-9]* vt3[0-9][0-9]* vt4[0-9][0-9]* vt5[0-9][0-9]* ansi* putty*",
     .positioned = true,
     .asked_alt_sends_escape = true,
     .keypad_transmit = true},
    {.kind = TerminalKind::kLinuxConsole,
     .names = "linux linux-*",
     .positioned = true,
     .underline_cursor = sequence::kLinuxUnderlineCursor,
     .block_cursor = sequence::kLinuxBlockCursor,
     .default_cursor = sequence::kLinuxDefaultCursor},
}};

bool FitsNames(std::string_view name, std::string_view names) {
  while (!names.empty()) {
    const size_t blank = names.find(' ');
    // The shell's patterns, as TERM names are matched in terminfo's own
    // tools and the scripts people write for them.
    if (::fnmatch(std::string(names.substr(0, blank)).c_str(), std::string(name).c_str(), 0) == 0) return true;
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
  bool in_multiplexer = false;
  for (const TerminalTraits& row : kKinds) {
    if (row.sign == nullptr) continue;
    const bool set = variable(row.sign) != nullptr;
    // A terminal's variable reaches a multiplexer's windows too, where it
    // no longer tells what draws them.
    if (in_multiplexer && !row.multiplexer) continue;
    in_multiplexer = in_multiplexer || (set && row.multiplexer);
    if (set && (row.sign_outranks & KindBit(by_name)) != 0) return row.kind;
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
