/*
 * Sorts a TERM value into one of three kinds by its text alone, and tells separately whether it
 * names a tmux pane. The Linux console is tried first, then the families by prefix, then two names
 * matched whole. Whatever falls through is plain.
 */
#include "console/terminal_kind.h"

#include <array>

namespace tovek {

namespace {

// Families that take the whole VT100-style set, by the start of the name.
constexpr std::array<std::string_view, 18> kAnsiFamilies = {
    "xterm", "screen", "tmux",  "rxvt",   "vt1",    "vt2",    "vt3",   "vt4",      "vt5",
    "ansi",  "putty",  "konsole", "gnome", "alacritty", "foot", "kitty", "wezterm", "iterm",
};

// The byte after the name must be a dash, so "linux-16color" passes for "linux" and "linuxish"
// does not.
bool IsNameOrVariant(std::string_view term, std::string_view name) {
  return term == name || (term.starts_with(name) && term.size() > name.size() && term[name.size()] == '-');
}

}  // namespace

TerminalKind TerminalKindFor(const char* term) {
  if (term == nullptr) return TerminalKind::kPlain;
  const std::string_view name(term);
  if (IsNameOrVariant(name, "linux")) return TerminalKind::kLinuxConsole;
  // "vt52" and the like have no ANSI sequences; "vt100" on do.
  for (const std::string_view family : kAnsiFamilies) {
    if (!name.starts_with(family)) continue;
    // Two digits must follow "vt". The length is tested first so that both bytes exist: "vt52" has
    // four bytes and is passed over, "vt220" goes on.
    if (family.starts_with("vt") && (name.size() < 5 || name[3] < '0' || name[3] > '9' || name[4] < '0' ||
                                     name[4] > '9')) {
      continue;
    }
    return TerminalKind::kAnsi;
  }
  // As a prefix "st" would also take "stterm", so these two must match whole or up to a dash.
  if (IsNameOrVariant(name, "st") || IsNameOrVariant(name, "mlterm")) return TerminalKind::kAnsi;
  return TerminalKind::kPlain;
}

bool IsTmuxPane(const char* term, const char* tmux) {
  if (term == nullptr || tmux == nullptr) return false;
  const std::string_view name(term);
  return name.starts_with("screen") || name.starts_with("tmux");
}

}  // namespace tovek
