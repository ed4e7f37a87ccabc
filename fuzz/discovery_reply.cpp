// Replies to the broadcast device query: the validation and the record and
// table row filled from a valid reply. The first input byte says whether the
// ARP lookup finds a MAC address; the rest is the datagram, as much as the
// 256-byte receive buffer takes.
#include <cstring>
#include <vector>

#include "core/discovery/query_reply.h"
#include "core/discovery/utf8.h"
#include "fuzz/check.h"

using namespace qde::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool arp_finds = data[0] & 1;
  const std::size_t received = std::min(size - 1, kReplyBufferSize);
  const std::vector<std::uint8_t> datagram(data + 1, data + 1 + received);
  const qde::net::Ipv4 source{192, 168, 0, 20};
  const qde::net::Mac arp_mac{0x02, 0, 0, 0, 0, 0x99};

  bool valid = received >= 4 && datagram[0] == 0xFE && datagram[1] >= 4 && datagram[1] <= received &&
               datagram[2] == 0x02;
  if (valid) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < datagram[1]; ++i) sum = static_cast<std::uint8_t>(sum + datagram[i]);
    valid = sum == 0;
  }
  FUZZ_CHECK(is_valid_reply(datagram.data(), received) == valid);
  if (!valid) {
    FUZZ_CHECK(!parse_query_reply(datagram.data(), received, source, {}));
    return 0;
  }

  // Only the reply's own length is read: a copy of exactly that many bytes
  // shows any read beyond it.
  const std::size_t len = datagram[1];
  const std::vector<std::uint8_t> packet(datagram.begin(), datagram.begin() + len);
  int lookups = 0;
  const QueryReply r = read_query_reply(packet.data(), source, [&](const qde::net::Ipv4& ip, qde::net::Mac& mac) {
    ++lookups;
    FUZZ_CHECK(ip == source);
    if (arp_finds) mac = arp_mac;
    return arp_finds;
  });

  FUZZ_CHECK(r.ipAddress == source);
  FUZZ_CHECK(r.boardType == (len > 4 ? packet[3] : 0));
  FUZZ_CHECK(r.boardId == (len > 5 ? packet[4] : 0));
  if (len > 15) {
    FUZZ_CHECK(lookups == 0 && std::memcmp(r.macAddress.data(), packet.data() + 9, 6) == 0);
  } else {
    FUZZ_CHECK(lookups == 1 && r.macAddress == (arp_finds ? arp_mac : qde::net::Mac{}));
  }
  if (len <= 19) FUZZ_CHECK(r.version == 0);
  const std::size_t title = strnlen(r.title.data(), r.title.size());
  FUZZ_CHECK(title < r.title.size());  // always NUL-terminated
  if (len > 83) {
    FUZZ_CHECK(std::memcmp(r.title.data(), packet.data() + 19, title) == 0);
    FUZZ_CHECK(title == 63 || packet[19 + title] == 0);  // cut at its NUL or at 63 characters
  } else if (len == 10) {
    FUZZ_CHECK(std::strcmp(r.title.data(), board_name(r.boardType)) == 0);
  } else {
    FUZZ_CHECK(title == 0);
  }

  const DeviceRow row = row_from_reply(r);
  FUZZ_CHECK(row.ip == "192.168.0.20");
  FUZZ_CHECK(row.mac.size() == 17);
  FUZZ_CHECK(row.firmware == std::to_string(r.version));
  FUZZ_CHECK(row.name.empty() || (row.name == r.title.data() && is_valid_utf8(row.name.data(), row.name.size())));
  return 0;
}
