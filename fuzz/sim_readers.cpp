// What the simulated device reads from its TCP clients: HTTP request heads
// on its configuration page, and the terminal session in each mode. The
// first input byte picks the reader (0 HTTP, 1 to 6 a terminal mode); the
// rest arrives in pieces (length byte, bytes), as reads of a socket would.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/terminal/qd_protocol.h"
#include "fuzz/check.h"
#include "fuzz/input.h"
#include "sim/http_page.h"
#include "sim/terminal_session.h"

using namespace qde::terminal;

namespace {

using namespace qde::sim;

const std::uint8_t kKey[16] = {'7', '3', '9', '1', '0', '4', '6', '2', '8', '5', '1', '7', '3', '9', '4', '0'};

void check_response(const std::string& r) {
  FUZZ_CHECK(r.compare(0, 9, "HTTP/1.1 ") == 0);
  const int status = std::atoi(r.c_str() + 9);
  FUZZ_CHECK(status == 200 || status == 400 || status == 404 || status == 405 || status == 431);
  const auto end = r.find("\r\n\r\n");
  FUZZ_CHECK(end != std::string::npos);
  const auto length = r.find("Content-Length: ");
  FUZZ_CHECK(length != std::string::npos && length < end);
  const std::size_t body = r.size() - end - 4;
  // A HEAD request gets the length of the body it is not sent.
  FUZZ_CHECK(body == 0 || body == std::strtoul(r.c_str() + length + 16, nullptr, 10));
}

void http(FuzzInput& in) {
  Device device;
  device.name = "QD-ETH <sim> & \"co\"";
  device.firmware_version = "1.2.1";
  std::string received;
  while (!in.empty()) {
    const auto piece = in.counted();
    received.append(piece.begin(), piece.end());
    switch (request_head_state(received)) {
      case HeadState::incomplete:
        FUZZ_CHECK(received.size() < kMaxRequestHead);
        continue;
      case HeadState::too_large:
        check_response(http_head_too_large_response());
        break;
      case HeadState::complete:
        FUZZ_CHECK(received.find("\n\n") != std::string::npos || received.find("\r\n\r\n") != std::string::npos);
        check_response(http_response(received, device, {10, 9, 0, 2}));
        break;
    }
    received.clear();
  }
}

std::unique_ptr<c_QD_protocol> client_receiver(TerminalMode mode) {
  std::unique_ptr<c_QD_protocol> p;
  switch (mode) {
    case TerminalMode::Niv: p = std::make_unique<QD_vmpc_noiv_prot>(); break;
    case TerminalMode::Ksa: p = std::make_unique<QD_vmpc_prot>(); break;
    case TerminalMode::Ksa3: p = std::make_unique<QD_vmpc_ksa3_prot>(); break;
    default: return nullptr;
  }
  std::memcpy(p->key, kKey, sizeof kKey);
  return p;
}

void terminal(FuzzInput& in, TerminalMode mode) {
  TerminalSession session(mode, kKey);
  session.opening();
  auto client = client_receiver(mode);
  while (!in.empty()) {
    const auto piece = in.counted();
    ByteList r;
    std::vector<std::string> n;
    session.receive(piece.data(), piece.size(), r, n);
    switch (mode) {
      case TerminalMode::Echo:
        FUZZ_CHECK(r == ByteList(piece.begin(), piece.end()));
        break;
      case TerminalMode::Telnet:
        FUZZ_CHECK(r.size() <= 2 * piece.size() + 9);  // data, escaped 0xFF, a withheld [Yes] given back
        break;
      case TerminalMode::Flood:
        FUZZ_CHECK(r.empty());
        break;
      default: {
        // Every payload that came in (1 to 255 bytes: a frame that delivers
        // nothing is not answered) goes back as one frame of the same payload.
        std::string expected, got;
        for (const auto& note : n) {
          FUZZ_CHECK(note.compare(0, 9, "payload: ") == 0 && note.size() > 9);
          expected += note.substr(9) + ";";
        }
        ByteList out;
        for (std::uint8_t b : r) {
          out.clear();
          if (client->receive_byte(b, out) > 0) got += hex_text(out.data(), out.size()) + ";";
        }
        FUZZ_CHECK(client->rx_state == c_QD_protocol::WAIT_START);
        FUZZ_CHECK(got == expected);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  switch (in.byte() % 7) {
    case 0: http(in); break;
    case 1: terminal(in, TerminalMode::Echo); break;
    case 2: terminal(in, TerminalMode::Telnet); break;
    case 3: terminal(in, TerminalMode::Niv); break;
    case 4: terminal(in, TerminalMode::Ksa); break;
    case 5: terminal(in, TerminalMode::Ksa3); break;
    case 6: terminal(in, TerminalMode::Flood); break;
  }
  return 0;
}
