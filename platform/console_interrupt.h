#pragma once
// The console interrupt (Ctrl+C, SIGINT) and the one output call its handler may make.
#include <cstddef>

namespace qde::platform {

// Installs handler for SIGINT. A blocking wait in progress returns early
// where the platform allows it (POSIX: no SA_RESTART).
void install_console_interrupt(void (*handler)(int));

// Writes to standard output without locks or allocation: safe in a signal handler.
void write_stdout_raw(const char* text, std::size_t size);

}  // namespace qde::platform
