#include "core/discovery/ssdp_match.h"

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

// The patterns' own characters are all ASCII; only "." stands for any one
// character of the decoded text. Each multi-byte character becomes one
// non-ASCII byte, so "." takes it whole, and what the ASCII brackets capture
// reads the same as in the datagram.
std::string one_byte_per_character(const char* data, size_t size) {
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else if (byte >= 0xC0) {  // the lead byte of a character; its continuation bytes are dropped
      text += '\x80';
    }
  }
  return text;
}

}  // namespace

SsdpMatcher::SsdpMatcher() {
  ok_ = true;
  for (int i = 0; i < kPatternCount; ++i) {
    try {
      patterns_[i] = std::regex(kPatterns[i], std::regex::extended);
    } catch (const std::regex_error&) {
      ok_ = false;
    }
  }
}

bool SsdpMatcher::capture(int pattern, const std::string& text, std::string* out) const {
  std::smatch m;
  if (!std::regex_search(text, m, patterns_[pattern])) return false;
  if (out) {
    if (!m[1].matched) return false;
    *out = m[1].str();
  }
  return true;
}

std::optional<DeviceRow> SsdpMatcher::match(const char* data, size_t size) const {
  if (!ok_ || !is_valid_utf8(data, size)) return std::nullopt;
  const std::string text = one_byte_per_character(data, size);
  DeviceRow row;
  std::string usn;
  if (!capture(kServer, text, &row.name)) return std::nullopt;
  if (!capture(kLocation, text, &row.ip)) return std::nullopt;
  if (!capture(kUsn, text, &usn) || usn.size() != kUsnSuffixLength) return std::nullopt;
  if (!capture(kVersion, text, &row.firmware)) return std::nullopt;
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
