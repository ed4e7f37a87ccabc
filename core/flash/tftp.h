#pragma once
// TFTP packets (RFC 1350), 512-byte blocks, no options. Every field is read
// only after the length check that covers it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qde::flash {

inline constexpr std::uint16_t kTftpPort = 69;
inline constexpr std::size_t kTftpBlockSize = 512;
inline constexpr std::size_t kTftpHeaderSize = 4;
inline constexpr std::size_t kTftpMaxDataPacket = kTftpHeaderSize + kTftpBlockSize;

enum TftpOpcode : std::uint16_t { kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5 };
inline constexpr std::uint16_t kIllegalOperation = 4;
inline constexpr std::uint16_t kUnknownTransferId = 5;

// ---- Server side (the flash utility)

// Number of DATA blocks for an image: the last one is the first shorter than
// 512 bytes, so a multiple of 512 ends with an empty block.
std::uint64_t tftp_block_count(std::uint64_t image_size);

// Writes DATA block `block` (counted from 1; the wire carries its low 16
// bits) into out, which holds at least kTftpMaxDataPacket bytes. Returns the
// packet length, payload + 4.
std::size_t build_data_packet(const std::uint8_t* image, std::uint32_t image_size, std::uint32_t block,
                              std::uint8_t* out);

bool is_read_request(const std::uint8_t* data, std::size_t size);
// An ACK whose block number is the low 16 bits of `block`.
bool is_ack_for(const std::uint8_t* data, std::size_t size, std::uint32_t block);

// ERROR 4 "Only RRQ is supported!", 27 bytes.
inline constexpr std::size_t kOnlyRrqErrorSize = 27;
std::array<std::uint8_t, kOnlyRrqErrorSize> build_only_rrq_error();

// ERROR 5 "Unknown transfer ID", 24 bytes: the answer to a datagram on a
// transfer's port from anyone but its client.
inline constexpr std::size_t kUnknownTidErrorSize = 24;
std::array<std::uint8_t, kUnknownTidErrorSize> build_unknown_tid_error();
bool is_error_packet(const std::uint8_t* data, std::size_t size);

// True when ACK of `block` acknowledges the last block of the image.
bool is_last_block(std::uint32_t block, std::uint32_t image_size);
// Percentage of the image acknowledged after `block`, rounded down.
int progress_percent(std::uint32_t block, std::uint32_t image_size);

// ---- Client side (the simulated boot loader)

std::vector<std::uint8_t> build_request(TftpOpcode opcode, const std::string& file,
                                        const std::string& mode = "octet");
std::array<std::uint8_t, 4> build_ack(std::uint16_t block);
std::vector<std::uint8_t> build_error(std::uint16_t code, const std::string& message);

struct TftpPacket {
  std::uint16_t opcode = 0;
  std::uint16_t block = 0;           // DATA, ACK
  const std::uint8_t* payload = nullptr;  // DATA
  std::size_t payload_size = 0;
  std::uint16_t error_code = 0;      // ERROR
  std::string error_message;         // ERROR, up to its zero byte or the end
};
// False for anything too short or unknown; DATA longer than 516 bytes is refused.
bool parse_tftp_packet(const std::uint8_t* data, std::size_t size, TftpPacket* packet);

}  // namespace qde::flash
