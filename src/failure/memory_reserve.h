// Memory kept back from the start of the run, so that running out of memory
// anywhere ends with the program's own report and never with an abort: when
// an allocation finds no memory, the reserve is given back and the failure
// raised as std::bad_alloc, which then has the room to travel and to be
// reported.
#pragma once

namespace tovek {

// Takes the reserve and arms the hand-back. False when not even the reserve
// is there: the run cannot start.
bool KeepMemoryReserve();

// The report of a run that found no memory before its dialogue began: the
// text alone, written without taking any memory. Returns the exit code.
int ReportOutOfMemoryAtStart();

}  // namespace tovek
