#pragma once
// One device search: the broadcast query phase with its waits, then the SSDP
// phase with its waits, as the manager's Search button and qdefind run it.
// The network is reached only through a SearchTransport.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery/device_row.h"
#include "core/discovery/search_transport.h"

namespace qde::discovery {

enum class FoundBy { kQuery, kSsdp };

struct FoundDevice {
  DeviceRow row;
  FoundBy found_by = FoundBy::kQuery;
  // Only where the query reply was long enough to carry them.
  std::optional<std::uint8_t> board_type, board_id;
};

struct SearchWaits {
  std::chrono::milliseconds query_first{5000};  // while no reply has been recorded
  std::chrono::milliseconds query_next{1000};   // once one has
  std::chrono::milliseconds ssdp{3000};         // for every SSDP response

  // The same idle wait everywhere, for quick checks on a small network.
  static SearchWaits uniform(std::chrono::milliseconds idle) { return {idle, idle, idle}; }
};

struct SearchSettings {
  bool query = true;
  bool ssdp = true;
  SearchWaits waits;
};

// What the search tells its caller while it runs.
class SearchEvents {
 public:
  virtual ~SearchEvents() = default;
  // Called at least every kWaitSlice while the search waits, so a window can
  // keep painting and answering; false ends the search at once.
  virtual bool keep_searching() { return true; }
  // The query phase's devices once its collection is over, in the order they
  // answered; then each SSDP device as its response arrives.
  virtual void on_device(const FoundDevice&) {}
};

inline constexpr std::chrono::milliseconds kWaitSlice{20};

// Bounds of the SSDP phase whatever the network sends: it ends this long after
// its request went out (or after one whole SSDP wait, if that is longer), and
// once it has listed this many devices, as many as the query phase keeps.
inline constexpr std::chrono::milliseconds kSsdpLongest{10000};
inline constexpr std::size_t kMaxSsdpDevices = 256;

struct SearchResult {
  std::vector<FoundDevice> devices;  // in the order reported to on_device
  // The query phase was asked for but no query socket could be opened: the
  // search did not run (no SSDP request either). socket_failures says why.
  bool no_query_socket = false;
  // The SSDP socket could not be opened (socket_failures says why).
  bool no_ssdp_socket = false;
  std::vector<std::string> socket_failures;
  // Why the SSDP phase could not send its request (empty when it could).
  std::string ssdp_error;
  bool stopped = false;  // keep_searching said no
};

SearchResult search(SearchTransport& transport, const SearchSettings& settings, SearchEvents& events);

}  // namespace qde::discovery
