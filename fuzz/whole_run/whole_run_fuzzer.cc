// A whole run on a fake disk, with any file, any search and replacement
// texts, any answer to the confirmation, one file call made to fail or one
// write come up short anywhere in its block, and any read come up short:
// whatever happens, the run ends with 0 or 255, leaves nothing open, keeps
// the file's length, leaves record 1 alone, and leaves every other record
// either as it was or wholly edited, the edited ones first. Files run from
// none to a few records, or to about one or two full blocks of the walk, so
// that a fault can fall on any block's read or write.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/redirected_console.h"
#include "files/fake_disk.h"
#include "dialogue/run_ending.h"
#include "dialogue/main_procedure.h"
#include "search/record_walk.h"
#include "search/replace_in_record.h"
#include "terminal/fake_standard_streams.h"

namespace {

using Op = tovek::FakeDisk::Op;

constexpr Op kOps[] = {Op::kOpen,          Op::kCreate,    Op::kClose, Op::kStatus,           Op::kRead,
                       Op::kWrite,         Op::kLock,      Op::kSync,  Op::kCurrentDirectory, Op::kPathStatus,
                       Op::kListDirectory, Op::kRecordLock};
constexpr int kErrnos[] = {EACCES,       EPERM,       EROFS,  ENOENT, ENOTDIR, EISDIR, EMFILE,    ENFILE,
                           ENAMETOOLONG, ENOSPC,      EDQUOT, EFBIG,  EIO,     ENXIO,  ENODEV,    ENOMEDIUM,
                           EMEDIUMTYPE,  EWOULDBLOCK, EBADF,  EINVAL, ENOMEM,  ENOLCK, EOPNOTSUPP};
constexpr size_t kRecordLengths[] = {210, 430, 211};

void Check(bool holds) {
  if (!holds) std::abort();
}

// Bytes of a reply that the editor takes as characters, nothing else.
std::string AsCharacters(const uint8_t* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) text += static_cast<char>(data[i] < 0x20 ? data[i] + 0x20 : data[i]);
  return text;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  uint8_t Byte() { return next < size ? data[next++] : 0; }
  std::string Text(size_t length) {
    const size_t taken = std::min(length, size - next);
    std::string text = AsCharacters(data + next, taken);
    next += taken;
    return text;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t fault = in.Byte();
  const int occurrence = 1 + in.Byte() % 8;
  const int error = kErrnos[in.Byte() % std::size(kErrnos)];
  const uint8_t short_write = in.Byte() % 8;
  size_t short_bytes = in.Byte();
  const size_t record_length = kRecordLengths[in.Byte() % std::size(kRecordLengths)];
  size_t records = in.Byte() % 8;
  const std::string texture = in.Text(in.Byte() % 32) + "abc Abc";
  const std::string search = in.Text(in.Byte() % 8);
  const std::string typed_replacement = in.Text(in.Byte() % 16);
  const char answer = static_cast<char>(in.Byte() % 2 ? 'Y' : in.Byte());
  // Read last, so that older inputs mean what they meant.
  const uint8_t short_read = in.Byte() % 8;
  size_t short_read_bytes = in.Byte();
  const uint8_t size_choice = in.Byte();
  const size_t per_block = tovek::kWalkBlockBytes / record_length;
  // About 1 or 2 full blocks of the walk: from one record fewer to three more.
  if (size_choice >= 0x80) records = per_block * (1 + size_choice % 2) + in.Byte() % 5;
  // A short transfer can end anywhere in a block.
  short_bytes |= static_cast<size_t>(in.Byte()) << 8;
  short_read_bytes |= static_cast<size_t>(in.Byte()) << 8;

  std::string file;
  for (size_t r = 0; r < records; ++r) {
    std::string record;
    for (size_t i = 0; i < record_length; ++i) record += texture[(i + r * 7) % texture.size()];
    file += record;
  }
  tovek::FakeDisk disk;
  disk.AddDirectory("/w");
  disk.SetCurrentDirectory("/w");
  disk.AddFile("/w/F.SCH", file);
  // One fault at a time: a short write is put right by a second write, which
  // must not be the one that fails.
  if (short_write > 0) {
    disk.ShortWrite(short_write, short_bytes);
  } else if (fault < std::size(kOps)) {
    disk.FailCall(kOps[fault], occurrence, error);
  }
  // A short read is read on, or ends the run: it never spoils a record.
  if (short_read > 0) disk.ShortRead(short_read, short_read_bytes);

  tovek::FakeStandardStreams streams("F.SCH\r" + search + "\r" + typed_replacement + "\r" + answer);
  tovek::RedirectedConsole console(streams);
  tovek::RecordFiles files(disk);
  const int exit_code =
      tovek::RunToEnd(console, files, tovek::site::kEndProgram, [&] { tovek::RunMainProcedure(console, files, disk); });

  Check(exit_code == 0 || exit_code == 255);
  Check(disk.OpenDescriptors() == 0);
  Check(disk.Exists("/w/F.SCH"));
  const std::string& after = disk.Bytes("/w/F.SCH");
  Check(after.size() == file.size());
  const bool done = streams.output().find("\r\nDone.\r\n") != std::string::npos;
  if (file.size() % record_length != 0 || records < 2) {
    Check(after == file || (file.empty() && after.empty()));
    return 0;
  }
  std::string replacement = typed_replacement;
  if (replacement.size() < search.size()) replacement.resize(search.size(), ' ');
  Check(after.compare(0, record_length, file, 0, record_length) == 0);
  bool edited_so_far = true;
  for (size_t r = 1; r < records; ++r) {
    const std::string original = file.substr(r * record_length, record_length);
    std::string edited = original;
    tovek::ReplaceInRecord(edited, search, replacement);
    const std::string now = after.substr(r * record_length, record_length);
    const bool is_edited = now == edited;
    Check(is_edited || now == original);
    // Once one is left as it was, no later one is edited (unless the edit changes nothing).
    if (!is_edited) edited_so_far = false;
    if (is_edited && !edited_so_far) Check(edited == original);
    if (done) Check(is_edited);
  }
  return 0;
}
