/*
 * A run is strict unless QDE_STRICT is unset, empty or exactly "0"; for example "1" or "yes" turn
 * it on.
 */
#include "tests/support/require.h"

#include <cstdlib>

namespace qde::testing {

bool strict_mode() {
  const char* v = std::getenv("QDE_STRICT");
  return v && *v && std::string(v) != "0";
}

}  // namespace qde::testing
