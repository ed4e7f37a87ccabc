// A Windows program always has a desktop to open windows on.
#include "tests/support/require.h"

namespace qde::testing {

std::string missing_display() { return {}; }

}  // namespace qde::testing
