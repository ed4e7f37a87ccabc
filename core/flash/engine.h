#pragma once
// The download engine: sends the magic packet, answers the boot loader's
// BOOTP request and serves the image by TFTP, all from one wait loop.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>

#include "core/net/address.h"
#include "core/flash/transport.h"

namespace qde::flash {

struct EngineSettings {
  net::Mac device_mac{};
  net::Ipv4 device_ip{};  // the address the device is to use (BOOTP yiaddr)
  net::Ipv4 local_ip{};   // this host, the TFTP server (BOOTP siaddr)
  // Zero: wait for the device for ever. Otherwise the run gives up (status
  // kGaveUp) when the device has not answered within this time, or has not
  // asked for the image this long after its BOOTP request was answered, or a
  // transfer has had no new block acknowledged for this long.
  std::chrono::seconds time_limit{0};
};

// The status of a run that gave up at its time limit.
inline constexpr int kGaveUp = 5;

// What the engine reports as a run goes.
class EngineEvents {
 public:
  virtual ~EngineEvents() = default;
  virtual void magic_sent() {}
  virtual void bootp_answered(const net::Endpoint& /*requester*/) {}
  virtual void transfer_started(const net::Endpoint& /*client*/, std::uint16_t /*data_port*/) {}
  // A block was acknowledged: the share of the image acknowledged so far, in
  // percent rounded down and in bytes.
  virtual void acknowledged(int percent, std::uint64_t bytes) = 0;
  // The last block was acknowledged; the engine returns 0 next.
  virtual void delivered() {}
  // The run cannot go on and ends with status; detail, if any, says why.
  virtual void failed(int status, const std::string& message, const std::string& detail) = 0;
};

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
// is set (also when it was set before the call). Returns 0 then, or 2, 3 or
// 4 when the BOOTP, TFTP or magic socket cannot be opened, or kGaveUp at the
// time limit, after telling `events` why.
int serve_image(const std::uint8_t* image, std::uint32_t image_size, const EngineSettings& settings,
                Transport& transport, EngineEvents& events,
                volatile std::sig_atomic_t* stop_requested, const PortSource& next_data_port = random_data_port);

}  // namespace qde::flash
