/*
 * Implements the VMPC stream cipher and the IV generator for link frames. init_key resets P to the
 * identity, then runs 768-step passes over the key, then the IV, then the key again, as asked.
 * crypt XORs data with keystream drawn from P and s while it keeps permuting P. One static
 * VmpcCipher serves every vmpc_ call.
 */
#include "core/terminal/vmpc.h"

#include <chrono>
#include <utility>

namespace qde::terminal {

namespace {

constexpr int kMinLength = 16;
constexpr int kMaxLength = 64;
constexpr int kPassSteps = 768;

// One pass of the key schedule: 768 steps over the bytes of one input (the
// key or the IV), carrying s on from the previous pass.
void schedule_pass(VmpcCipher& c, const std::uint8_t* in, int length) {
  std::uint8_t s = c.s;
  for (int m = 0; m < kPassSteps; ++m) {
    const std::uint8_t n = static_cast<std::uint8_t>(m);
    // All index arithmetic is on 8-bit values and wraps modulo 256, while the input byte cycles
    // with m % length.
    s = c.P[static_cast<std::uint8_t>(s + c.P[n] + in[m % length])];
    std::swap(c.P[n], c.P[s]);
  }
  c.s = s;
}

std::uint32_t system_millis() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

IvClock g_clock = system_millis;

void put_le32(std::uint8_t* out, std::uint32_t w) {
  out[0] = static_cast<std::uint8_t>(w);
  out[1] = static_cast<std::uint8_t>(w >> 8);
  out[2] = static_cast<std::uint8_t>(w >> 16);
  out[3] = static_cast<std::uint8_t>(w >> 24);
}

}  // namespace

int VmpcCipher::init_key(const std::uint8_t* key, int key_length, const std::uint8_t* iv,
                         int iv_length, bool use_iv, bool ksa3) {
  // Lengths outside 16 to 64 return 1 and leave P and s as they were.
  if (key_length < kMinLength || key_length > kMaxLength || iv_length < kMinLength ||
      iv_length > kMaxLength)
    return 1;
  s = 0;
  for (int i = 0; i < 256; ++i) P[i] = static_cast<std::uint8_t>(i);
  schedule_pass(*this, key, key_length);
  if (use_iv) {
    schedule_pass(*this, iv, iv_length);
    if (ksa3) schedule_pass(*this, key, key_length);
  }
  return 0;
}

void VmpcCipher::crypt(std::uint8_t* data, std::size_t count) {
  std::uint8_t x = s;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t n = static_cast<std::uint8_t>(i);
    x = P[static_cast<std::uint8_t>(x + P[n])];
    // Because this is an XOR, the same call decrypts what it encrypted, given the same schedule.
    data[i] ^= P[static_cast<std::uint8_t>(P[P[x]] + 1)];
    std::swap(P[n], P[x]);
  }
  s = x;
}

VmpcCipher& vmpc_state() {
  static VmpcCipher state{};
  return state;
}

int vmpc_init_key(const std::uint8_t* key, int key_length, const std::uint8_t* iv, int iv_length,
                  bool use_iv, bool ksa3) {
  return vmpc_state().init_key(key, key_length, iv, iv_length, use_iv, ksa3);
}

void vmpc_crypt(std::uint8_t* data, std::size_t count) { vmpc_state().crypt(data, count); }

std::uint32_t iv_counter = 0;

void set_iv_clock(IvClock clock) { g_clock = clock ? clock : system_millis; }

void make_iv(std::uint8_t* iv) {
  iv_counter += 214672919u;
  const std::uint32_t t = g_clock();
  put_le32(iv, iv_counter);
  // Every field wraps modulo 2^32 and is stored little-endian. The counter in bytes 0 to 3 changes
  // on every call, so two IVs made in the same millisecond still differ.
  put_le32(iv + 4, iv_counter * t * 17u);
  put_le32(iv + 8, t);
  put_le32(iv + 12, 3u * t);
}

}  // namespace qde::terminal
