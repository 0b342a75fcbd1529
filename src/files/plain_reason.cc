#include "files/plain_reason.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cctype>
#include <cstring>

namespace tovek {

namespace {

bool OutOfInodes(const std::string& directory) {
  struct statvfs space {};
  return !directory.empty() && ::statvfs(directory.c_str(), &space) == 0 && space.f_files > 0 && space.f_favail == 0;
}

}  // namespace

std::string PlainReason(int error, const std::string& directory) {
  switch (error) {
    case ENOSPC: return OutOfInodes(directory) ? "no inode left on the device" : "no room left on the device";
    case EDQUOT: return "over the disk quota";
    case EACCES:
    case EPERM: return directory.empty() ? "no permission" : "no permission to make a file in the directory";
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
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

}  // namespace tovek
