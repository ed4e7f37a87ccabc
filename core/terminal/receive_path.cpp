/*
 * Passes the bytes of one socket read through the selected link protocol, then renders them as log
 * text. decode_received holds no state itself. The Telnet filter and the VMPC object carry their
 * state across calls, so a command or frame split between reads still decodes. format_received
 * maps each byte to one, three or four characters.
 */
#include "core/terminal/receive_path.h"

namespace qde::terminal {

void decode_received(int protocol, c_telnet_filter& telnet, c_QD_protocol* active,
                     const std::uint8_t* data, std::size_t n, ByteList& shown) {
  switch (protocol) {
    case PROTOCOL_RAW:
      shown.insert(shown.end(), data, data + n);
      break;
    case PROTOCOL_TELNET:
      for (std::size_t i = 0; i < n; ++i)
        if (telnet.filter_byte(data[i]) == 1) shown.push_back(data[i]);
      break;
    case PROTOCOL_VMPC_NIV:
    case PROTOCOL_VMPC_KSA:
    case PROTOCOL_VMPC_KSA3:
      if (active) receive_bytes(*active, data, n, shown);
      break;
    default:
      break;
  }
}

std::wstring format_received(int format, const std::uint8_t* data, std::size_t n) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring text;
  switch (format) {
    case FORMAT_ASCII:
      text.reserve(n);
      for (std::size_t i = 0; i < n; ++i)
        if (data[i] != 0) text.push_back(static_cast<wchar_t>(data[i]));
      break;
    case FORMAT_HEX:
      text.reserve(n * 3);
      for (std::size_t i = 0; i < n; ++i) {
        // 0x41 gives "41 " and 0x0A gives "0A "; every byte, the last included, is followed by a
        // space.
        text.push_back(kHex[data[i] >> 4]);
        text.push_back(kHex[data[i] & 15]);
        text.push_back(L' ');
      }
      break;
    case FORMAT_DEC:
      text.reserve(n * 4);
      for (std::size_t i = 0; i < n; ++i) {
        // 255 gives "255 " and 7 gives "007 ".
        text.push_back(static_cast<wchar_t>(L'0' + data[i] / 100));
        text.push_back(static_cast<wchar_t>(L'0' + data[i] / 10 % 10));
        text.push_back(static_cast<wchar_t>(L'0' + data[i] % 10));
        text.push_back(L' ');
      }
      break;
    default:
      break;
  }
  return text;
}

}  // namespace qde::terminal
