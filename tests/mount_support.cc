/*
 * Mounts a small tmpfs, or a read-only bind of a directory, and detaches it when the object goes.
 * A refused mount leaves mounted_ false and the reason in why_not_, so callers ask mounted()
 * first. FillLeaving writes a file, so it has to come before MakeReadOnly.
 */
#include "mount_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovek::testing_support {

TmpfsMount::TmpfsMount(long size_bytes) {
  const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0777";
  if (::mount("tovek-test", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_not_ = std::string("this machine does not let the test mount a tmpfs (") + std::strerror(errno) +
               "); it needs root or CAP_SYS_ADMIN";
    return;
  }
  mounted_ = true;
}

TmpfsMount::~TmpfsMount() {
  // Detached even while a stray descriptor still holds it, so the scratch
  // directory can go.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool TmpfsMount::MakeReadOnly() {
  // A remount sets the flags anew, so nosuid and nodev are repeated or they would be dropped.
  if (::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0) {
    return true;
  }
  why_not_ = std::string("the tmpfs could not be made read-only (") + std::strerror(errno) + ")";
  return false;
}

void TmpfsMount::FillLeaving(long free_bytes) const {
  const std::string filler = Join("filler");
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'f');
  long written = 0;
  for (ssize_t put; (put = ::write(fd, block.data(), block.size())) > 0;) written += put;
  // With 1048576 bytes written and 8192 to free, the filler is cut to 1040384; asking for more
  // than was written empties it.
  if (::ftruncate(fd, written > free_bytes ? written - free_bytes : 0) != 0) ::unlink(filler.c_str());
  ::close(fd);
}

ReadOnlyBind::ReadOnlyBind(const std::string& source, const std::string& target) : target_(target) {
  if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_not_ = std::string("this machine does not let the test make a bind mount (") + std::strerror(errno) +
               "); it needs root or CAP_SYS_ADMIN";
    return;
  }
  mounted_ = true;
  // The first bind call ignores MS_RDONLY, so a second sets it, on this mount alone: the source
  // keeps its own mode.
  if (::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    // Built before the unmount, which could overwrite errno.
    why_not_ = std::string("the bind mount could not be made read-only (") + std::strerror(errno) + ")";
    ::umount2(target.c_str(), MNT_DETACH);
    mounted_ = false;
  }
}

ReadOnlyBind::~ReadOnlyBind() {
  if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace tovek::testing_support
