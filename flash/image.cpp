#include "flash/image.h"

#include <cstdio>

#include "core/flash/trace.h"
#include "platform/read_file.h"

namespace qde::flash {

// Lengths and block numbers are 32-bit; a larger file cannot be served intact.
constexpr std::uint64_t kLargestImage = 0xFFFFFFFFu;

int load_image(const std::string& path, Image* image) {
  trace("Reading file (%s) to be downloaded\n", path.c_str());
  trace("... Reading the file\n");
  std::string reason;
  const char* name = path.c_str();
  switch (platform::read_regular_file(path, kLargestImage, &image->bytes, &reason)) {
    case platform::FileRead::Ok:
      trace("... Read %u bytes\n", image->size());
      return 0;
    case platform::FileRead::CannotOpen: std::fprintf(stderr, "File %s not found\n", name); break;
    case platform::FileRead::NotRegular: std::fprintf(stderr, "File %s is not a regular file\n", name); break;
    case platform::FileRead::TooLarge:
      std::fprintf(stderr, "File %s is too large (at most 4294967295 bytes)\n", name);
      break;
    case platform::FileRead::NoMemory: std::fputs("Cannot allocate memory for file\n", stderr); break;
    case platform::FileRead::ReadFailed:
      std::fprintf(stderr, "Cannot read file %s: %s\n", name, reason.c_str());
      break;
  }
  return 1;
}

}  // namespace qde::flash
