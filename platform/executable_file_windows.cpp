#include "platform/executable_file.h"

#include <windows.h>

namespace qde::platform {

// Windows has no execute permission bit: a file that is there and is not a
// folder can be started when it is a program.
bool is_executable_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace qde::platform
