#include "walk_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

namespace tovek::testing_support {

std::string LargestFile() {
  std::string file(kWalkRecords * kWalkRecordLength, '.');
  for (size_t at = 0; at < file.size(); at += kWalkRecordLength) file.replace(at, 3, "abc");
  return file;
}

bool FreezeInTheWalk(pid_t pid, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  char start[3] = {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool rewritten = false;
  while (!rewritten && std::chrono::steady_clock::now() < deadline) {
    rewritten = ::pread(fd, start, 3, kWalkRecordLength) == 3 && std::string(start, 3) == "xyz";
  }
  ::kill(pid, SIGSTOP);
  ::close(fd);
  return rewritten;
}

size_t ReplacedPrefix(const std::string& after) {
  size_t replaced = 0;
  bool walk_ended = false;
  for (size_t index = 1; index < kWalkRecords; ++index) {
    const std::string record = after.substr(index * kWalkRecordLength, kWalkRecordLength);
    const bool edited = record.starts_with("xyz");
    EXPECT_TRUE(record.substr(3) == std::string(kWalkRecordLength - 3, '.')) << "record " << index + 1 << " is torn";
    EXPECT_TRUE(edited || record.starts_with("abc")) << "record " << index + 1;
    if (edited && walk_ended) ADD_FAILURE() << "record " << index + 1 << " rewritten after an original one";
    if (!edited) walk_ended = true;
    if (edited) ++replaced;
  }
  return replaced;
}

}  // namespace tovek::testing_support
