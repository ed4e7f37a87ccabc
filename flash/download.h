#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "core/flash/device_list.h"
#include "core/flash/engine.h"
#include "flash/report.h"

namespace qde::flash {

// A run as the command line asks for it.
struct DownloadPlan {
  std::vector<DeviceEntry> devices;  // each with its image path
  net::Ipv4 local_ip{};
  std::string interface;
  std::chrono::seconds time_limit{0};
  Verification verify;
};

// Loads each image once, however many devices take it, and serves the
// devices over the host's UDP sockets, telling report what happens. Returns
// 0 when every device succeeded, 1 when an image failed to load (nothing
// sent), 2 when the user's interrupt stopped the run, and otherwise the
// engine's status.
int run_download(const DownloadPlan& plan, Report& report);

}  // namespace qde::flash
