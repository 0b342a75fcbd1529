// What each errno of the file calls means to the operator: the numbered
// run-time error it is reported as. The one place that decides it.
#pragma once

namespace tovek {

// An open refused with this errno is tried again with less access
// (read-write, then write-only, then read-only).
bool OpenStepsDownAccess(int error);

// That step down was made because the file system is mounted read-only:
// the file is then treated as a write-protected disk.
bool MeansReadOnlyFileSystem(int error);

// An open refused with this errno finds no file: it is made empty, once,
// and opened again.
bool OpenFindsNoFile(int error);

// The number for an open refused for good with this errno. `after_create`:
// the file was made just before, so one that is missing again was taken
// away meanwhile and is not found, rather than its path.
int OpenErrorNumber(int error, bool after_create = false);

// The number for a create (after the file was not found) refused with this
// errno; 0 for EEXIST, when another program made it meanwhile and it is
// opened as it is.
int CreateErrorNumber(int error);

// The number for a lock refused with this errno; 0 when the file system has
// no locks of that kind at all, and the file is edited without one. A lock
// held by another program refuses the file as a locked file would be.
int LockErrorNumber(int error);

// The number for a file length that cannot be had, whatever the errno: with
// no length the walk can place no record, so it is a bad record number.
int LengthErrorNumber(int error);

// The number for a write refused with this errno. `write_protected`: the
// file was opened read-only because the file system is, so EBADF means the
// disk refuses writes.
int WriteErrorNumber(int error, bool write_protected);

// The number for a probe's open refused with this errno when the refusal
// says nothing of whether the file is there (no descriptor or memory left,
// a device error); 0 when it means the file cannot be had.
int ProbeErrorNumber(int error);

// The number for a failed read, write, lock, sync or close of a disk file.
int TransferErrorNumber(int error);

}  // namespace tovek
