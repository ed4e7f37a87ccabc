/*
 * Encodes and checks TFTP packets for both ends of a transfer: the server side cuts an image into
 * numbered DATA blocks, recognises read requests and ACKs and computes progress, while the client
 * side builds requests, ACKs and errors and parses replies. Blocks are counted in 32 bits and only
 * their low 16 bits go on the wire.
 */
#include "core/flash/tftp.h"

#include <algorithm>
#include <cstring>

namespace qde::flash {
namespace {

// Network byte order, high byte first; callers check that both bytes are there.
std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void write16(std::uint8_t* p, std::uint16_t value) {
  p[0] = static_cast<std::uint8_t>(value >> 8);
  p[1] = static_cast<std::uint8_t>(value & 0xFF);
}

constexpr char kOnlyRrqMessage[] = "Only RRQ is supported!";
constexpr char kUnknownTidMessage[] = "Unknown transfer ID";

}  // namespace

// 1000 bytes give 1000/512+1 = 2 blocks (512 and 488 bytes); 1024 bytes give 3, the last one
// empty.
std::uint64_t tftp_block_count(std::uint64_t image_size) { return image_size / kTftpBlockSize + 1; }

std::size_t build_data_packet(const std::uint8_t* image, std::uint32_t image_size, std::uint32_t block,
                              std::uint8_t* out) {
  write16(out, kData);
  write16(out + 2, static_cast<std::uint16_t>(block & 0xFFFF));
  // Block 1 starts at offset 0; for a 1024-byte image block 3 starts at 1024, past the data, so it
  // carries no payload and ends the transfer.
  const std::uint64_t offset = (static_cast<std::uint64_t>(block) - 1) * kTftpBlockSize;
  std::size_t payload = 0;
  if (offset < image_size) payload = static_cast<std::size_t>(std::min<std::uint64_t>(kTftpBlockSize, image_size - offset));
  if (payload > 0) std::memcpy(out + kTftpHeaderSize, image + offset, payload);
  return payload + kTftpHeaderSize;
}

bool is_read_request(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && read16(data) == kRrq;
}

bool is_ack_for(const std::uint8_t* data, std::size_t size, std::uint32_t block) {
  return size >= 4 && read16(data) == kAck && read16(data + 2) == (block & 0xFFFF);
}

std::array<std::uint8_t, kOnlyRrqErrorSize> build_only_rrq_error() {
  std::array<std::uint8_t, kOnlyRrqErrorSize> packet{};
  write16(packet.data(), kError);
  write16(packet.data() + 2, kIllegalOperation);
  // sizeof copies the terminating zero too: 4 header bytes, 22 characters and the zero make the 27
  // bytes.
  std::memcpy(packet.data() + 4, kOnlyRrqMessage, sizeof kOnlyRrqMessage);
  return packet;
}

std::array<std::uint8_t, kUnknownTidErrorSize> build_unknown_tid_error() {
  std::array<std::uint8_t, kUnknownTidErrorSize> packet{};
  write16(packet.data(), kError);
  write16(packet.data() + 2, kUnknownTransferId);
  std::memcpy(packet.data() + 4, kUnknownTidMessage, sizeof kUnknownTidMessage);
  return packet;
}

bool is_error_packet(const std::uint8_t* data, std::size_t size) { return size >= 2 && read16(data) == kError; }

bool is_last_block(std::uint32_t block, std::uint32_t image_size) {
  // For 1000 bytes block 2 is the last (1024 > 1000); for 1024 bytes block 2 is not, and block 3
  // is.
  return static_cast<std::uint64_t>(block) * kTftpBlockSize > image_size;
}

int progress_percent(std::uint32_t block, std::uint32_t image_size) {
  if (is_last_block(block, image_size)) return 100;
  // For earlier blocks, block 1 of a 1000-byte image gives 512*100/1000 = 51.
  return static_cast<int>(static_cast<std::uint64_t>(block) * kTftpBlockSize * 100 / image_size);
}

std::vector<std::uint8_t> build_request(TftpOpcode opcode, const std::string& file, const std::string& mode) {
  std::vector<std::uint8_t> packet(2);
  write16(packet.data(), opcode);
  packet.insert(packet.end(), file.begin(), file.end());
  packet.push_back(0);
  packet.insert(packet.end(), mode.begin(), mode.end());
  packet.push_back(0);
  return packet;
}

std::array<std::uint8_t, 4> build_ack(std::uint16_t block) {
  std::array<std::uint8_t, 4> packet;
  write16(packet.data(), kAck);
  write16(packet.data() + 2, block);
  return packet;
}

std::vector<std::uint8_t> build_error(std::uint16_t code, const std::string& message) {
  // Zero-filled, so the byte after the message is already its terminator.
  std::vector<std::uint8_t> packet(4 + message.size() + 1, 0);
  write16(packet.data(), kError);
  write16(packet.data() + 2, code);
  std::copy(message.begin(), message.end(), packet.begin() + 4);
  return packet;
}

bool parse_tftp_packet(const std::uint8_t* data, std::size_t size, TftpPacket* packet) {
  // Too short for opcode and block: *packet is left unchanged.
  if (size < 4) return false;
  *packet = TftpPacket{};
  packet->opcode = read16(data);
  switch (packet->opcode) {
    case kData:
      if (size > kTftpMaxDataPacket) return false;
      packet->block = read16(data + 2);
      // The payload points into the caller's buffer; it is not copied.
      packet->payload = data + kTftpHeaderSize;
      packet->payload_size = size - kTftpHeaderSize;
      return true;
    case kAck:
      packet->block = read16(data + 2);
      return true;
    case kError: {
      packet->error_code = read16(data + 2);
      const auto* text = reinterpret_cast<const char*>(data + 4);
      // strnlen stops at the datagram's end when no zero byte is present.
      packet->error_message.assign(text, strnlen(text, size - 4));
      return true;
    }
    case kRrq:
    case kWrq:
      return true;
    default:
      return false;
  }
}

}  // namespace qde::flash
