#pragma once
// qdefind from parsed options to exit status.
#include "find/options.h"

namespace qde::find {

constexpr int kFound = 0;
constexpr int kNoneFound = 1;
constexpr int kInterrupted = 2;
constexpr int kNoSocket = 3;
constexpr int kBadUsage = 64;

// Runs the search (again and again with --wait-for), prints what it found
// and returns the exit status.
int run_search(const Options& options);

// The whole program: command line, search, output.
int Main(int argc, char** argv);

}  // namespace qde::find
