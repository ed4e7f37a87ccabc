#pragma once
// Writing one whole frame to a socket that may take only part of it at a time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace qde::terminal {

struct WriteChannel {
  // Writes what the socket takes now: the count taken (0 when it is full),
  // or a negative value when the connection is broken.
  std::function<long(const std::uint8_t* data, std::size_t n)> write_some;
  // Waits at most the given time for room to write; false when there is none.
  std::function<bool(std::chrono::milliseconds)> wait_writable;
  std::function<std::chrono::steady_clock::time_point()> now;
};

enum class WriteResult { Complete, TimedOut, Broken };

// Writes all n bytes, waiting for room as needed, for at most limit in all.
// `written` receives the count that went out.
WriteResult write_all(const std::uint8_t* data, std::size_t n, const WriteChannel& channel,
                      std::chrono::milliseconds limit, std::size_t* written);

}  // namespace qde::terminal
