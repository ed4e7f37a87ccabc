#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/read_file.h"

namespace qde::platform {
namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) _close(fd);
  }
};

FileRead read_to_end(int fd, std::uint64_t size_guess, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                     std::string* reason) {
  // One byte beyond the guess, so that the read that finds the end needs no more room.
  bytes->resize(static_cast<std::size_t>(size_guess) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes->size()) {
      if (have > max_size) return FileRead::TooLarge;
      bytes->resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * std::uint64_t{have}, max_size + 1)));
    }
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes->size() - have, 1u << 30));
    const int n = _read(fd, bytes->data() + have, chunk);
    if (n < 0) {
      *reason = std::strerror(errno);
      return FileRead::ReadFailed;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > max_size) return FileRead::TooLarge;
  bytes->resize(have);
  return FileRead::Ok;
}

}  // namespace

// Windows has no FIFOs in its file system, and opening a folder fails, so
// the kind of file is looked at before the open too: a folder is named as one.
FileRead read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                           std::string* reason) {
  bytes->clear();
  struct _stat64 info {};
  if (_stat64(path.c_str(), &info) == 0 && !(info.st_mode & _S_IFREG)) return FileRead::NotRegular;
  const Fd file{_open(path.c_str(), _O_RDONLY | _O_BINARY)};
  if (file.fd < 0) return FileRead::CannotOpen;
  if (_fstat64(file.fd, &info) != 0) {
    *reason = std::strerror(errno);
    return FileRead::ReadFailed;
  }
  if (!(info.st_mode & _S_IFREG)) return FileRead::NotRegular;  // a device name such as NUL or CON
  if (static_cast<std::uint64_t>(info.st_size) > max_size) return FileRead::TooLarge;
  try {
    const FileRead result = read_to_end(file.fd, static_cast<std::uint64_t>(info.st_size), max_size, bytes, reason);
    if (result != FileRead::Ok) bytes->clear();
    return result;
  } catch (const std::bad_alloc&) {
    bytes->clear();
    bytes->shrink_to_fit();
    return FileRead::NoMemory;
  }
}

}  // namespace qde::platform
