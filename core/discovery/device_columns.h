#pragma once
// How wide the device table's columns are. The address and firmware columns
// show their widest text whole; the Name column gets the rest of the table.
#include <array>

namespace qde::discovery {

// Pixel widths of the columns Name, IP, MAC and Firmware.
using ColumnWidths = std::array<int, 4>;

// needed: what each column needs to show its label and its widest text whole
// (the Name column's entry is its label alone). available: the width the
// table has for its columns. IP, MAC and Firmware get what they need; Name
// gets what is left, and at least what it needs, so a narrow table scrolls
// rather than hide the Name column.
ColumnWidths fit_device_columns(int available, const ColumnWidths& needed);

}  // namespace qde::discovery
