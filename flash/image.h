#pragma once
// The firmware image, read whole into memory and served byte for byte.
#include <cstdint>
#include <memory>
#include <string>

namespace qde::flash {

struct Image {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::uint32_t size = 0;
};

// Reads the file; 0 on success, 1 after its message on standard error
// (a short read ends with 1 and no message).
int load_image(const std::string& path, Image* image);

}  // namespace qde::flash
