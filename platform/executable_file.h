#pragma once
// Whether a path names a program that can be started.
#include <string>

namespace qde::platform {

// True for an existing regular file that this process may execute.
bool is_executable_file(const std::string& path);

}  // namespace qde::platform
