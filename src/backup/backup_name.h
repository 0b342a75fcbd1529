// The name the backup of a file gets, as cp and mv name backups: FILE and
// the suffix, or FILE.~N~ with N one more than the highest already there.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "backup/backup_control.h"
#include "files/disk_interface.h"

namespace tovek {

// N of FILE.~N~, in decimal digits of any length: cp counts on past any
// integer type, from FILE.~9999999999~ to FILE.~10000000000~ and beyond.
class BackupNumber {
 public:
  BackupNumber() = default;
  // `digits`: decimal, without leading zeros.
  explicit BackupNumber(std::string digits) : digits_(std::move(digits)) {}
  // One more, `step` times.
  BackupNumber& operator+=(int step);
  const std::string& digits() const { return digits_; }
  // By value: a longer number is the larger.
  friend bool operator<(const BackupNumber& a, const BackupNumber& b) {
    if (a.digits_.size() != b.digits_.size()) return a.digits_.size() < b.digits_.size();
    return a.digits_ < b.digits_;
  }
  friend bool operator==(const BackupNumber&, const BackupNumber&) = default;

 private:
  std::string digits_ = "0";
};

struct BackupName {
  std::string path;
  // Numbered: a name taken meanwhile is never replaced; the next number is.
  bool numbered = false;
  BackupNumber number;
};

// `control` is not kNone. The numbered backups there are listed on `disk`.
BackupName BackupNameFor(DiskInterface& disk, const std::string& file, BackupControl control, std::string_view suffix);

// FILE.~N~.
std::string NumberedBackupPath(const std::string& file, const BackupNumber& number);

// The directory that holds `path`, as a path to open, and its last part.
std::string DirectoryOf(const std::string& path);
std::string LastPartOf(const std::string& path);

}  // namespace tovek
