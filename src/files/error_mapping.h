// What each errno of the file calls means to the operator: the numbered
// run-time error it is reported as. The one place that decides it.
#pragma once

namespace tovek {

// An open refused with this errno is tried again with less access
// (read-write, then write-only, then read-only).
bool OpenStepsDownAccess(int error);

// The number for an open refused for good with this errno.
int OpenErrorNumber(int error);

// The number for a create (after the file was not found) refused with this errno.
int CreateErrorNumber(int error);

// The number for a probe's open refused with this errno when the refusal
// says nothing of whether the file is there (no descriptor or memory left,
// a device error); 0 when it means the file cannot be had.
int ProbeErrorNumber(int error);

// The number for a failed read, write, lock, sync or close of a disk file.
int TransferErrorNumber(int error);

}  // namespace tovek
