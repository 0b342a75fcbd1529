// The control sequences the program sends to a terminal, by what they do:
// the forms of xterm and its kin, which tmux, screen, rxvt and the Linux
// console also understand, and the Linux console's own cursor shapes.
#pragma once

#include <string>
#include <string_view>

namespace tovek::sequence {

inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// The whole screen scrolls again; the terminal homes its cursor.
inline constexpr std::string_view kResetScrollRegion = "\x1b[r";
inline constexpr std::string_view kSaveCursor =
    "\x1b"
    "7";
inline constexpr std::string_view kRestoreCursor =
    "\x1b"
    "8";

inline constexpr std::string_view kUnderlineCursor = "\x1b[3 q";
inline constexpr std::string_view kBlockCursor = "\x1b[1 q";
// The terminal's own default shape (for tmux: the pane's).
inline constexpr std::string_view kDefaultCursor = "\x1b[0 q";
inline constexpr std::string_view kLinuxUnderlineCursor = "\x1b[?2c";
inline constexpr std::string_view kLinuxBlockCursor = "\x1b[?4c";
inline constexpr std::string_view kLinuxDefaultCursor = "\x1b[?0c";

// Alt with a key sends Esc before it, so the key decoder sees one sequence.
inline constexpr std::string_view kAltSendsEscapeOn = "\x1b[?1036h";
inline constexpr std::string_view kAltSendsEscapeOff = "\x1b[?1036l";

// Questions; the answers come back as typed bytes.
inline constexpr std::string_view kAskCursorPosition = "\x1b[6n";
inline constexpr std::string_view kAskAltSendsEscape = "\x1b[?1036$p";
inline constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\";

// Rows 1 to `bottom` scroll; the terminal homes its cursor.
std::string ScrollRegion(int bottom);
// The cursor to a 1-based row and column.
std::string MoveCursor(int row, int column);
// The cursor shape numbered `style` as a terminal reports it (DECSCUSR).
std::string CursorStyle(std::string_view style);

}  // namespace tovek::sequence
