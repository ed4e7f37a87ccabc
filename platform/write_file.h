#pragma once
// Writing a whole file at once, for what the user saves.
#include <string>

namespace qde::platform {

// Writes bytes to the file at path (UTF-8), replacing what it held. On
// failure returns false and, if asked, the system's reason ("Permission
// denied", "No space left on device").
bool write_file(const std::string& path, const std::string& bytes, std::string* error = nullptr);

}  // namespace qde::platform
