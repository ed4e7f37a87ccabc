#pragma once
#include <string>

#include "core/flash/engine.h"
#include "flash/report.h"

namespace qde::flash {

// Loads the image and serves it to the device over the host's UDP sockets,
// telling report what happens. Returns 0 when delivered or stopped, 1 when
// the image failed to load, and otherwise the engine's status.
int run_download(const EngineSettings& settings, const std::string& image_path, const std::string& interface,
                 Report& report);

}  // namespace qde::flash
