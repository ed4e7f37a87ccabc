#pragma once
// The script language of the engine fuzz target, shared with the seed
// generator. An input is a header, then events; each event is one op byte
// (taken modulo kOpCount) and its arguments. Every wait of the engine reads
// events until one of them decides the wait's outcome.
//
// Header: setup byte (low 2 bits: which socket fails to open when bit 2 is
// set: 1 BOOTP, 2 TFTP, 3 magic; bit 3: a stop was requested before the
// engine started; bit 4: the run has a time limit of kTimeLimit), image size
// (2 bytes, big-endian, modulo kMaxImage + 1),
// image pattern seed (1 byte).
//
// Time is the script's: a time-out lasts the whole wait the engine asked
// for, kElapse lets time pass inside a wait, every other event takes none.
#include <cstddef>
#include <cstdint>

namespace engine_script {

inline constexpr std::size_t kMaxImage = 2600;  // five full blocks and a partial one
inline constexpr std::uint8_t kFailOpen = 0x04;
inline constexpr std::uint8_t kStopBefore = 0x08;
inline constexpr std::uint8_t kLimited = 0x10;
inline constexpr int kTimeLimitSeconds = 3;

enum Op : std::uint8_t {
  kTimeout,       // the wait times out
  kWaitFails,     // the wait itself fails (a signal)
  kRawBootp,      // source, length (2 bytes, modulo kMaxDatagram + 1), bytes: a datagram on port 67
  kRawTftp,       // the same on port 69
  kRawData,       // the same on the transfer's port (dropped when there is none)
  kBootRequest,   // source, variant: a boot request, well-formed unless the variant spoils it
  kReadRequest,   // source: an RRQ for firmware.bin on port 69
  kAckCurrent,    // source: the ACK of the block last sent, on the transfer's port
  kAckNumber,     // source, block (2 bytes): an ACK of any block number
  kReadFails,     // channel (0 BOOTP, 1 TFTP, 2 data): ready, but the read fails
  kBatch,         // count (1 to 4), then that many datagram events: all ready in one wait
  kFailDataOpens, // count (2 bytes): the next opens of a transfer port fail
  kStop,          // the user interrupts: the stop flag is set and the wait fails
  kWriteRequest,  // source: a WRQ on port 69
  kElapse,        // tens of milliseconds (1 byte): time passes within the wait; the wait times out
                  // if that reaches its end, otherwise the next events arrive then
  kOpCount,
};

inline constexpr std::size_t kMaxDatagram = 1100;  // above the engine's 700-byte buffer

// Boot request variants (the variant byte modulo kVariantCount).
enum Variant : std::uint8_t {
  kWellFormed,
  kUpperCaseName,   // "STELLARIS": accepted too
  kOtherMac,
  kOtherName,
  kShort,           // only the first 240 bytes, sname and chaddr included
  kNotARequest,     // op 2
  kNameNotEnded,    // "stellarisX"
  kVariantCount,
};

inline constexpr std::uint8_t kDeviceMac[6] = {0x00, 0x1a, 0xb6, 0x02, 0x03, 0x04};
inline constexpr std::uint8_t kDeviceIp[4] = {10, 77, 0, 9};
inline constexpr std::uint8_t kLocalIp[4] = {10, 77, 0, 1};

inline std::uint8_t image_byte(std::size_t offset, std::uint8_t seed) {
  // Differs from block to block as well as within a block, so a block served
  // from the wrong offset is caught.
  return static_cast<std::uint8_t>(offset * 31 + (offset >> 9) * 7 + seed);
}

}  // namespace engine_script
