/*
 * Maps a socket-layer error code to its message by indexing a fixed table. Code 0 gives empty
 * text, and a negative code or one past the table gives "Error not recognized".
 */
#include "core/discovery/socket_error_text.h"

namespace qde::discovery {

std::string SocketErrorText(int code) {
  static const char* const kTexts[] = {
      "",
      "Invalid operation.",
      "Input/Output error.",
      "Invalid address passed to wxSocket.",
      "Invalid socket (uninitialized).",
      "No corresponding host.",
      "\tInvalid port.",
      "The socket is non-blocking and the operation would block.",
      "The timeout for this operation expired.",
      "Memory exhausted.",
      "Dummy.",
  };
  if (code < 0 || code >= static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return "Error not recognized";
  return kTexts[code];
}

}  // namespace qde::discovery
