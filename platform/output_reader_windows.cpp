#include "platform/output_reader.h"

namespace qde::platform {

// A pipe's writer cannot learn here that its reader is gone without writing;
// on Windows the manager's job object ends the children it leaves behind.
bool standard_output_abandoned() { return false; }

}  // namespace qde::platform
