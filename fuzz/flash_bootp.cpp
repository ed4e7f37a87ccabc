// Datagrams on the BOOTP port as the flash utility reads them: the request
// check and the reply built over the request; and the two readers of the
// simulated boot loader, the BOOTP reply parser and the magic packet check.
#include <cstring>
#include <vector>

#include "core/flash/bootp.h"
#include "core/flash/magic_packet.h"
#include "fuzz/check.h"

namespace {

using namespace qde::flash;

const qde::net::Mac kMac{0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04};
const qde::net::Ipv4 kDeviceIp{192, 168, 0, 133};
const qde::net::Ipv4 kServerIp{192, 168, 0, 1};
constexpr std::size_t kEngineBuffer = 700;  // the engine never reads more of one datagram

bool is_stellaris(const std::uint8_t* sname) {
  static const char kName[] = "stellaris";
  for (int i = 0; i < 9; ++i) {
    std::uint8_t c = sname[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return sname[9] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kEngineBuffer) size = kEngineBuffer;
  const std::vector<std::uint8_t> datagram(data, data + size);

  const BootpMessage request = bootp_from_datagram(datagram.data(), datagram.size());
  for (std::size_t i = 0; i < kBootpSize; ++i) FUZZ_CHECK(request[i] == (i < size ? datagram[i] : 0));

  const bool accepted = is_boot_request_for(request, kMac);
  const bool expected = request[0] == 1 && request[1] == 1 && request[2] == 6 &&
                        std::memcmp(request.data() + 28, kMac.data(), 6) == 0 && is_stellaris(request.data() + 44);
  FUZZ_CHECK(accepted == expected);

  const BootpMessage reply = build_boot_reply(request, kDeviceIp, kServerIp);
  FUZZ_CHECK(reply[0] == 2);
  FUZZ_CHECK(std::memcmp(reply.data() + 16, kDeviceIp.data(), 4) == 0);
  FUZZ_CHECK(std::memcmp(reply.data() + 20, kServerIp.data(), 4) == 0);
  FUZZ_CHECK(std::memcmp(reply.data() + 108, "firmware.bin", 13) == 0);
  for (std::size_t i = 1; i < kBootpSize; ++i) {
    if ((i >= 16 && i < 24) || (i >= 108 && i < 121)) continue;
    FUZZ_CHECK(reply[i] == request[i]);
  }

  // The simulated boot loader reads the reply with the xid it sent.
  BootReply parsed;
  std::uint32_t xid = 0;
  if (size >= 8) xid = std::uint32_t{datagram[4]} << 24 | datagram[5] << 16 | datagram[6] << 8 | datagram[7];
  if (parse_boot_reply(datagram.data(), datagram.size(), xid, kMac, &parsed)) {
    FUZZ_CHECK(size >= 236 && datagram[0] == 2 && datagram[1] == 1 && datagram[2] == 6);
    FUZZ_CHECK(std::memcmp(datagram.data() + 28, kMac.data(), 6) == 0);
    FUZZ_CHECK(std::memcmp(parsed.your_ip.data(), datagram.data() + 16, 4) == 0);
    FUZZ_CHECK(std::memcmp(parsed.server_ip.data(), datagram.data() + 20, 4) == 0);
    FUZZ_CHECK(parsed.file.size() <= 128);
    FUZZ_CHECK(std::memcmp(parsed.file.data(), datagram.data() + 108, parsed.file.size()) == 0);
    FUZZ_CHECK(parsed.file.find('\0') == std::string::npos);
  }
  // The reply the utility builds is one the boot loader takes.
  if (accepted) {
    FUZZ_CHECK(parse_boot_reply(reply.data(), reply.size(), xid, kMac, &parsed));
    FUZZ_CHECK(parsed.file == "firmware.bin" && parsed.your_ip == kDeviceIp && parsed.server_ip == kServerIp);
  }

  const auto magic = build_magic_packet(kMac);
  FUZZ_CHECK(is_magic_packet_for(datagram.data(), datagram.size(), kMac) ==
             (size == magic.size() && std::memcmp(datagram.data(), magic.data(), size) == 0));
  return 0;
}
