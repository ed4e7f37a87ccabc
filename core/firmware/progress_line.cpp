#include "core/firmware/progress_line.h"

#include <regex>

namespace qde::firmware {

namespace {

constexpr int kGaugeMax = 100;

// Compiled once; matching against a const pattern is safe from any thread.
const std::regex& progress_pattern() {
  static const std::regex pattern("Complete: ([0-9/.]+)", std::regex::extended);
  return pattern;
}

}  // namespace

std::optional<int> parse_progress_line(std::string_view line) {
  // The view's own bounds: a NUL byte inside a line does not end it.
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_search(line.begin(), line.end(), m, progress_pattern())) return std::nullopt;

  int value = 0;
  for (auto it = m[1].first; it != m[1].second; ++it) {
    const char c = *it;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kGaugeMax) return kGaugeMax;
  }
  return value;
}

}  // namespace qde::firmware
