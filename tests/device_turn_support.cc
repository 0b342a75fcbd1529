#include "device_turn_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tovek::testing_support {

DeviceTurn::DeviceTurn() {
  // The turn is a lock on the folder of the devices: it is shared exactly
  // where they are, by every suite on the machine and by one in a chroot
  // that binds the machine's /dev, but not by a container with a /dev of
  // its own, whose devices are its own too.
  fd_ = ::open("/dev", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open /dev for the device turn");
  // A blocking lock: the wait ends when the other test's runs are over.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    throw std::runtime_error("cannot lock /dev for the device turn");
  }
}

DeviceTurn::~DeviceTurn() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tovek::testing_support
