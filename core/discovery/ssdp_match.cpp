#include "core/discovery/ssdp_match.h"

#include <locale.h>

#include <string>

#include "core/discovery/utf8.h"

namespace qde::discovery {
namespace {

const char* const kPatterns[] = {
    "LOCATION: http://([ a-z0-9/.]+):",
    "USN: uuid:upnp_QD-ETH-([a-zA-Z0-9]+)",
    "SERVER: ([A-Z0-9-]+)",
    "SERVER: [A-Z0-9-]+[ \\t]ver.[ \\t]([0-9.]+)",
};

// Matching runs in a UTF-8 character locale whatever the process's locale, so
// that "." takes one character of the decoded text, not one byte.
class Utf8Locale {
 public:
  Utf8Locale() {
    static locale_t utf8 = newlocale(LC_CTYPE_MASK | LC_COLLATE_MASK, "C.UTF-8", locale_t{});
    if (utf8) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = locale_t{};
};

}  // namespace

SsdpMatcher::SsdpMatcher() {
  Utf8Locale locale;
  ok_ = true;
  for (int i = 0; i < kPatternCount; ++i) {
    compiled_[i] = regcomp(&patterns_[i], kPatterns[i], REG_EXTENDED) == 0;
    ok_ = ok_ && compiled_[i];
  }
}

SsdpMatcher::~SsdpMatcher() {
  for (int i = 0; i < kPatternCount; ++i)
    if (compiled_[i]) regfree(&patterns_[i]);
}

bool SsdpMatcher::capture(int pattern, const char* text, size_t size, std::string* out) const {
  regmatch_t m[2];
  // REG_STARTEND: the whole datagram is the subject, a NUL inside it included.
  m[0].rm_so = 0;
  m[0].rm_eo = static_cast<regoff_t>(size);
  if (regexec(&patterns_[pattern], text, 2, m, REG_STARTEND) != 0) return false;
  if (out) {
    if (m[1].rm_so < 0) return false;
    out->assign(text + m[1].rm_so, static_cast<size_t>(m[1].rm_eo - m[1].rm_so));
  }
  return true;
}

std::optional<DeviceRow> SsdpMatcher::match(const char* data, size_t size) const {
  if (!ok_ || !is_valid_utf8(data, size)) return std::nullopt;
  // REG_STARTEND bounds the match, but the sanitizers' regexec reads the
  // subject up to a NUL, past the end of a datagram that fills the buffer.
  const std::string text(data, size);
  Utf8Locale locale;
  DeviceRow row;
  std::string usn;
  if (!capture(kServer, text.c_str(), size, &row.name)) return std::nullopt;
  if (!capture(kLocation, text.c_str(), size, &row.ip)) return std::nullopt;
  if (!capture(kUsn, text.c_str(), size, &usn) || usn.size() != kUsnSuffixLength) return std::nullopt;
  if (!capture(kVersion, text.c_str(), size, &row.firmware)) return std::nullopt;
  if (leading_version_number(row.firmware) > kHighestSsdpVersion) return std::nullopt;
  for (size_t i = 0; i < usn.size(); i += 2) {
    if (i) row.mac += ':';
    row.mac.append(usn, i, 2);
  }
  return row;
}

long leading_version_number(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kHighestSsdpVersion) return kHighestSsdpVersion + 1;
  }
  return value;
}

}  // namespace qde::discovery
