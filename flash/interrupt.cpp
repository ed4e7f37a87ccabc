/*
 * Defines the two stop flags the console-interrupt handler sets and installs that handler, which
 * also writes an abort notice unless the caller turned the notice off.
 */
#include "flash/interrupt.h"

#include <cstddef>

#include "platform/console_interrupt.h"

namespace qde::flash {

volatile std::sig_atomic_t stop_requested = 0;
volatile std::sig_atomic_t interrupted = 0;

namespace {
volatile std::sig_atomic_t print_notice = 1;
}  // namespace

// Only a raw write and flag stores: nothing here may take a lock or allocate.
void on_interrupt(int signal_number) {
  char line[64] = "Abort Received ";
  std::size_t n = sizeof "Abort Received " - 1;
  char digits[12];
  std::size_t d = 0;
  // The number is built in decimal by hand, lowest digit first into digits, then copied back
  // reversed: signal 2 gives "Abort Received 2... cleaning up".
  unsigned value = static_cast<unsigned>(signal_number);
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && d < sizeof digits);
  while (d > 0) line[n++] = digits[--d];
  for (const char* tail = "... cleaning up\n"; *tail; ++tail) line[n++] = *tail;
  // Only the n bytes are written; no terminator is needed.
  if (print_notice) platform::write_stdout_raw(line, n);
  stop_requested = 1;
  interrupted = 1;
}

void install_interrupt_handler(bool notice) {
  print_notice = notice ? 1 : 0;
  platform::install_console_interrupt(on_interrupt);
}

}  // namespace qde::flash
