#include "device_turn_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tovek::testing_support {

namespace {

// Under /tmp, where every suite on the machine finds the same one; readable
// by all, since a lock needs no more than a descriptor open for reading.
constexpr const char* kTurnPath = "/tmp/tovek-test-device-turn";

}  // namespace

DeviceTurn::DeviceTurn() {
  // Opened as it is first when another user's suite made it: a sticky /tmp
  // may refuse O_CREAT on someone else's file.
  fd_ = ::open(kTurnPath, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0 && errno == ENOENT) {
    fd_ = ::open(kTurnPath, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) ::fchmod(fd_, 0644);
  }
  if (fd_ < 0) throw std::runtime_error("cannot open the device turn's lock file");
  // A blocking lock: the wait ends when the other test's runs are over.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    throw std::runtime_error("cannot lock the device turn");
  }
}

DeviceTurn::~DeviceTurn() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tovek::testing_support
