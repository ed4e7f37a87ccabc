#pragma once
// The line that follows "Firmware upgraded successfully": how much went to
// the device, how long it took and how fast that was.
#include <chrono>
#include <cstdint>
#include <string>

namespace qde::firmware {

// "1048576 bytes in 1.4 s (731 KiB/s)": the image's size, the time from the
// start of qdeflash to its end in tenths of a second, and the rate in whole
// KiB/s (1 KiB = 1024 bytes). Both figures are rounded to the nearest.
std::string update_summary(std::uint64_t bytes, std::chrono::milliseconds elapsed);

}  // namespace qde::firmware
