// TFTP datagrams as both ends read them: the flash utility's read-request
// test on port 69 and its ACK matching on the transfer port (first four input
// bytes: the block in flight), and the simulated boot loader's packet parser.
#include <cstring>
#include <vector>

#include "core/flash/tftp.h"
#include "fuzz/check.h"

using namespace qde::flash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t block = std::uint32_t{data[0]} << 24 | data[1] << 16 | data[2] << 8 | data[3];
  // Exactly the datagram's size on the heap, so that a read past it is caught.
  const std::vector<std::uint8_t> datagram(data + 4, data + size);
  const std::uint8_t* d = datagram.data();
  const std::size_t n = datagram.size();

  FUZZ_CHECK(is_read_request(d, n) == (n >= 2 && d[0] == 0 && d[1] == 1));
  FUZZ_CHECK(is_ack_for(d, n, block) ==
             (n >= 4 && d[0] == 0 && d[1] == 4 && d[2] == ((block >> 8) & 0xFF) && d[3] == (block & 0xFF)));

  TftpPacket packet;
  if (parse_tftp_packet(d, n, &packet)) {
    FUZZ_CHECK(n >= 4);
    FUZZ_CHECK(packet.opcode == (d[0] << 8 | d[1]));
    switch (packet.opcode) {
      case kData:
        FUZZ_CHECK(n <= kTftpMaxDataPacket);
        FUZZ_CHECK(packet.payload == d + 4 && packet.payload_size == n - 4);
        FUZZ_CHECK(packet.block == (d[2] << 8 | d[3]));
        break;
      case kAck:
        FUZZ_CHECK(packet.block == (d[2] << 8 | d[3]));
        break;
      case kError:
        FUZZ_CHECK(packet.error_code == (d[2] << 8 | d[3]));
        FUZZ_CHECK(packet.error_message.size() <= n - 4);
        FUZZ_CHECK(std::memcmp(packet.error_message.data(), d + 4, packet.error_message.size()) == 0);
        FUZZ_CHECK(packet.error_message.size() == n - 4 || d[4 + packet.error_message.size()] == 0);
        break;
      case kRrq:
      case kWrq:
        break;
      default:
        FUZZ_CHECK(false && "unknown opcode accepted");
    }
  }
  return 0;
}
