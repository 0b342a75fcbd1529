// SIGTERM, SIGHUP and SIGQUIT end the run only at a safe point: between two
// records of the walk, or while a key is awaited. SIGINT never ends it (Ctrl-C
// is a key of the reply editor), SIGPIPE is ignored (a closed output pipe
// must not stop the run half-way) and so is SIGXFSZ (a write past the file
// size limit is reported like a full disk).
#pragma once

#include <cstdint>
#include <string>

namespace tovek {

// Thrown at a safe point once a stop signal has arrived.
struct StopBySignal {
  int signal;
  // Where a walk over numbered records stood, when the stop came in one:
  // every record up to `last_done` is done, none after it up to `last`. 0
  // when it came elsewhere.
  int64_t last_done = 0;
  int64_t last = 0;
};

// "SIGTERM", "SIGHUP", ...
std::string SignalName(int signal);

void InstallStopSignals();

// From now on SIGINT stops the run like the others: for a run from the
// command line, where Ctrl-C is no key of any reply and the shell's way to
// stop a job.
void StopOnInterruptToo();

void ThrowIfStopRequested();
// The stop signal that has come, or 0.
int StopSignalSeen();

// For a thread beside the main one: the stop signals are held back from it,
// so the main thread takes them all and no worker's call is broken by one;
// the worker still sees the stop at its next check.
void HoldStopSignalsInThisThread();
// The same, between two records of a walk: records up to `last_done` of
// the `last` are done.
void ThrowIfStopRequested(int64_t last_done, int64_t last);

enum class InputWait { kReady, kTimedOut, kInterrupted };

// Waits up to `timeout_ms` (negative: for as long as it takes) until `fd`
// has a byte to read, or its end. A stop signal that came before the wait,
// or comes during it, throws StopBySignal: there is no gap between the check
// and the wait where one could arrive unseen and leave the program blocked.
// kInterrupted when another signal broke the wait.
InputWait WaitForInput(int fd, int timeout_ms);

}  // namespace tovek
