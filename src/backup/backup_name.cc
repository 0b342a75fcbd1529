#include "backup/backup_name.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tovek {

namespace {

// N of "BASE.~N~", or none when `name` is no numbered backup of BASE: N is
// digits, the first of them not 0.
std::optional<BackupNumber> NumberOf(std::string_view name, std::string_view base) {
  if (!name.starts_with(base) || !name.ends_with("~")) return std::nullopt;
  name.remove_prefix(base.size());
  if (!name.starts_with(".~") || name.size() < 4) return std::nullopt;
  const std::string_view digits = name.substr(2, name.size() - 3);
  if (digits.front() == '0') return std::nullopt;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return BackupNumber(std::string(digits));
}

// The highest N of the numbered backups of `file`; 0 when it has none (or
// the directory cannot be read: the rename then finds any that is there).
BackupNumber HighestNumber(DiskInterface& disk, const std::string& file) {
  BackupNumber highest;
  const std::optional<std::vector<std::string>> names = disk.ListDirectory(DirectoryOf(file));
  if (!names) return highest;
  const std::string base = LastPartOf(file);
  for (const std::string& name : *names) {
    if (const std::optional<BackupNumber> number = NumberOf(name, base); number && highest < *number) highest = *number;
  }
  return highest;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LastPartOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

BackupNumber& BackupNumber::operator+=(int step) {
  for (; step > 0; --step) {
    // The last digit that is not a 9 goes up; the 9s after it become 0s.
    size_t at = digits_.size();
    while (at > 0 && digits_[at - 1] == '9') digits_[--at] = '0';
    if (at == 0) {
      digits_.insert(digits_.begin(), '1');
    } else {
      ++digits_[at - 1];
    }
  }
  return *this;
}

std::string NumberedBackupPath(const std::string& file, const BackupNumber& number) {
  return file + ".~" + number.digits() + "~";
}

BackupName BackupNameFor(DiskInterface& disk, const std::string& file, BackupControl control, std::string_view suffix) {
  const BackupNumber highest = control == BackupControl::kSimple ? BackupNumber() : HighestNumber(disk, file);
  const bool numbered =
      control == BackupControl::kNumbered || (control == BackupControl::kExisting && BackupNumber() < highest);
  if (!numbered) return {file + std::string(suffix), false, {}};
  BackupNumber next = highest;
  next += 1;
  return {NumberedBackupPath(file, next), true, next};
}

}  // namespace tovek
