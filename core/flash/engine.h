#pragma once
// The download engine: wakes each device of a run with its magic packet,
// answers its boot loader's BOOTP request, serves it its image by TFTP and,
// when asked, waits for its new firmware to answer the device query; every
// device at once, all from one wait loop.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/net/address.h"
#include "core/flash/transport.h"

namespace qde::flash {

// One device of a run and the image it is to get. Devices that get the same
// image share its bytes.
struct DeviceTarget {
  net::Mac mac{};
  net::Ipv4 ip{};  // the address the device is to use (BOOTP yiaddr), and its address after the update
  const std::uint8_t* image = nullptr;
  std::uint32_t image_size = 0;
};

// Asking a device who it is once its image is delivered.
struct Verification {
  bool enabled = false;
  std::optional<std::int32_t> expect_version;  // any other version is a failure
  std::chrono::seconds wait{60};               // for the first answer, counted from the delivery
};

struct EngineSettings {
  std::vector<DeviceTarget> devices;  // no two with the same MAC or IP
  net::Ipv4 local_ip{};               // this host, the TFTP server (BOOTP siaddr)
  // Zero: wait for each device for ever. Otherwise a device fails (status
  // kGaveUp) when it has not answered within this time, or has not asked for
  // its image this long after its BOOTP request was answered, or its transfer
  // has had no new block acknowledged for this long.
  std::chrono::seconds time_limit{0};
  Verification verify;
};

// Statuses of a device that failed: it gave up at its time limit, did not
// answer the device query after the update, or answered with a version other
// than the one expected.
inline constexpr int kGaveUp = 5;
inline constexpr int kNotBack = 6;
inline constexpr int kOtherVersion = 7;

// What the engine reports as a run goes; `device` is the device's place in
// the run's list.
class EngineEvents {
 public:
  virtual ~EngineEvents() = default;
  virtual void magic_sent(std::size_t /*device*/) {}
  virtual void bootp_answered(std::size_t /*device*/, const net::Endpoint& /*requester*/) {}
  virtual void transfer_started(std::size_t /*device*/, const net::Endpoint& /*client*/, std::uint16_t /*data_port*/) {}
  // A block was acknowledged: the share of the image acknowledged so far, in
  // percent rounded down and in bytes.
  virtual void acknowledged(std::size_t device, int percent, std::uint64_t bytes) = 0;
  // The last block was acknowledged; without verification the device is done.
  virtual void delivered(std::size_t /*device*/) {}
  // The updated device answered the query with this version and title
  // (empty unless UTF-8); it is done.
  virtual void verified(std::size_t /*device*/, std::int32_t /*version*/, const std::string& /*title*/) {}
  // The device is done with a failure of this status; detail, if any, says why.
  virtual void device_failed(std::size_t device, int status, const std::string& message, const std::string& detail) = 0;
  // The run could not start (a shared socket would not open) and ends with status.
  virtual void failed(int status, const std::string& message, const std::string& detail) = 0;
};

using PortSource = std::function<std::uint16_t()>;

// 0x8000 plus the low 13 bits of rand(): ports 32768 to 40959.
std::uint16_t random_data_port();

// Timed from the last send, whatever arrives meanwhile: a device's magic
// packet is repeated until its BOOTP request is answered, a block until it is
// acknowledged, the device query while a device has not answered it.
inline constexpr std::chrono::milliseconds kMagicInterval{500};
inline constexpr std::chrono::milliseconds kRetransmitAfter{1000};
inline constexpr std::chrono::milliseconds kQueryInterval{1000};
// No wait is longer, so a stop request is seen within it.
inline constexpr std::chrono::milliseconds kLongestWait{500};
inline constexpr std::size_t kPacketBufferSize = 700;

// Serves every device until each is done or *stop_requested is set (also
// when it was set before the call). Returns 0 when every device succeeded or
// the run was stopped; 2, 3 or 4 (nothing sent) when the BOOTP, TFTP or magic
// socket (or, with verification, the query socket: 4 as well) cannot be
// opened, after failed(); otherwise the status of the first device in the
// list that failed.
int serve_devices(const EngineSettings& settings, Transport& transport, EngineEvents& events,
                  volatile std::sig_atomic_t* stop_requested, const PortSource& next_data_port = random_data_port);

}  // namespace qde::flash
