// The terminal's Telnet option filter on arbitrary streams. For every byte:
// at most one byte shown, and only a data byte or the second IAC of IAC IAC;
// at most one reply, and only one the option table allows for the command
// just completed: the [Yes] answer to Are You There, or IAC with DO/DONT/
// WILL/WONT and the option received.
#include <cstring>
#include <vector>

#include "core/terminal/telnet_filter.h"
#include "fuzz/check.h"

using namespace qde::terminal;

namespace {

constexpr std::uint8_t kIac = 0xFF, kDont = 0xFE, kDo = 0xFD, kWont = 0xFC, kWill = 0xFB, kAyt = 0xF6;
constexpr std::uint8_t kSga = 3;
const std::vector<std::uint8_t> kYes = {0x0D, 0x0A, '[', 'Y', 'e', 's', ']', 0x0D, 0x0A};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::vector<std::uint8_t>> writes;
  c_telnet_filter filter([&](const std::uint8_t* p, std::size_t n) { writes.emplace_back(p, p + n); });

  // The sequence the filter has read since the last completed command, as the
  // stream itself says it.
  std::uint8_t command = 0;  // 0: in data; kIac: after IAC; else the command after IAC
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t x = data[i];
    writes.clear();
    const int shown = filter.filter_byte(x);
    FUZZ_CHECK(shown == 0 || shown == 1);
    FUZZ_CHECK(writes.size() <= 1);
    const std::vector<std::uint8_t> reply = writes.empty() ? std::vector<std::uint8_t>{} : writes[0];

    if (command == 0) {
      FUZZ_CHECK(reply.empty());
      FUZZ_CHECK(shown == (x != kIac));
      if (x == kIac) command = kIac;
    } else if (command == kIac) {
      FUZZ_CHECK(shown == (x == kIac));
      FUZZ_CHECK(reply == (x == kAyt ? kYes : std::vector<std::uint8_t>{}));
      command = (x == kWill || x == kWont || x == kDo || x == kDont) ? x : 0;
    } else {
      // The option byte of a negotiation: never shown, answered once.
      FUZZ_CHECK(shown == 0);
      std::uint8_t answer = 0;
      switch (command) {
        case kWill: answer = x == kSga ? kDo : kDont; break;
        case kWont: answer = kDont; break;
        case kDo: answer = x == kSga ? kWill : kWont; break;
        case kDont: answer = kWont; break;
      }
      FUZZ_CHECK(reply == (std::vector<std::uint8_t>{kIac, answer, x}));
      command = 0;
    }
  }
  return 0;
}
