// A device node such as /dev/null is one file for the whole machine, and a
// run locks it as it locks any file it opens for editing: two runs on the
// same device at once refuse each other, whether they come from two tests of
// one suite or from two suites run side by side. A test that runs the
// program on a shared device holds a turn for as long as those runs last.
#pragma once

namespace tovek::testing_support {

class DeviceTurn {
 public:
  // Waits until no other test on the machine holds a turn.
  DeviceTurn();
  ~DeviceTurn();
  DeviceTurn(const DeviceTurn&) = delete;
  DeviceTurn& operator=(const DeviceTurn&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tovek::testing_support
