#pragma once
// The device side of a terminal connection, without sockets: what the
// simulated device sends when a client connects and what it answers to the
// bytes that come in, in each of its terminal modes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/vocabulary.h"

namespace qde::sim {

enum class TerminalMode {
  Echo,    // raw TCP: every byte comes back
  Telnet,  // opens with option requests, records the replies, echoes data
  Niv,     // VMPC link protocols: each frame's payload comes back as a new frame
  Ksa,
  Ksa3,
  Flood,   // sends a fixed number of pattern bytes, takes what comes in
};

// "echo", "telnet", "niv", "ksa", "ksa3", "flood"
bool parse_terminal_mode(const std::string& text, TerminalMode* mode);

// Two upper-case hexadecimal digits per byte, separated by blanks.
std::string hex_text(const std::uint8_t* data, std::size_t n);

// Byte `offset` onwards of the flood: lines of 63 printable characters and a
// line feed, so the flood reads the same in every display format.
void flood_bytes(std::uint64_t offset, std::uint8_t* out, std::size_t n);

class TerminalSession {
 public:
  // key: 16 bytes, used by the VMPC modes.
  TerminalSession(TerminalMode mode, const std::uint8_t* key);

  // What the device sends as soon as a client has connected.
  terminal::ByteList opening();

  // Takes bytes from the client: appends the answer to reply and one line per
  // thing worth reporting to notes ("telnet: WONT 1", "payload: 41 42").
  void receive(const std::uint8_t* data, std::size_t n, terminal::ByteList& reply,
               std::vector<std::string>& notes);

 private:
  void telnet_byte(std::uint8_t b, terminal::ByteList& reply, std::vector<std::string>& notes);

  TerminalMode mode_;
  std::unique_ptr<terminal::c_QD_protocol> receiver_;
  std::unique_ptr<terminal::c_QD_protocol> sender_;
  int protocol_ = terminal::PROTOCOL_RAW;
  // Telnet: command parsing, and how much of the answer to our Are You There
  // has come in (it is taken out of the echo, wherever it comes in the data).
  enum class TelnetState { Data, Iac, Option } telnet_state_ = TelnetState::Data;
  std::uint8_t telnet_command_ = 0;
  std::size_t ayt_matched_ = 0;
  bool ayt_pending_ = false;
};

}  // namespace qde::sim
