/*
 * Both entry points share one switch that maps an errno to a short lower-case phrase; the two
 * flags, off for PlainReason, let NewFileReason pick its own wording for ENOSPC, EACCES and EPERM.
 */
#include "files/plain_reason.h"

#include <cerrno>
#include <cctype>
#include <cstring>

namespace tovek {

namespace {

// `making_a_file`: the call was to make a new file; `out_of_inodes`: its file
// system has no inode left.
std::string Reason(int error, bool out_of_inodes, bool making_a_file) {
  switch (error) {
    case ENOSPC: return out_of_inodes ? "no inode left on the device" : "no room left on the device";
    case EDQUOT: return "over the disk quota";
    case EACCES:
    case EPERM: return making_a_file ? "no permission to make a file in the directory" : "no permission";
    case EROFS: return "read-only file system";
    case ENOENT:
    case ENOTDIR: return "no such directory";
    case EISDIR: return "a directory has that name";
    case ENAMETOOLONG: return "the name is too long";
    case EMFILE:
    case ENFILE: return "no file descriptor left";
    case EIO: return "input/output error";
    case EFBIG: return "the file would pass the size limit";
    default: {
      std::string text = std::strerror(error);
      // Lowers the first letter so that strerror's text reads like the phrases above; the cast to
      // unsigned char keeps tolower defined for bytes above 127.
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

}  // namespace

std::string PlainReason(int error) { return Reason(error, false, false); }

std::string NewFileReason(int error, DiskInterface& disk, const std::string& directory) {
  // The disk is asked only after ENOSPC; an answer other than 1 leaves "no room left on the
  // device".
  return Reason(error, error == ENOSPC && disk.OutOfInodes(directory) == 1, true);
}

}  // namespace tovek
