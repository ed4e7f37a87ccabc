#pragma once
// The firmware image, read whole into memory and served byte for byte.
#include <cstdint>
#include <string>
#include <vector>

namespace qde::flash {

struct Image {
  std::vector<std::uint8_t> bytes;
  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// Reads the file, which must be a regular file, to its end. False with one
// line in error saying why not.
bool load_image(const std::string& path, Image* image, std::string* error);

}  // namespace qde::flash
