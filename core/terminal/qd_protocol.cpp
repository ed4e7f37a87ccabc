/*
 * Frames and unframes payloads for the three VMPC variants, which differ only in the start byte
 * and key schedule held in a Variant. Receiving is a byte-at-a-time state machine: start byte,
 * length, optional IV, then data. A completed frame is decrypted under a schedule built from the
 * stored key and that frame's IV. Sending and receiving share the single cipher state behind
 * vmpc_init_key and vmpc_crypt, so each init and crypt pair runs back to back.
 */
#include "core/terminal/qd_protocol.h"

#include <cstring>

#include "core/terminal/vmpc.h"

namespace qde::terminal {

namespace {

constexpr c_QD_protocol::Variant kNiv{0x00, false, false};
constexpr c_QD_protocol::Variant kKsa{0x01, true, false};
constexpr c_QD_protocol::Variant kKsa3{0x02, true, true};

constexpr int kKeyLength = 16;
constexpr int kIvLength = 16;

}  // namespace

c_QD_protocol::c_QD_protocol() {
  data_count = 0;
  iv_count = 0;
  msg_length = 0;
  rx_state = WAIT_START;
  std::memset(key, 0, sizeof key);
  std::memset(iv, 0, sizeof iv);
  std::memset(buffer_, 0, sizeof buffer_);
  std::memset(rx_iv_, 0, sizeof rx_iv_);
}

void c_QD_protocol::reset() {
  data_count = 0;
  iv_count = 0;
  rx_state = WAIT_START;
}

int c_QD_protocol::receive_with(const Variant& v, std::uint8_t b, ByteList& out) {
  switch (rx_state) {
    case WAIT_START:
      // Bytes before a start byte are dropped; with NIV's start byte 0x00, any zero byte begins a
      // frame.
      if (b == v.start_byte) {
        data_count = 0;
        if (v.has_iv) iv_count = 0;
        rx_state = WAIT_LENGTH;
      }
      return 0;
    case WAIT_LENGTH:
      msg_length = b;
      // NIV frames skip READ_IV and go straight to the data.
      rx_state = v.has_iv ? READ_IV : READ_DATA;
      return 0;
    case READ_IV:
      // The fields are public: the mask keeps even a count set from outside
      // inside the IV.
      rx_iv_[iv_count & 15] = b;
      if (++iv_count >= sizeof rx_iv_) rx_state = READ_DATA;
      return 0;
    case READ_DATA:
      buffer_[data_count] = b;
      ++data_count;
      if (data_count != msg_length) return 0;
      rx_state = WAIT_START;
      // The schedule is rebuilt for every frame, so each frame decrypts on its own. NIV passes
      // rx_iv_, but with use_iv false it is not used.
      vmpc_init_key(key, kKeyLength, rx_iv_, kIvLength, v.has_iv, v.ksa3);
      vmpc_crypt(buffer_, msg_length);
      out.insert(out.end(), buffer_, buffer_ + msg_length);
      return msg_length;
    default:
      // rx_state is public, so an outside value ends up here and restarts the search for a start
      // byte.
      rx_state = WAIT_START;
      return 0;
  }
}

int QD_vmpc_noiv_prot::receive_byte(std::uint8_t b, ByteList& out) {
  return receive_with(kNiv, b, out);
}

int QD_vmpc_prot::receive_byte(std::uint8_t b, ByteList& out) {
  return receive_with(kKsa, b, out);
}

int QD_vmpc_ksa3_prot::receive_byte(std::uint8_t b, ByteList& out) {
  return receive_with(kKsa3, b, out);
}

std::uint8_t frame_start_byte(int protocol) {
  switch (protocol) {
    case PROTOCOL_VMPC_KSA: return kKsa.start_byte;
    case PROTOCOL_VMPC_KSA3: return kKsa3.start_byte;
    default: return kNiv.start_byte;
  }
}

void build_frame(int protocol, c_QD_protocol& o, ByteList& b) {
  if (!is_vmpc_protocol(protocol)) return;
  const std::uint8_t length = static_cast<std::uint8_t>(b.size());
  if (protocol == PROTOCOL_VMPC_NIV) {
    vmpc_init_key(o.key, kKeyLength, o.iv, kIvLength, false, false);
    // Encrypting before the header is inserted leaves the start byte, length and IV in the clear.
    vmpc_crypt(b.data(), b.size());
    const std::uint8_t head[] = {kNiv.start_byte, length};
    b.insert(b.begin(), head, head + sizeof head);
    return;
  }
  const bool ksa3 = protocol == PROTOCOL_VMPC_KSA3;
  make_iv(o.iv);
  vmpc_init_key(o.key, kKeyLength, o.iv, kIvLength, true, ksa3);
  vmpc_crypt(b.data(), b.size());
  std::uint8_t head[2 + sizeof o.iv];
  head[0] = frame_start_byte(protocol);
  head[1] = length;
  std::memcpy(head + 2, o.iv, sizeof o.iv);
  // A 5-byte KSA payload becomes 23 bytes: 0x01, 0x05, the 16 IV bytes, then 5 encrypted bytes.
  b.insert(b.begin(), head, head + sizeof head);
}

std::size_t receive_bytes(c_QD_protocol& o, const std::uint8_t* data, std::size_t n,
                          ByteList& out) {
  std::size_t delivered = 0;
  for (std::size_t i = 0; i < n; ++i) delivered += static_cast<std::size_t>(o.receive_byte(data[i], out));
  return delivered;
}

}  // namespace qde::terminal
