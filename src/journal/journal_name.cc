#include "journal/journal_name.h"

namespace tovek {

std::string JournalPathFor(const std::string& file_path) {
  const size_t slash = file_path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return file_path.substr(0, base) + "." + file_path.substr(base) + ".tovek-journal";
}

std::string FolderOf(const std::string& file_path) {
  const size_t slash = file_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file_path.substr(0, slash);
}

}  // namespace tovek
