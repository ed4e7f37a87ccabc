/*
 * Installs the handler through sigaction with no flags, so interrupted calls are not restarted.
 */
#include <signal.h>
#include <unistd.h>

#include "platform/console_interrupt.h"

namespace qde::platform {

void install_console_interrupt(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

void write_stdout_raw(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, text, size);
    // An error or a zero-byte write ends the loop, and the rest of the text is dropped without a
    // retry.
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace qde::platform
