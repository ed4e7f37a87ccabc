// Windows helper for the Wine tests: runs the command line that follows its
// own name, with the same standard handles, and then writes the child's exit
// status as Windows reports it (32-bit, signed) as the last line on
// standard error. Under Wine the Linux parent would see only its low 8 bits.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  const char* p = GetCommandLineA();
  // Skip our own name, quoted or not, and the blanks after it.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  std::string command(p);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // On a loaded machine Wine now and then fails a process start with
  // ERROR_INTERNAL_ERROR before the program runs at all; that says nothing
  // about the program under test, so such a start is tried again, twice at most.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (!started) {
    std::fprintf(stderr, "exit_status: cannot start %s (error %lu)\n", command.c_str(), GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  std::fprintf(stderr, "exit status: %ld\n", static_cast<long>(static_cast<LONG>(code)));
  return 0;
}
