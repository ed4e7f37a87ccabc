#include "flash/image.h"

#include <cstdio>
#include <new>

#include "core/flash/trace.h"

namespace qde::flash {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int load_image(const std::string& path, Image* image) {
  trace("Reading file (%s) to be downloaded\n", path.c_str());
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    std::fprintf(stderr, "File %s not found\n", path.c_str());
    return 1;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return 1;
  const long length = std::ftell(file.get());
  if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 1;
  // Lengths and block numbers are 32-bit; a larger file cannot be served intact.
  if (static_cast<unsigned long>(length) > 0xFFFFFFFFul) {
    std::fprintf(stderr, "File %s is too large (%ld bytes; at most 4294967295)\n", path.c_str(), length);
    return 1;
  }
  const auto size = static_cast<std::uint32_t>(length);
  trace("... Allocating buffer for file length %u\n", size);
  image->bytes.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
  if (!image->bytes) {
    std::fputs("Cannot allocate memory for file\n", stderr);
    return 1;
  }
  trace("... Reading the file\n");
  if (size > 0 && std::fread(image->bytes.get(), 1, size, file.get()) != size) {
    image->bytes.reset();
    return 1;
  }
  image->size = size;
  return 0;
}

}  // namespace qde::flash
