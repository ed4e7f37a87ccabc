/*
 * Writes a whole file with POSIX calls: it opens the file with truncation, writes in a loop until
 * every byte is out, and reports any failure as the strerror text of errno.
 */
#include "platform/write_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qde::platform {
namespace {

bool fail(std::string* error) {
  if (error) *error = std::strerror(errno);
  return false;
}

}  // namespace

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(error);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal before it wrote anything is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int saved = errno;
      close(fd);
      // close may change errno, so the write's error is put back; a write of zero bytes sets no
      // errno, so EIO is reported.
      errno = n == 0 ? EIO : saved;
      return fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // A file system that delays the write can still refuse it here.
  if (close(fd) != 0) return fail(error);
  return true;
}

}  // namespace qde::platform
