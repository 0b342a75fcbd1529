/*
 * Tells the record length by remainder, then checks the count it gives against the limit.
 */
#include "search/record_layout.h"

#include "failure/message_key.h"
#include "failure/run_time_error.h"

namespace tovek {

std::optional<RecordLayout> ChooseRecordLayout(int64_t file_length) {
  int record_length = 0;
  if (file_length % 210 == 0) record_length = 210;
  // Comes second to overrule 210: 9030 bytes are 21 records, not 43.
  if (file_length % 430 == 0) record_length = 430;
  if (record_length == 0) return std::nullopt;
  const int64_t count = file_length / record_length;
  if (count > kMaxRecordCount) RaiseRunTimeError(error::kOverflow);
  return RecordLayout{record_length, count};
}

}  // namespace tovek
