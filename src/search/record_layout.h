// A schedule file states no record length: it is told from the file's
// length alone, 210 or 430 bytes a record.
#pragma once

#include <cstdint>
#include <optional>

namespace tovek {

inline constexpr int64_t kMaxRecordCount = 32767;

struct RecordLayout {
  int record_length = 0;
  int64_t record_count = 0;
};

// nullopt when the length is a multiple of neither. A multiple of both
// (0 among them) is taken as 430-byte records. Raises 6 "Overflow" when
// there are more than 32,767 records.
std::optional<RecordLayout> ChooseRecordLayout(int64_t file_length);

}  // namespace tovek
