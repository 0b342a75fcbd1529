// The one ending sequence, whichever way the run ends: close every open
// file, acknowledge a reported failure at the console, give the console
// back, and hand over the exit code.
#pragma once

#include <cstdint>
#include <functional>

#include "console/console.h"
#include "failure/break_requested.h"
#include "failure/error_lines.h"
#include "files/record_file.h"

namespace tovek {

inline constexpr uint16_t kMainSegment = 0x0001;

// Runs `main_procedure`, then the ending. `ending_site` names the final
// close in reports of its failure. Returns the exit code: 0 for an ordinary
// end and after "*Break*", 255 after a failure report, 128 + the signal
// after a stop signal. A report of a record that may be left half edited is
// followed by a line on `errors` that names it, and so is a stop in the
// walk by one that says how far the edit went.
int RunToEnd(Console& console, RecordFiles& files, uint16_t ending_site, const std::function<void()>& main_procedure,
             ErrorLines& errors = StandardError());

}  // namespace tovek
