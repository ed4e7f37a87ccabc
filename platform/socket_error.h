#pragma once
// Why the calling thread's last socket call failed, as text.
#include <string>

namespace qde::platform {

std::string last_socket_error();

}  // namespace qde::platform
