#pragma once
// Reading a whole file into memory, for files that are served byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace qde::platform {

enum class FileRead { Ok, CannotOpen, NotRegular, TooLarge, NoMemory, ReadFailed };

// Reads the regular file at path to its end. The open never blocks (a FIFO
// without a writer would wait forever), anything but a regular file is
// refused, and the size the file system reports is only a first guess: some
// files (/proc) report 0 and still have content. More than max_size bytes
// give TooLarge. reason gets the system's words for ReadFailed.
FileRead read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                           std::string* reason);

}  // namespace qde::platform
