/*
 * Both loops repeat pread or pwrite, advancing the pointer and offset and shrinking the length by
 * each call's count, and retry on EINTR. A read returning 0 sets errno to EIO.
 */
#include "fileio.h"

#include <unistd.h>

#include <cerrno>

namespace corvane {

bool ReadAt(int fd, uint8_t* data, size_t length, uint64_t offset) {
  while (length > 0) {
    const ssize_t n = pread(fd, data, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    length -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

bool WriteAt(int fd, const uint8_t* data, size_t length, uint64_t offset) {
  while (length > 0) {
    const ssize_t n = pwrite(fd, data, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
    offset += uint64_t(n);
  }
  return true;
}

}  // namespace corvane
