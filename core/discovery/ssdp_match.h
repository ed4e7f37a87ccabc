#pragma once
// The SSDP side of the device search: the M-SEARCH request and the four
// patterns that turn a response into a device row. No sockets here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "core/discovery/device_row.h"
#include "core/net/address.h"

namespace qde::discovery {

constexpr std::string_view kMSearchRequest =
    "M-SEARCH * HTTP/1.1\r\n"
    "Host:239.255.255.250:1900\r\n"
    "ST:upnp:rootdevice\r\n"
    "Man:\"ssdp:discover\"\r\n"
    "MX:3\r\n"
    "\r\n";
constexpr const char* kSsdpGroup = "239.255.255.250";
constexpr net::Ipv4 kSsdpGroupAddress{239, 255, 255, 250};  // the same, as an address
constexpr uint16_t kSsdpPort = 1900;
constexpr int kSsdpTimeoutSeconds = 3;
constexpr size_t kSsdpBufferSize = 10240;
constexpr size_t kUsnSuffixLength = 12;
constexpr long kHighestSsdpVersion = 103;

// The four patterns, compiled once for a search. POSIX extended syntax: inside
// a bracket the backslash is an ordinary character, so "[ \\t]" takes a blank,
// a backslash or the letter t, never a tab.
class SsdpMatcher {
 public:
  SsdpMatcher();
  SsdpMatcher(const SsdpMatcher&) = delete;
  SsdpMatcher& operator=(const SsdpMatcher&) = delete;

  // False if a pattern failed to compile (then nothing matches).
  bool ok() const { return ok_; }

  // The row a response datagram yields, or nothing when it fails a check.
  // The bytes are read as UTF-8 text; text that does not decode matches nothing.
  std::optional<DeviceRow> match(const char* data, size_t size) const;

 private:
  enum { kLocation, kUsn, kServer, kVersion, kPatternCount };
  bool capture(int pattern, const std::string& text, std::string* out) const;

  std::regex patterns_[kPatternCount];
  bool ok_ = false;
};

// The integer value of a version text: its leading decimal digits, saturated so
// that a long run of digits cannot overflow.
long leading_version_number(std::string_view text);

}  // namespace qde::discovery
