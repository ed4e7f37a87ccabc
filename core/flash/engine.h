#pragma once
// The download engine: sends the magic packet, answers the boot loader's
// BOOTP request and serves the image by TFTP, all from one wait loop.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>

#include "core/net/address.h"
#include "core/flash/transport.h"

namespace qde::flash {

struct EngineSettings {
  net::Mac device_mac{};
  net::Ipv4 device_ip{};  // the address the device is to use (BOOTP yiaddr)
  net::Ipv4 local_ip{};   // this host, the TFTP server (BOOTP siaddr)
};

using ProgressCallback = std::function<void(int percent)>;
using PortSource = std::function<std::uint16_t()>;

// 0x8000 plus the low 13 bits of rand(): ports 32768 to 40959.
std::uint16_t random_data_port();

// Timed from the last send, whatever arrives meanwhile: the magic packet is
// repeated until a BOOTP request is answered, a block until it is acknowledged.
inline constexpr std::chrono::milliseconds kMagicInterval{500};
inline constexpr std::chrono::milliseconds kRetransmitAfter{1000};
// No wait is longer, so a stop request is seen within it.
inline constexpr std::chrono::milliseconds kLongestWait{500};
inline constexpr std::size_t kPacketBufferSize = 700;

// Serves the image until its last block is acknowledged or *stop_requested
// is set (also when it was set before the call). Returns 0 then, or
// 2, 3 or 4 when the BOOTP, TFTP or magic socket cannot be opened (after a
// line on standard error). Progress goes to `progress`.
int serve_image(const std::uint8_t* image, std::uint32_t image_size, const EngineSettings& settings,
                Transport& transport, const ProgressCallback& progress,
                volatile std::sig_atomic_t* stop_requested, const PortSource& next_data_port = random_data_port);

}  // namespace qde::flash
