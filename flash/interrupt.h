#pragma once
// Console interrupt (SIGINT): the handler prints a notice and sets two flags;
// the engine reads stop_requested at the top of each wait-loop pass, main
// turns `interrupted` into exit status 2.
#include <csignal>

namespace qde::flash {

extern volatile std::sig_atomic_t stop_requested;
extern volatile std::sig_atomic_t interrupted;

void on_interrupt(int signal_number);
// notice: the handler prints "Abort Received N... cleaning up" on standard output.
void install_interrupt_handler(bool notice);

}  // namespace qde::flash
