// SIGTERM, SIGHUP and SIGQUIT end the run only at a safe point: between two
// records of the walk, or while a key is awaited. SIGINT never ends it (Ctrl-C
// is a key of the reply editor) and SIGPIPE is ignored (a closed output pipe
// must not stop the run half-way).
#pragma once

namespace tovek {

// Thrown at a safe point once a stop signal has arrived.
struct StopBySignal {
  int signal;
};

void InstallStopSignals();

// The signal that asked the run to stop, or 0.
int PendingStopSignal();

void ThrowIfStopRequested();

}  // namespace tovek
