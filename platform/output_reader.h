#pragma once
// Whether anybody can still read what this program writes to its standard output.

namespace qde::platform {

// True once standard output is a pipe (or socket) whose reading end has been
// closed, or a terminal that has hung up: nothing written there can arrive.
// False for files, working terminals and a closed standard output.
bool standard_output_abandoned();

}  // namespace qde::platform
