#include "core/firmware/update_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qde::firmware {

std::string update_summary(std::uint64_t bytes, std::chrono::milliseconds elapsed) {
  const long long ms = std::max<long long>(elapsed.count(), 0);
  // A run shorter than a millisecond still took time: its rate stays finite.
  const double seconds = static_cast<double>(std::max<long long>(ms, 1)) / 1000.0;
  const double rate = static_cast<double>(bytes) / 1024.0 / seconds;
  char text[96];
  std::snprintf(text, sizeof text, "%llu bytes in %lld.%lld s (%.0f KiB/s)",
                static_cast<unsigned long long>(bytes), (ms + 50) / 1000, (ms + 50) / 100 % 10,
                std::round(rate));
  return text;
}

}  // namespace qde::firmware
