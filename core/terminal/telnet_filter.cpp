/*
 * Strips Telnet commands from the received stream one byte at a time. A byte is shown only in DATA
 * state, or when it is the second 0xFF of IAC IAC. IAC moves to a command state. A WILL, WONT, DO
 * or DONT state answers the next byte, the option, through the writer and returns to DATA.
 */
#include "core/terminal/telnet_filter.h"

#include <utility>

namespace qde::terminal {

namespace {

constexpr std::uint8_t kIac = 0xFF;
constexpr std::uint8_t kDont = 0xFE;
constexpr std::uint8_t kDo = 0xFD;
constexpr std::uint8_t kWont = 0xFC;
constexpr std::uint8_t kWill = 0xFB;
constexpr std::uint8_t kAreYouThere = 0xF6;
constexpr std::uint8_t kSuppressGoAhead = 3;

constexpr std::uint8_t kYes[] = {0x0D, 0x0A, '[', 'Y', 'e', 's', ']', 0x0D, 0x0A};

}  // namespace

c_telnet_filter::c_telnet_filter(Writer writer) : state(DATA), writer_(std::move(writer)) {}

void c_telnet_filter::reply(const std::uint8_t* data, std::size_t n) {
  // Without a writer, replies are dropped and filtering carries on.
  if (writer_) writer_(data, n);
}

int c_telnet_filter::filter_byte(std::uint8_t x) {
  switch (state) {
    case DATA:
      if (x != kIac) return 1;
      state = IAC;
      return 0;
    case IAC:
      state = DATA;
      switch (x) {
        case kIac: return 1;
        case kWill: state = WILL; return 0;
        case kWont: state = WONT; return 0;
        case kDo: state = DO; return 0;
        case kDont: state = DONT; return 0;
        case kAreYouThere: reply(kYes, sizeof kYes); return 0;
        default: return 0;
      }
    case WILL: {
      // IAC WILL 3 is answered IAC DO 3; IAC WILL 24 is answered IAC DONT 24.
      const std::uint8_t r[] = {kIac, x == kSuppressGoAhead ? kDo : kDont, x};
      reply(r, sizeof r);
      break;
    }
    case WONT: {
      const std::uint8_t r[] = {kIac, kDont, x};
      reply(r, sizeof r);
      break;
    }
    case DO: {
      const std::uint8_t r[] = {kIac, x == kSuppressGoAhead ? kWill : kWont, x};
      reply(r, sizeof r);
      break;
    }
    case DONT: {
      const std::uint8_t r[] = {kIac, kWont, x};
      reply(r, sizeof r);
      break;
    }
    default:
      // A state outside the enum, possible since state is public, consumes the byte and resets to
      // DATA.
      break;
  }
  state = DATA;
  return 0;
}

}  // namespace qde::terminal
