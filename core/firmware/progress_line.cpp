#include "core/firmware/progress_line.h"

#include <regex.h>


namespace qde::firmware {

namespace {

constexpr int kGaugeMax = 100;

// Compiled once; glibc's regexec may share a pattern between threads.
const regex_t* progress_pattern() {
  static const regex_t* pattern = [] {
    static regex_t re;
    return regcomp(&re, "Complete: ([0-9/.]+)", REG_EXTENDED) == 0 ? &re : nullptr;
  }();
  return pattern;
}

}  // namespace

std::optional<int> parse_progress_line(std::string_view line) {
  const regex_t* re = progress_pattern();
  if (re == nullptr) return std::nullopt;
  // REG_STARTEND bounds the search by the view, so a NUL byte inside a line
  // does not end it early and the view needs no terminated copy.
  const char* text = line.empty() ? "" : line.data();
  regmatch_t m[2];
  m[0].rm_so = 0;
  m[0].rm_eo = static_cast<regoff_t>(line.size());
  if (regexec(re, text, 2, m, REG_STARTEND) != 0 || m[1].rm_so < 0) return std::nullopt;

  int value = 0;
  for (regoff_t i = m[1].rm_so; i < m[1].rm_eo; ++i) {
    const char c = text[static_cast<size_t>(i)];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kGaugeMax) return kGaugeMax;
  }
  return value;
}

}  // namespace qde::firmware
