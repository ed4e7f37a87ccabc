#pragma once
// The progress lines of qdeflash ("Complete: 37") as the manager reads them.
#include <optional>
#include <string_view>

namespace qde::firmware {

// The gauge value carried by one line of the child's standard output, or
// nothing when the line is not a progress line. "Complete: " followed by
// digits, '/' and '.' may stand anywhere in the line; the value is the
// leading decimal digits of that run ("12.5" gives 12, "." gives 0), held
// to the gauge's range 0 to 100 so that no line can push it past its end.
std::optional<int> parse_progress_line(std::string_view line);

}  // namespace qde::firmware
