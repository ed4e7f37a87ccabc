#pragma once
// The qdeflash program: options, validation, banner and usage texts, the run
// and its exit status.

namespace qde::flash {

inline constexpr int kVersionNumber = 100;

void print_banner();
void print_usage();
// Writes "Complete: N" and flushes: a pipe reads these lines as they come.
void report_progress(int percent);

// The whole program; returns the process exit status.
int run_command_line(int argc, char** argv);

}  // namespace qde::flash
