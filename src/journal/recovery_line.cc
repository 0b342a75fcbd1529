/*
 * Builds the message without a line ending; only a count of exactly 1 takes the singular, so 0
 * gives "0 records".
 */
#include "journal/recovery_line.h"

#include "text/cp437.h"

namespace tovek {

std::string RecoveredLine(std::string_view file, int64_t records) {
  return "tovek: " + TerminalText(file, /*utf8=*/false) +
         ": recovered: put back as it was before an interrupted edit (" + std::to_string(records) +
         (records == 1 ? " record" : " records") + " from its journal)";
}

}  // namespace tovek
