/*
 * Builds the control sequences whose parameters vary, as strings to send.
 */
#include "terminal/terminal_sequences.h"

namespace tovek::sequence {

std::string ScrollRegion(int bottom) { return "\x1b[1;" + std::to_string(bottom) + "r"; }

std::string MoveCursor(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// The erase starts at the cursor, so the move must come first.
std::string EraseFrom(int row, int column) { return MoveCursor(row, column) + "\x1b[J"; }

std::string CursorStyle(std::string_view style) { return "\x1b[" + std::string(style) + " q"; }

}  // namespace tovek::sequence
