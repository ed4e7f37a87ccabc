#pragma once
// Trace lines of the flash utility. The verbosity is fixed when the program
// is built (1: progress lines only; 2 and above: trace lines as well; set it
// with -DQDEFLASH_VERBOSITY=2 to follow a run step by step).
#include <cstdio>

#ifndef QDEFLASH_VERBOSITY
#define QDEFLASH_VERBOSITY 1
#endif

namespace qde::flash {

inline constexpr int kVerbosity = QDEFLASH_VERBOSITY;

// printf-style line on standard output, only at verbosity 2 and above.
template <typename... Args>
void trace(const char* format, Args... args) {
  if constexpr (kVerbosity > 1) {
    if constexpr (sizeof...(Args) == 0) {
      std::fputs(format, stdout);
    } else {
      std::printf(format, args...);
    }
    std::fflush(stdout);
  }
}

}  // namespace qde::flash
