// Ctrl-C (or byte 03h from redirected input) typed in a reply: the dialogue
// stops there and the run ends with "*Break*", exit code 0. Not a failure
// with a number, but it leaves the dialogue the same way one does.
#pragma once

namespace tovek {

struct BreakRequested {};

}  // namespace tovek
