/*
 * Builds fixed-length record files in memory and keeps a scratch folder on disk for a test's
 * lifetime. The constructor makes the folder that the other methods work in, and the destructor
 * removes it. The sharing chosen at construction also decides the rights of files written later.
 */
#include "test.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tovek::testing_support {

std::string ScheduleFile(const std::vector<std::string>& records, size_t record_length) {
  std::string file;
  for (std::string record : records) {
    // Works on the loop's own copy: at length 4, "AB" gains two blanks and "ABCDE" becomes "ABCD".
    record.resize(record_length, ' ');
    file += record;
  }
  return file;
}

TemporaryFolder::TemporaryFolder(Sharing sharing) : sharing_(sharing) {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/tovek-test-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // mkdtemp gives rights to the owner alone, and chmod is not narrowed by the umask.
  if (sharing_ == Sharing::kEveryone) ::chmod(path_.c_str(), 0777);
}

TemporaryFolder::~TemporaryFolder() {
  // A test may have taken away the rights the removal needs.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TemporaryFolder::Write(const std::string& name, const std::string& bytes) const {
  // The unnamed stream closes at the end of this statement, so the bytes are written out before
  // the chmod.
  std::ofstream(Join(name), std::ios::binary) << bytes;
  if (sharing_ == Sharing::kEveryone) ::chmod(Join(name).c_str(), 0666);
}

std::string TemporaryFolder::Read(const std::string& name) const {
  std::ifstream in(Join(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> TemporaryFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tovek::testing_support
