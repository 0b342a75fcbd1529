// A FUSE file system of the tests' own (tests/fault_fs/fault_fs.cc), for
// faults no local disk gives when asked: a file system without locks, a
// disk that takes part of a write and then nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "run_support.h"

namespace tovek::testing_support {

class FaultFsMount {
 public:
  // Mounts the file system on a fresh directory, showing the files of
  // source(), with the fault options given (--refuse-locks=ENOLCK,
  // --short-write=N:BYTES, --failing-writes-from=N); returns once the
  // kernel has the mount. mounted() says whether it worked, why_not() why
  // it did not.
  explicit FaultFsMount(const std::vector<std::string>& faults);
  // Unmounts it and waits for the file system's process to end.
  ~FaultFsMount();
  FaultFsMount(const FaultFsMount&) = delete;
  FaultFsMount& operator=(const FaultFsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  // Where the files show, with the faults.
  const std::string& path() const { return mount_point_.path(); }
  std::string Join(const std::string& name) const { return mount_point_.Join(name); }
  // Where they are kept: what is written here is past the faults, and what
  // the program wrote through the mount can be read here as the disk has it.
  const ScratchDir& source() const { return source_; }

 private:
  // Empty when the mount can be tried; otherwise why not.
  static std::string WhyItCannotMount();
  void Mount(const std::vector<std::string>& faults);
  void Unmount();

  ScratchDir source_;
  ScratchDir mount_point_;
  ScratchDir log_dir_;
  pid_t file_system_ = -1;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace tovek::testing_support
