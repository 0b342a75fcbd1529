#include "files/error_mapping.h"

#include <cerrno>

#include "failure/message_key.h"

namespace tovek {

bool OpenStepsDownAccess(int e) { return e == EACCES || e == EPERM || e == EROFS; }

bool MeansReadOnlyFileSystem(int e) { return e == EROFS; }

bool OpenFindsNoFile(int e) { return e == ENOENT; }

int OpenErrorNumber(int e, bool after_create) {
  if (after_create && e == ENOENT) return error::kFileNotFound;
  switch (e) {
    case ENOENT:
    case ENOTDIR: return error::kPathNotFound;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENAMETOOLONG: return error::kBadFileName;
    default: return error::kPathFileAccessError;
  }
}

int CreateErrorNumber(int e) {
  switch (e) {
    case EEXIST: return 0;
    // The file was not there and cannot be made there: the directory is missing.
    case ENOENT:
    case ENOTDIR: return error::kPathNotFound;
    // No room for another directory entry, or no descriptor left.
    case ENOSPC:
    case EDQUOT:
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENAMETOOLONG: return error::kBadFileName;
    default: return error::kPathFileAccessError;
  }
}

int LockErrorNumber(int e) {
  switch (e) {
    // A network or FUSE file system may say it has no locks in any of these ways.
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
    case ENOSYS: return 0;
    // EWOULDBLOCK for a whole-file lock, EACCES for a record lock.
    case EWOULDBLOCK:
    case EACCES: return error::kPermissionDenied;
    default: return TransferErrorNumber(e);
  }
}

int LengthErrorNumber(int) { return error::kBadRecordNumber; }

int WriteErrorNumber(int e, bool write_protected) {
  if (write_protected && e == EBADF) return error::kPermissionDenied;
  return TransferErrorNumber(e);
}

int ProbeErrorNumber(int e) {
  switch (e) {
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case ENOMEM: return error::kOutOfMemory;
    case EIO: return error::kDeviceIoError;
    default: return 0;
  }
}

int TransferErrorNumber(int e) {
  switch (e) {
    case EIO: return error::kDeviceIoError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case EROFS: return error::kPermissionDenied;
    case ENXIO:
    case ENODEV: return error::kDeviceUnavailable;
    case ENOMEDIUM: return error::kDiskNotReady;
    case EMEDIUMTYPE: return error::kDiskMediaError;
    default: return error::kPathFileAccessError;
  }
}

}  // namespace tovek
