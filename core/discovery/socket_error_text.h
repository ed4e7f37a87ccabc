#pragma once
#include <string>

namespace qde::discovery {

// The message for an error code of the toolkit's socket layer (wxSocketError,
// 0 = no error ... 10), as the search writes it after "Error writing socket: ".
std::string SocketErrorText(int code);

}  // namespace qde::discovery
