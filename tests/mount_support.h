// A small file system of the test's own, for faults a real disk gives: one
// that fills, one that is read-only.
#pragma once

#include <string>

#include "run_support.h"

namespace tovek::testing_support {

class TmpfsMount {
 public:
  // Mounts a tmpfs of `size_bytes` on a fresh directory; mounted() says
  // whether it worked, and why_not() why it did not.
  explicit TmpfsMount(long size_bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return dir_.path(); }
  std::string Join(const std::string& name) const { return dir_.Join(name); }
  // Remounts it read-only; false (with why_not()) when refused.
  bool MakeReadOnly();
  // Writes a filler file until the file system is full, then gives back
  // `free_bytes` of it.
  void FillLeaving(long free_bytes) const;

 private:
  ScratchDir dir_;
  bool mounted_ = false;
  std::string why_not_;
};

// `source`, a directory, shown read-only at `target`, an empty directory: the
// same files, by the same device and inode, under a second path that refuses
// every write.
class ReadOnlyBind {
 public:
  ReadOnlyBind(const std::string& source, const std::string& target);
  ~ReadOnlyBind();
  ReadOnlyBind(const ReadOnlyBind&) = delete;
  ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string target_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace tovek::testing_support
