// The speed limit of an editor that moves records 2 to the last through
// memory and back, with no search: one pread and one pwrite per block of
// whole records, then the same fsync before the close.
//   transfer_baseline FILE [RECORDS_PER_BLOCK]
// With one record per block (the default) these are the calls of the walk
// that made one read and one write call per record, kept to compare with;
// larger blocks show what each block size costs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The editor's rule: a multiple of 430 wins over a multiple of 210.
long RecordLengthFor(off_t size) {
  if (size % 430 == 0) return 430;
  if (size % 210 == 0) return 210;
  return 0;
}

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

int Usage() {
  std::fprintf(stderr, "usage: transfer_baseline FILE [RECORDS_PER_BLOCK]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return Usage();
  long per_block = 1;
  if (argc == 3) {
    const std::string_view text(argv[2]);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), per_block);
    if (error != std::errc() || end != text.data() + text.size() || per_block < 1) return Usage();
  }
  const int fd = ::open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) return Fail(argv[1]);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail("fstat");
  const long length = RecordLengthFor(st.st_size);
  if (length == 0) {
    std::fprintf(stderr, "transfer_baseline: %s is not made of 210- or 430-byte records\n", argv[1]);
    return 1;
  }
  const long count = static_cast<long>(st.st_size / length);
  const auto block = std::make_unique<char[]>(static_cast<size_t>(per_block * length));
  for (long index = 2; index <= count; index += per_block) {
    const long records = std::min(per_block, count - index + 1);
    const auto size = static_cast<size_t>(records * length);
    const off_t offset = static_cast<off_t>((index - 1) * length);
    if (::pread(fd, block.get(), size, offset) != static_cast<ssize_t>(size)) return Fail("pread");
    if (::pwrite(fd, block.get(), size, offset) != static_cast<ssize_t>(size)) return Fail("pwrite");
  }
  if (::fsync(fd) != 0) return Fail("fsync");
  if (::close(fd) != 0) return Fail("close");
  return 0;
}
