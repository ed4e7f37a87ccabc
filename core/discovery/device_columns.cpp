/*
 * Gives IP, MAC and Firmware their needed widths and Name the leftover, never below its need.
 */
#include "core/discovery/device_columns.h"

#include <algorithm>

namespace qde::discovery {

ColumnWidths fit_device_columns(int available, const ColumnWidths& needed) {
  ColumnWidths widths = needed;
  const int rest = available - needed[1] - needed[2] - needed[3];
  widths[0] = std::max(rest, needed[0]);
  return widths;
}

}  // namespace qde::discovery
