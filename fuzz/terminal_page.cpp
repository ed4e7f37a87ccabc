// The Terminal page's logic without its window, driven by a script of
// Connects (protocol, key text, port text), socket reads (with the protocol
// and display format selected at that moment) and Sends (format, protocol,
// +LF, data text). Checks: the port and key rules; received bytes are shown
// only as the selected protocol allows, never through a protocol object that
// no Connect chose; the display text has its fixed width per byte; every
// VMPC frame we send decodes, with the same key, to the payload it carries.
#include <cstring>
#include <cwchar>
#include <string>

#include "core/terminal/connection.h"
#include "core/terminal/data_entry.h"
#include "core/terminal/qd_protocol.h"
#include "core/terminal/receive_path.h"
#include "core/terminal/send_path.h"
#include "core/terminal/telnet_filter.h"
#include "core/terminal/vmpc.h"
#include "fuzz/check.h"
#include "fuzz/input.h"

using namespace qde::terminal;

namespace {

enum Event : std::uint8_t { kConnect, kReceive, kSend, kEventCount };

std::uint32_t fixed_clock() { return 0x5eed1234; }

// Text of up to count code points: one input byte each, or four for a code
// point beyond Latin-1 when the byte is 0xFF.
std::u32string text_of(FuzzInput& in) {
  std::u32string text;
  for (int n = in.byte(); n > 0 && !in.empty(); --n) {
    char32_t c = in.byte();
    if (c == 0xFF) c = static_cast<char32_t>(in.u16()) << 16 | in.u16();
    text.push_back(c);
  }
  return text;
}

std::size_t utf16_units(const std::u32string& text) {
  std::size_t n = 0;
  for (char32_t c : text) n += (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1;
  return n;
}

struct Page {
  c_telnet_filter telnet{[](const std::uint8_t*, std::size_t) {}};
  QD_vmpc_noiv_prot niv;
  QD_vmpc_prot ksa;
  QD_vmpc_ksa3_prot ksa3;
  c_QD_protocol* active = nullptr;

  c_QD_protocol* object_for(int protocol) {
    switch (protocol) {
      case PROTOCOL_VMPC_NIV: return &niv;
      case PROTOCOL_VMPC_KSA: return &ksa;
      case PROTOCOL_VMPC_KSA3: return &ksa3;
      default: return nullptr;
    }
  }
};

void connect(Page& page, FuzzInput& in) {
  const int protocol = in.byte() % 6;
  const std::u32string key = text_of(in);
  const std::u32string port32 = text_of(in);
  const std::wstring port(port32.begin(), port32.end());
  FUZZ_CHECK(port_from_text(port) == static_cast<std::uint16_t>(std::wcstol(port.c_str(), nullptr, 10)));

  if (!is_vmpc_protocol(protocol)) return;
  page.active = page.object_for(protocol);
  std::uint8_t before[16];
  std::memcpy(before, page.active->key, 16);
  const bool taken = take_key(key, *page.active);
  FUZZ_CHECK(taken == (utf16_units(key) == 16));
  if (!taken) {
    FUZZ_CHECK(std::memcmp(before, page.active->key, 16) == 0);  // a wrong key changes nothing
    return;
  }
  const ByteList units = source_bytes(key);
  FUZZ_CHECK(std::memcmp(units.data(), page.active->key, 16) == 0);
  page.telnet.reset();
  page.active->reset();
}

void receive(Page& page, FuzzInput& in) {
  const int protocol = in.byte() % 6;
  const int format = in.byte() % 4;
  const auto data = in.counted();
  ByteList shown;
  decode_received(protocol, page.telnet, page.active, data.data(), data.size(), shown);
  switch (protocol) {
    case PROTOCOL_RAW: FUZZ_CHECK(shown == ByteList(data.begin(), data.end())); break;
    case PROTOCOL_TELNET: FUZZ_CHECK(shown.size() <= data.size()); break;
    case PROTOCOL_VMPC_NIV:
    case PROTOCOL_VMPC_KSA:
    case PROTOCOL_VMPC_KSA3:
      if (!page.active) FUZZ_CHECK(shown.empty());
      break;
    default: FUZZ_CHECK(shown.empty());
  }
  const std::wstring text = format_received(format, shown.data(), shown.size());
  std::size_t nul = 0;
  for (std::uint8_t b : shown) nul += b == 0;
  switch (format) {
    case FORMAT_ASCII: FUZZ_CHECK(text.size() == shown.size() - nul); break;
    case FORMAT_HEX: FUZZ_CHECK(text.size() == 3 * shown.size()); break;
    case FORMAT_DEC: FUZZ_CHECK(text.size() == 4 * shown.size()); break;
    default: FUZZ_CHECK(text.empty());
  }
  FUZZ_CHECK(text.find(L'\0') == std::wstring::npos);
}

void send(Page& page, FuzzInput& in) {
  const int format = in.byte() % 4;
  const int protocol = in.byte() % 6;
  const bool line_feed = in.flag();
  const std::u32string text = text_of(in);
  ByteList out;
  const SendStatus status = prepare_send(format, protocol, line_feed, text, page.active, out);

  ByteList payload;
  const PayloadResult parsed = make_payload(format, protocol, line_feed, source_bytes(text), payload);
  if (parsed != PayloadResult::Ok) {
    FUZZ_CHECK(status != SendStatus::Ready);
    return;
  }
  if (!is_vmpc_protocol(protocol)) {
    FUZZ_CHECK(status == SendStatus::Ready && out == payload);
    return;
  }
  if (!page.active) {
    FUZZ_CHECK(status == SendStatus::NoProtocolObject && out.empty());
    return;
  }
  FUZZ_CHECK(status == SendStatus::Ready);
  FUZZ_CHECK(out.size() == payload.size() + (protocol == PROTOCOL_VMPC_NIV ? 2 : 18));
  FUZZ_CHECK(out[0] == frame_start_byte(protocol) && out[1] == payload.size() % 256);
  if (payload.empty() || payload.size() > 255) return;
  // The device, with the same key, gets the payload back.
  QD_vmpc_noiv_prot niv;
  QD_vmpc_prot ksa;
  QD_vmpc_ksa3_prot ksa3;
  c_QD_protocol& device = protocol == PROTOCOL_VMPC_NIV ? static_cast<c_QD_protocol&>(niv)
                          : protocol == PROTOCOL_VMPC_KSA ? static_cast<c_QD_protocol&>(ksa)
                                                          : static_cast<c_QD_protocol&>(ksa3);
  std::memcpy(device.key, page.active->key, 16);
  ByteList decoded;
  FUZZ_CHECK(receive_bytes(device, out.data(), out.size(), decoded) == payload.size());
  FUZZ_CHECK(decoded == payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_iv_clock(fixed_clock);
  FuzzInput in(data, size);
  Page page;
  while (!in.empty()) {
    switch (in.byte() % kEventCount) {
      case kConnect: connect(page, in); break;
      case kReceive: receive(page, in); break;
      case kSend: send(page, in); break;
    }
  }
  return 0;
}
