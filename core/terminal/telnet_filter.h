#pragma once
// The terminal's minimal Telnet option filter (RFC 854 commands): it agrees
// only to Suppress Go Ahead in both directions, refuses every other option,
// answers Are You There, un-doubles IAC IAC and drops every other command.
// Subnegotiation is not parsed: after IAC SB the bytes count as data.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qde::terminal {

class c_telnet_filter {
 public:
  enum State : std::uint32_t { DATA = 0, IAC = 1, WILL = 2, WONT = 3, DO = 4, DONT = 5 };

  // Where replies go; the GUI binds it to the terminal socket's Write, whose
  // result the filter does not need.
  using Writer = std::function<void(const std::uint8_t* data, std::size_t n)>;

  explicit c_telnet_filter(Writer writer);

  // 1 if x is data to show, 0 if the filter consumed it. A reply, if any, is
  // written at once in one write.
  int filter_byte(std::uint8_t x);

  void reset() { state = DATA; }

  std::uint32_t state;

 private:
  void reply(const std::uint8_t* data, std::size_t n);

  Writer writer_;
};

}  // namespace qde::terminal
