/*
 * Implements the socket-free device side of a terminal connection, plus the hex and flood helpers
 * the server prints and sends with. A TerminalSession is built for each connection: the
 * constructor sets up a paired receiver and sender protocol object for the VMPC modes, opening()
 * gives the bytes sent on connect, and each receive() turns incoming bytes into a reply and report
 * lines. Telnet parsing runs one byte at a time through a state machine whose state, like the VMPC
 * objects, persists between receive() calls, so commands and frames may arrive split across reads.
 */
#include "sim/terminal_session.h"

#include <cstring>

namespace qde::sim {

using namespace terminal;

namespace {

// Telnet command bytes (IAC, WILL, WONT, DO, DONT) and, below, AYT and the echo and
// suppress-go-ahead option numbers.
constexpr std::uint8_t kIac = 0xFF, kWill = 0xFB, kWont = 0xFC, kDo = 0xFD, kDont = 0xFE;
constexpr std::uint8_t kAyt = 0xF6, kEcho = 1, kSuppressGoAhead = 3;
// The answer expected to the Are You There that opening() sends; it is kept out of the echo as it
// comes in.
constexpr std::uint8_t kAytAnswer[] = {0x0D, 0x0A, '[', 'Y', 'e', 's', ']', 0x0D, 0x0A};

const char* command_name(std::uint8_t c) {
  switch (c) {
    case kWill: return "WILL";
    case kWont: return "WONT";
    case kDo: return "DO";
    // DONT sits under default because this is only called with a command byte from WILL to DONT.
    default: return "DONT";
  }
}

}  // namespace

bool parse_terminal_mode(const std::string& text, TerminalMode* mode) {
  static const struct {
    const char* name;
    TerminalMode mode;
  } kModes[] = {{"echo", TerminalMode::Echo}, {"telnet", TerminalMode::Telnet},
                {"niv", TerminalMode::Niv},   {"ksa", TerminalMode::Ksa},
                {"ksa3", TerminalMode::Ksa3}, {"flood", TerminalMode::Flood}};
  for (const auto& m : kModes) {
    if (text == m.name) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

std::string hex_text(const std::uint8_t* data, std::size_t n) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s.push_back(' ');
    // Example: byte 0x3C gives '3' from the high nibble and 'C' from the low one; the bytes 0x41
    // 0x0D give "41 0D".
    s.push_back(kHex[data[i] >> 4]);
    s.push_back(kHex[data[i] & 15]);
  }
  return s;
}

void flood_bytes(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  static const char kLine[] =
      "QD-ETH flood 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijkl\n";
  static_assert(sizeof kLine - 1 == 64, "flood lines are 64 bytes");
  // The byte depends only on offset + i modulo 64, so offset 130 starts at character 2 of a line,
  // whatever batch sizes the caller uses.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(kLine[(offset + i) % 64]);
}

TerminalSession::TerminalSession(TerminalMode mode, const std::uint8_t* key) : mode_(mode) {
  switch (mode) {
    case TerminalMode::Niv:
      receiver_ = std::make_unique<QD_vmpc_noiv_prot>();
      sender_ = std::make_unique<QD_vmpc_noiv_prot>();
      protocol_ = PROTOCOL_VMPC_NIV;
      break;
    case TerminalMode::Ksa:
      receiver_ = std::make_unique<QD_vmpc_prot>();
      sender_ = std::make_unique<QD_vmpc_prot>();
      protocol_ = PROTOCOL_VMPC_KSA;
      break;
    case TerminalMode::Ksa3:
      receiver_ = std::make_unique<QD_vmpc_ksa3_prot>();
      sender_ = std::make_unique<QD_vmpc_ksa3_prot>();
      protocol_ = PROTOCOL_VMPC_KSA3;
      break;
    default:
      break;
  }
  // Only the VMPC modes create protocol objects; both get the same 16-byte key, in two objects so
  // receiving and sending state stay apart.
  if (receiver_) {
    std::memcpy(receiver_->key, key, sizeof receiver_->key);
    std::memcpy(sender_->key, key, sizeof sender_->key);
  }
}

ByteList TerminalSession::opening() {
  if (mode_ != TerminalMode::Telnet) return {};
  // Arms the AYT matcher; only Telnet mode ever expects an answer.
  ayt_pending_ = true;
  ayt_matched_ = 0;
  return {kIac, kWill, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kAyt};
}

void TerminalSession::receive(const std::uint8_t* data, std::size_t n, ByteList& reply,
                              std::vector<std::string>& notes) {
  switch (mode_) {
    case TerminalMode::Echo:
      reply.insert(reply.end(), data, data + n);
      break;
    case TerminalMode::Telnet:
      for (std::size_t i = 0; i < n; ++i) telnet_byte(data[i], reply, notes);
      break;
    case TerminalMode::Niv:
    case TerminalMode::Ksa:
    case TerminalMode::Ksa3: {
      ByteList payload;
      for (std::size_t i = 0; i < n; ++i) {
        payload.clear();
        // receive_byte returns 0 until a frame is complete; payload is cleared before each byte so
        // every frame starts empty.
        if (receiver_->receive_byte(data[i], payload) == 0) continue;
        notes.push_back("payload: " + hex_text(payload.data(), payload.size()));
        // build_frame turns the payload into a whole frame in place, using the sender's state, and
        // that frame is the reply.
        build_frame(protocol_, *sender_, payload);
        reply.insert(reply.end(), payload.begin(), payload.end());
      }
      break;
    }
    case TerminalMode::Flood:
      break;
  }
}

void TerminalSession::telnet_byte(std::uint8_t b, ByteList& reply, std::vector<std::string>& notes) {
  switch (telnet_state_) {
    case TelnetState::Data:
      if (b == kIac) {
        telnet_state_ = TelnetState::Iac;
        return;
      }
      if (ayt_pending_) {
        // Example: after "\r\n[" has matched, an incoming 'x' puts those three bytes into the
        // echo, resets the match, and 'x' is then tested as a possible first byte.
        if (b != kAytAnswer[ayt_matched_] && ayt_matched_ > 0) {
          // Not the answer after all: what looked like it is data, and the
          // answer may still begin with this byte.
          reply.insert(reply.end(), kAytAnswer, kAytAnswer + ayt_matched_);
          ayt_matched_ = 0;
        }
        if (b == kAytAnswer[ayt_matched_]) {
          // Once all nine bytes have matched, the answer has been swallowed and later data is
          // echoed normally.
          if (++ayt_matched_ == sizeof kAytAnswer) {
            ayt_pending_ = false;
            notes.push_back("telnet: AYT answered");
          }
          return;
        }
      }
      reply.push_back(b);
      return;
    case TelnetState::Iac:
      telnet_state_ = TelnetState::Data;
      // IAC IAC is an escaped 0xFF data byte.
      if (b == kIac) {
        reply.push_back(kIac);  // a data byte 0xFF, echoed with its escape
        reply.push_back(kIac);
      } else if (b >= kWill && b <= kDont) {
        telnet_command_ = b;
        telnet_state_ = TelnetState::Option;
      } else {
        // Other commands are only reported; nothing is answered.
        notes.push_back("telnet: command " + std::to_string(b));
      }
      return;
    case TelnetState::Option:
      telnet_state_ = TelnetState::Data;
      // Option requests are only recorded; the session sends nothing in answer.
      notes.push_back(std::string("telnet: ") + command_name(telnet_command_) + " " +
                      std::to_string(b));
      return;
  }
}

}  // namespace qde::sim
