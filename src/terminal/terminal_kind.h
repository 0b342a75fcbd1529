// The kinds of terminal the program knows, in one table: by which names and
// signs each is known, and what it is asked and sent. A kind is added by
// adding its row. Only terminals known to understand positioning, scroll
// regions and the usual private modes get them; any other (dumb, emacs,
// cons25, an unknown name, TERM unset) gets plain lines and nothing else.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tovek {

enum class TerminalKind : uint8_t {
  // Text, line ends, backspace and the bell only.
  kPlain,
  // xterm and its kin, which answer a control string they know and pass
  // over one they do not.
  kXtermFamily,
  // Other terminals of the VT100 family's sequences, not known to pass over
  // a control string (PuTTY writes its body out as text).
  kVt100Family,
  // The Linux console, with its own cursor shapes.
  kLinuxConsole,
  // A tmux pane.
  kTmuxPane,
  // A GNU screen window.
  kGnuScreen,
  // Terminals of xterm's sequences told apart by their TERM or the variable
  // they set, each for what it answers or leaves unanswered.
  kKitty,
  kAlacritty,
  kSt,
  kMlterm,
  kKonsole,
  kVte,  // GNOME Terminal, Xfce Terminal, sakura and the others built on VTE
  kZutty,
};

// What a kind of terminal is asked at start and sent during the run.
struct TerminalTraits {
  TerminalKind kind = TerminalKind::kPlain;
  // TERM values of this kind, separated by blanks, as patterns of the
  // shell (fnmatch): "vt1[0-9][0-9]*", "xterm*".
  std::string_view names = {};
  // The environment variable set inside this terminal (nullptr: none)...
  const char* sign = nullptr;
  // The sign is a multiplexer's (GNU screen, tmux): the terminal's own signs
  // that its windows inherit are then no longer taken.
  bool multiplexer = false;
  // ...and the kinds, by TERM, that it tells apart as this one: a program
  // run inside inherits the variable, and with it a TERM of its own kind.
  uint16_t sign_outranks = 0;
  // Positions, scroll regions and the private modes; off: plain lines.
  bool positioned = false;
  // Asked for its cursor style (DECRQSS, a control string): only terminals
  // that answer it or pass over a string they do not know.
  bool asked_cursor_style = false;
  // Asked whether Alt sends Esc (DECRQM 1036), and the mode set for the run
  // where it was reset.
  bool asked_alt_sends_escape = false;
  // The keypad and the cursor keys put in application mode for the run
  // (smkx), so every key comes as one sequence of its own, and put back in
  // normal mode at every ending (rmkx).
  bool keypad_transmit = false;
  // Its keypad's Enter sends a line feed even in transmit mode (alacritty),
  // like Ctrl-Enter and Ctrl-J, which it cannot be told from: a line feed
  // is taken for Enter.
  bool line_feed_is_enter = false;
  // The cursor shapes of overwrite and insert mode; empty: never changed.
  std::string_view underline_cursor = {};
  std::string_view block_cursor = {};
  // Puts the terminal's own shape back when it did not tell its style;
  // empty: without an answer the shape is never changed.
  std::string_view default_cursor = {};
  // The style it answers while no program has set a shape, which does not
  // tell the shape the user chose: the default shape is given back for it
  // (empty: every answer is exact).
  std::string_view style_when_unset = {};
};

constexpr uint16_t KindBit(TerminalKind kind) { return static_cast<uint16_t>(1u << static_cast<unsigned>(kind)); }

// An environment variable's value; nullptr when it is unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// By TERM, then by the signs that outrank it.
TerminalKind TerminalKindFor(const EnvironmentLookup& variable);

// The row of `kind`.
const TerminalTraits& TraitsOf(TerminalKind kind);

}  // namespace tovek
