/*
 * Reads a whole regular file into a byte vector on POSIX. read_regular_file opens the path without
 * blocking, uses fstat to check that it is a regular file no larger than max_size, then hands the
 * descriptor to read_to_end. read_to_end reads to end of file, doubling the buffer up to max_size
 * + 1 bytes. The Fd guard closes the descriptor on every return, including when an allocation
 * throws, and every failure leaves the output vector empty.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/read_file.h"

namespace qde::platform {
namespace {

// Owns a descriptor and closes it when the scope ends; a negative value, from a failed open, is
// skipped.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

FileRead read_to_end(int fd, std::uint64_t size_guess, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                     std::string* reason) {
  // One byte beyond the guess, so that the read that finds the end needs no more room.
  bytes->resize(static_cast<std::size_t>(size_guess) + 1);
  // Counts the bytes already read; the buffer is never smaller than this.
  std::size_t have = 0;
  for (;;) {
    // The buffer is full but end of file has not been seen. Growth stops at max_size + 1, so
    // filling that much proves the file is too big. Example: a guess of 0 and a max of 10 give
    // sizes 1, 2, 4, 8 and then 11; filling all 11 bytes returns TooLarge.
    if (have == bytes->size()) {
      if (have > max_size) return FileRead::TooLarge;
      bytes->resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * std::uint64_t{have}, max_size + 1)));
    }
    // Asks for all the remaining room; a short read just loops again.
    const ssize_t n = read(fd, bytes->data() + have, bytes->size() - have);
    // A read interrupted by a signal is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      return FileRead::ReadFailed;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > max_size) return FileRead::TooLarge;
  // Drops the spare room, including the byte reserved past the guess, so the vector holds exactly
  // the file's bytes.
  bytes->resize(have);
  return FileRead::Ok;
}

}  // namespace

FileRead read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                           std::string* reason) {
  // Emptied first, so no early return leaves content from an earlier call.
  bytes->clear();
  const Fd file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return FileRead::CannotOpen;
  struct stat info {};
  if (fstat(file.fd, &info) != 0) {
    *reason = std::strerror(errno);
    return FileRead::ReadFailed;
  }
  // Checked on the opened descriptor, so the answer is about the file actually being read.
  if (!S_ISREG(info.st_mode)) return FileRead::NotRegular;
  // Refuses files already known to be too big before allocating; a reported size of 0 still goes
  // on to read.
  if (static_cast<std::uint64_t>(info.st_size) > max_size) return FileRead::TooLarge;
  try {
    const FileRead result = read_to_end(file.fd, static_cast<std::uint64_t>(info.st_size), max_size, bytes, reason);
    // Partial content is discarded, so a failure never hands back half a file.
    if (result != FileRead::Ok) bytes->clear();
    return result;
  } catch (const std::bad_alloc&) {
    bytes->clear();
    // Also gives back capacity that clear alone would keep.
    bytes->shrink_to_fit();
    return FileRead::NoMemory;
  }
}

}  // namespace qde::platform
