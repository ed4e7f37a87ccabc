// The VMPC link protocols' receivers on arbitrary TCP streams. Input: the
// protocol (NIV, KSA or KSA3), the 16-byte key, then events: raw bytes, a
// frame built by the device from a payload, a reset (a Connect), or a Send
// of our own in the middle of an incoming frame. Every byte may complete at
// most one frame of at most 255 bytes; a device's frame that starts while
// the receiver waits for a start byte comes out whole and unchanged.
#include <algorithm>
#include <memory>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/vmpc.h"
#include "fuzz/check.h"
#include "fuzz/input.h"

using namespace qde::terminal;

namespace {

enum Event : std::uint8_t {
  kRaw,        // length, bytes
  kFrame,      // length, payload: a frame from the device
  kLongFrame,  // length - 256, payload
  kReset,      // a Connect
  kSendWithin, // length, payload, position, length, payload: a frame from the device,
               // with a Send of the second payload through the same object before the
               // byte at position (the terminal sends and receives through one object)
  kEventCount,
};

std::uint32_t fixed_clock() { return 0x5eed1234; }

std::unique_ptr<c_QD_protocol> make(int protocol) {
  switch (protocol) {
    case PROTOCOL_VMPC_NIV: return std::make_unique<QD_vmpc_noiv_prot>();
    case PROTOCOL_VMPC_KSA: return std::make_unique<QD_vmpc_prot>();
    default: return std::make_unique<QD_vmpc_ksa3_prot>();
  }
}

// Feeds one byte and checks what a single byte may do.
int feed(c_QD_protocol& p, std::uint8_t b, ByteList& out) {
  out.clear();
  const int n = p.receive_byte(b, out);
  FUZZ_CHECK(n >= 0 && n <= 255);
  FUZZ_CHECK(out.size() == static_cast<std::size_t>(n));
  FUZZ_CHECK(p.rx_state >= c_QD_protocol::WAIT_START && p.rx_state <= c_QD_protocol::READ_DATA);
  FUZZ_CHECK(p.iv_count <= 16);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_iv_clock(fixed_clock);
  FuzzInput in(data, size);
  const int protocol = PROTOCOL_VMPC_NIV + in.byte() % 3;
  auto receiver = make(protocol);
  auto sender = make(protocol);
  const auto key = in.take(16);
  std::copy(key.begin(), key.end(), receiver->key);
  std::copy(key.begin(), key.end(), sender->key);

  ByteList out;
  while (!in.empty()) {
    const auto op = static_cast<Event>(in.byte() % kEventCount);
    switch (op) {
      case kRaw:
        for (std::uint8_t b : in.counted()) feed(*receiver, b, out);
        break;
      case kFrame:
      case kLongFrame:
      case kSendWithin: {
        const bool aligned = receiver->rx_state == c_QD_protocol::WAIT_START;
        // A long payload does not fit the length byte: it goes out whole with its length modulo 256.
        const ByteList payload = op == kLongFrame ? in.take(256 + in.byte()) : in.counted();
        ByteList frame = payload;
        build_frame(protocol, *sender, frame);
        FUZZ_CHECK(frame.size() == payload.size() + (protocol == PROTOCOL_VMPC_NIV ? 2 : 18));
        FUZZ_CHECK(frame[0] == frame_start_byte(protocol) && frame[1] == payload.size() % 256);
        std::size_t send_at = frame.size();
        ByteList ours;
        if (op == kSendWithin) {
          send_at = in.byte();
          ours = in.counted();
        }
        for (std::size_t i = 0; i < frame.size(); ++i) {
          if (i == send_at) {
            ByteList sent = ours;
            build_frame(protocol, *receiver, sent);
            FUZZ_CHECK(sent.size() == ours.size() + (protocol == PROTOCOL_VMPC_NIV ? 2 : 18));
          }
          const int n = feed(*receiver, frame[i], out);
          // A frame the receiver met at its start comes out whole, at its last byte.
          if (aligned && !payload.empty() && payload.size() < 256) {
            if (i + 1 < frame.size()) {
              FUZZ_CHECK(n == 0);
            } else {
              FUZZ_CHECK(out == payload);
            }
          }
        }
        if (aligned && !payload.empty() && payload.size() < 256)
          FUZZ_CHECK(receiver->rx_state == c_QD_protocol::WAIT_START);
        break;
      }
      case kReset:
        receiver->reset();
        FUZZ_CHECK(receiver->rx_state == c_QD_protocol::WAIT_START);
        break;
      case kEventCount:
        break;
    }
  }
  return 0;
}
