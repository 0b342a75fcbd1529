// The speed limit of an editor that makes one read and one write call per
// record: the same transfers over the same file, records 2 to the last, with
// no search, and the same fsync before the close.
//   transfer_baseline FILE

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: transfer_baseline FILE\n");
    return 2;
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
  char record[430];
  const auto size = static_cast<size_t>(length);
  for (long index = 2; index <= count; ++index) {
    const off_t offset = static_cast<off_t>((index - 1) * length);
    if (::pread(fd, record, size, offset) != length) return Fail("pread");
    if (::pwrite(fd, record, size, offset) != length) return Fail("pwrite");
  }
  if (::fsync(fd) != 0) return Fail("fsync");
  if (::close(fd) != 0) return Fail("close");
  return 0;
}
