#include "files/error_mapping.h"

#include <cerrno>

#include "failure/message_key.h"

namespace tovek {

bool OpenStepsDownAccess(int e) { return e == EACCES || e == EPERM || e == EROFS; }

int OpenErrorNumber(int e) {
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
