// The C library's signal(): Windows runs the handler on a thread of its own
// when Ctrl+C is pressed, or on Ctrl+Break, which is also how a parent stops
// a console child in a process group of its own.
#include <io.h>
#include <signal.h>

#include "platform/console_interrupt.h"

namespace qde::platform {

void install_console_interrupt(void (*handler)(int)) {
  signal(SIGINT, handler);
  signal(SIGBREAK, handler);
}

void write_stdout_raw(const char* text, std::size_t size) { _write(1, text, static_cast<unsigned>(size)); }

}  // namespace qde::platform
