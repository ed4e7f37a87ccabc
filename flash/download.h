#pragma once
#include <string>

#include "core/flash/engine.h"

namespace qde::flash {

// Loads the image and serves it to the device over the host's UDP sockets.
// Returns 0 when delivered or stopped, 1 when the image failed to load, 2, 3
// or 4 when a socket failed to open.
int run_download(const net::Mac& device_mac, const net::Ipv4& local_ip, const net::Ipv4& device_ip,
                 const std::string& image_path, const ProgressCallback& progress);

}  // namespace qde::flash
