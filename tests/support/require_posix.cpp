/*
 * Reports why network namespace tests cannot run (not root, or no ip at any of three fixed paths)
 * and why display tests cannot (DISPLAY unset or empty), returning an empty string when the
 * requirement is met.
 */
#include "tests/support/require.h"

#include <cstdlib>
#include <unistd.h>

namespace qde::testing {

std::string missing_netns_capability() {
  if (geteuid() != 0) return "needs root to create network namespaces";
  if (access("/usr/bin/ip", X_OK) != 0 && access("/sbin/ip", X_OK) != 0 && access("/bin/ip", X_OK) != 0)
    return "needs iproute2 (ip)";
  return {};
}

std::string missing_display() {
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) return "needs a display (run under xvfb-run)";
  return {};
}

}  // namespace qde::testing
