#pragma once
// The VMPC stream cipher as the terminal's link protocols use it: the key
// schedule (key only, key then IV, or the KSA3 order key, IV, key), the
// keystream XOR, and the IV generator.
//
// The link protocols re-key the cipher for every message, so one cipher state
// serves the whole program; vmpc_init_key and vmpc_crypt work on it.
#include <cstddef>
#include <cstdint>

namespace qde::terminal {

struct VmpcCipher {
  std::uint8_t P[256];
  std::uint8_t s;

  // Returns 0, or 1 (state left unscheduled) when the key length or the IV
  // length lies outside 16 to 64. The IV length is checked even without IV.
  int init_key(const std::uint8_t* key, int key_length, const std::uint8_t* iv, int iv_length,
               bool use_iv, bool ksa3);
  // XORs count bytes in place with the keystream; encrypts and decrypts alike.
  void crypt(std::uint8_t* data, std::size_t count);
};

// The program-wide cipher state.
VmpcCipher& vmpc_state();

int vmpc_init_key(const std::uint8_t* key, int key_length, const std::uint8_t* iv, int iv_length,
                  bool use_iv, bool ksa3);
void vmpc_crypt(std::uint8_t* data, std::size_t count);

// IV generator. iv_counter only grows (modulo 2^32) for the life of the
// program; it starts at 0.
extern std::uint32_t iv_counter;

// The millisecond clock mixed into every IV: the GUI binds it to its local
// time; tests bind a fixed time. The default reads the system clock.
using IvClock = std::uint32_t (*)();
void set_iv_clock(IvClock clock);

// Writes 16 fresh IV bytes.
void make_iv(std::uint8_t* iv);

}  // namespace qde::terminal
