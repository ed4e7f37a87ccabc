/*
 * Reads an image file whole through the platform's regular-file reader, capped at the largest size
 * a 32-bit length can state, and turns each failure kind into one line of error text for the
 * caller.
 */
#include "flash/image.h"

#include "core/flash/trace.h"
#include "platform/read_file.h"

namespace qde::flash {

// Lengths and block numbers are 32-bit; a larger file cannot be served intact.
constexpr std::uint64_t kLargestImage = 0xFFFFFFFFu;

bool load_image(const std::string& path, Image* image, std::string* error) {
  trace("Reading file (%s) to be downloaded\n", path.c_str());
  trace("... Reading the file\n");
  std::string reason;
  // Passing the cap makes an oversized file come back as TooLarge instead of being read; reason is
  // quoted only in the ReadFailed message.
  switch (platform::read_regular_file(path, kLargestImage, &image->bytes, &reason)) {
    case platform::FileRead::Ok:
      // size() narrows to 32 bits, which the cap keeps exact.
      trace("... Read %u bytes\n", image->size());
      return true;
    case platform::FileRead::CannotOpen: *error = "File " + path + " not found"; break;
    case platform::FileRead::NotRegular: *error = "File " + path + " is not a regular file"; break;
    case platform::FileRead::TooLarge: *error = "File " + path + " is too large (at most 4294967295 bytes)"; break;
    case platform::FileRead::NoMemory: *error = "Cannot allocate memory for file"; break;
    case platform::FileRead::ReadFailed: *error = "Cannot read file " + path + ": " + reason; break;
  }
  return false;
}

}  // namespace qde::flash
