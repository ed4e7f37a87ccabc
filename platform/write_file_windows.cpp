/*
 * Writes a whole file through Win32: the UTF-8 path becomes UTF-16, the file is created or
 * truncated with no sharing, the bytes go out in chunks, and a failure is reported as the system's
 * message for GetLastError.
 */
#include "platform/write_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace qde::platform {
namespace {

bool fail(std::string* error) {
  if (error) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   GetLastError(), 0, text, sizeof text, nullptr);
    // FormatMessageA returns the number of characters written, so a failed lookup leaves an empty
    // reason.
    std::string reason(text, n);
    // Trailing line breaks and the final period are cut, so the text reads like the POSIX strerror
    // reason.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
      reason.pop_back();
    *error = reason;
  }
  return false;
}

}  // namespace

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  // With length -1 the count includes the terminating null, so the buffer below holds it too.
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (wide_size <= 0) return fail(error);
  std::vector<wchar_t> wide(static_cast<std::size_t>(wide_size));
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), wide_size);
  const HANDLE file = CreateFileW(wide.data(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(error);
  for (std::size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    // Each chunk is at most 2^30 bytes, so its length always fits in a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    // A write that reports zero bytes also counts as a failure; otherwise the loop would never
    // advance.
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      const DWORD saved = GetLastError();
      CloseHandle(file);
      // CloseHandle may overwrite the last error, so the write's error is restored before fail
      // reads it.
      SetLastError(saved);
      return fail(error);
    }
    done += written;
  }
  if (!CloseHandle(file)) return fail(error);
  return true;
}

}  // namespace qde::platform
