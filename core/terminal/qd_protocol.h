#pragma once
// The VMPC link protocols of the terminal. Every message travels as one frame:
//   start byte, length byte (payload length modulo 256), [16-byte IV in the
//   clear,] payload encrypted under a fresh key schedule.
// NIV frames (start 0x00) carry no IV and key the cipher with the key only;
// KSA frames (0x01) key it with key then IV; KSA3 frames (0x02) with key, IV, key.
#include <cstddef>
#include <cstdint>

#include "core/terminal/vocabulary.h"

namespace qde::terminal {

class c_QD_protocol {
 public:
  enum RxState : std::int32_t { WAIT_START = 0, WAIT_LENGTH = 1, READ_IV = 2, READ_DATA = 3 };

  c_QD_protocol();
  virtual ~c_QD_protocol() = default;

  // Feeds one received byte. When it completes a frame, appends the decrypted
  // payload to out and returns its length; otherwise appends nothing and
  // returns 0. A length byte of 0 collects 256 bytes and delivers nothing.
  virtual int receive_byte(std::uint8_t b, ByteList& out) = 0;

  // Back to WAIT_START with nothing collected; key, IV and msg_length stay.
  void reset();

  std::uint8_t data_count;
  std::uint8_t iv_count;
  std::uint8_t msg_length;
  std::int32_t rx_state;
  std::uint8_t key[16];
  std::uint8_t iv[16];

  // The frame layout and key schedule of one concrete protocol.
  struct Variant {
    std::uint8_t start_byte;
    bool has_iv;
    bool ksa3;
  };

 protected:
  int receive_with(const Variant& v, std::uint8_t b, ByteList& out);

 private:
  // Payload of the incoming frame; data_count (8 bits) cannot index past it.
  std::uint8_t buffer_[256];
  // IV of the incoming frame. Kept apart from `iv`, which every Send refills:
  // a Send between two reads of an incoming frame must not change the key
  // schedule its payload is decrypted with.
  std::uint8_t rx_iv_[16];
};

class QD_vmpc_noiv_prot : public c_QD_protocol {
 public:
  int receive_byte(std::uint8_t b, ByteList& out) override;
};

class QD_vmpc_prot : public c_QD_protocol {
 public:
  int receive_byte(std::uint8_t b, ByteList& out) override;
};

class QD_vmpc_ksa3_prot : public c_QD_protocol {
 public:
  int receive_byte(std::uint8_t b, ByteList& out) override;
};

// Start byte of the frames of a protocol index (PROTOCOL_VMPC_*).
std::uint8_t frame_start_byte(int protocol);

// Turns the payload in b into a frame of the given protocol index
// (PROTOCOL_VMPC_NIV, _KSA or _KSA3), in place, using o's key and, for the IV
// variants, a fresh IV stored in o.iv. Other protocol indices leave b as it is.
// A payload of 256 bytes or more is framed whole with its length modulo 256.
void build_frame(int protocol, c_QD_protocol& o, ByteList& b);

// Feeds a span of received bytes; appends every completed payload to out and
// returns the number of payload bytes appended.
std::size_t receive_bytes(c_QD_protocol& o, const std::uint8_t* data, std::size_t n,
                          ByteList& out);

}  // namespace qde::terminal
