#include "platform/executable_file.h"

#include <windows.h>

namespace qde::platform {

// Windows has no execute permission bit: a file that is there and is not a
// folder can be started when it is a program. The path is UTF-8, as the
// toolkit hands it over; the wide call takes every name as it is.
bool is_executable_file(const std::string& path) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                         nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), length);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string executable_file_name(const std::string& name) { return name + ".exe"; }

char path_list_separator() { return ';'; }

}  // namespace qde::platform
