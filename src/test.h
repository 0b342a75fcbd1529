// What the unit tests and the whole-program tests share: schedule files
// made from their records, and a temporary folder that goes with the test.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovek::testing_support {

// A schedule file of these records, each padded with blanks to
// `record_length` (or cut to it); record 1 is the header.
std::string ScheduleFile(const std::vector<std::string>& records, size_t record_length = 430);

// A fresh folder under /tmp, removed with everything in it when the folder
// goes. Open to everyone, it and the files written into it may be used by
// the unprivileged user that some runs switch to; else only by this user.
class TemporaryFolder {
 public:
  enum class Sharing { kOwner, kEveryone };
  explicit TemporaryFolder(Sharing sharing = Sharing::kOwner);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // The names of its entries, sorted.
  std::vector<std::string> Names() const;

 private:
  Sharing sharing_;
  std::string path_;
};

}  // namespace tovek::testing_support
