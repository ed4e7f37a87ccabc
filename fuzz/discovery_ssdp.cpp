// SSDP responses as the device search reads them: arbitrary datagrams up to
// the 10240-byte receive buffer through the four patterns. A row that comes
// out must be made of what the patterns allow, taken from the datagram.
#include <string>
#include <vector>

#include "core/discovery/ssdp_match.h"
#include "core/discovery/utf8.h"
#include "fuzz/check.h"

using namespace qde::discovery;

namespace {

bool only(const std::string& text, const char* allowed) {
  return text.find_first_not_of(allowed) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SsdpMatcher matcher;
  FUZZ_CHECK(matcher.ok());
  if (size > kSsdpBufferSize) size = kSsdpBufferSize;
  const std::vector<char> datagram(data, data + size);
  const std::string text(datagram.begin(), datagram.end());

  const long version = leading_version_number(text);
  FUZZ_CHECK(version >= 0 && version <= kHighestSsdpVersion + 1);

  const auto row = matcher.match(datagram.data(), datagram.size());
  if (!row) return 0;
  FUZZ_CHECK(is_valid_utf8(datagram.data(), datagram.size()));
  FUZZ_CHECK(!row->name.empty() && only(row->name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"));
  FUZZ_CHECK(text.find("SERVER: " + row->name) != std::string::npos);
  FUZZ_CHECK(!row->ip.empty() && only(row->ip, " abcdefghijklmnopqrstuvwxyz0123456789/."));
  FUZZ_CHECK(text.find("LOCATION: http://" + row->ip + ":") != std::string::npos);
  FUZZ_CHECK(!row->firmware.empty() && only(row->firmware, "0123456789."));
  FUZZ_CHECK(leading_version_number(row->firmware) <= kHighestSsdpVersion);
  FUZZ_CHECK(text.find(row->firmware) != std::string::npos);
  // Six pairs of the 12-character USN suffix.
  FUZZ_CHECK(row->mac.size() == 17);
  std::string suffix;
  for (std::size_t i = 0; i < row->mac.size(); ++i) {
    if (i % 3 == 2) {
      FUZZ_CHECK(row->mac[i] == ':');
    } else {
      suffix += row->mac[i];
    }
  }
  FUZZ_CHECK(only(suffix, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
  FUZZ_CHECK(text.find("USN: uuid:upnp_QD-ETH-" + suffix) != std::string::npos);
  return 0;
}
