#include "backup/backup_name.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace tovek {

namespace {

// N of "BASE.~N~", or 0 when `name` is no numbered backup of BASE.
long NumberOf(std::string_view name, std::string_view base) {
  if (!name.starts_with(base) || !name.ends_with("~")) return 0;
  name.remove_prefix(base.size());
  if (!name.starts_with(".~") || name.size() < 4) return 0;
  const std::string_view digits = name.substr(2, name.size() - 3);
  if (digits.front() == '0' || digits.size() > 9) return 0;
  long number = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The highest N of the numbered backups of `file`; 0 when it has none (or
// the directory cannot be read: the rename then finds any that is there).
long HighestNumber(DiskInterface& disk, const std::string& file) {
  const std::optional<std::vector<std::string>> names = disk.ListDirectory(DirectoryOf(file));
  if (!names) return 0;
  const std::string base = LastPartOf(file);
  long highest = 0;
  for (const std::string& name : *names) highest = std::max(highest, NumberOf(name, base));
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

std::string NumberedBackupPath(const std::string& file, long number) {
  return file + ".~" + std::to_string(number) + "~";
}

BackupName BackupNameFor(DiskInterface& disk, const std::string& file, BackupControl control,
                         std::string_view suffix) {
  const long highest = control == BackupControl::kSimple ? 0 : HighestNumber(disk, file);
  const bool numbered = control == BackupControl::kNumbered || (control == BackupControl::kExisting && highest > 0);
  if (!numbered) return {file + std::string(suffix), false, 0};
  return {NumberedBackupPath(file, highest + 1), true, highest + 1};
}

}  // namespace tovek
