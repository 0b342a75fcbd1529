// The in-record replace against the plain steps of the edit, in which after
// every match the whole rest of the record is upper-cased again and searched
// from its start. Both must leave the same bytes and count the same
// replacements, for any record, search text and replacement.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/replace_in_record.h"
#include "search/step_by_step_replace.h"

// Input: search length, typed replacement length, the search text, the
// typed replacement, then the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t search_length = data[0] % 64;
  const size_t typed_length = data[1] % 64;
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (rest.size() < search_length + typed_length) return 0;
  const std::string search = rest.substr(0, search_length);
  std::string replacement = rest.substr(search_length, typed_length);
  // As the dialogue hands it over: padded with blanks to the search text's length.
  if (replacement.size() < search.size()) replacement.resize(search.size(), ' ');
  const std::string record = rest.substr(search_length + typed_length, 1024);

  std::string edited = record;
  const int64_t count = tovek::ReplaceInRecord(edited, search, replacement);
  std::string expected = record;
  const int64_t expected_count = tovek::StepByStepReplace(expected, search, replacement);
  if (edited.size() != record.size() || edited != expected || count != expected_count) std::abort();
  return 0;
}
