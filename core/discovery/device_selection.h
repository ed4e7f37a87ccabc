#pragma once
// What the device table's selection means to the Config button and to a cell
// click. Pure rules; the dialog reads the grid and acts on the answer.
#include <string>
#include <utility>
#include <vector>

namespace qde::discovery {

// A row counts as a device for copying its addresses into the Firmware and
// Terminal pages when its IP text is longer than 6 characters and its MAC text
// has the 17 characters of six colon-joined pairs.
bool is_copyable_device(const std::string& ip, const std::string& mac);

struct ConfigTarget {
  int row = -1;               // the candidate row, or -1 when refused
  const char* text = "";      // message box text when refused
  const char* caption = "";   // message box caption when refused
};

// The one selected row, for Config and for copying a device's addresses.
// rows: the whole rows the grid reports selected; blocks: the selected blocks
// as (top row, bottom row). Only the rows they cover count, not how the grid
// reports them or how the user selected them: exactly one row is the
// candidate; none is "Please select device."; several are "Please select only
// one device.", under "No selection" when they lie next to each other and
// under "Too many devices" when they are apart.
ConfigTarget choose_config_row(const std::vector<int>& rows,
                               const std::vector<std::pair<int, int>>& blocks);

constexpr const char* kSelectDeviceText = "Please select device.";
constexpr const char* kSelectOneDeviceText = "Please select only one device.";
constexpr const char* kNoSelectionCaption = "No selection";
constexpr const char* kTooManyDevicesCaption = "Too many devices";

}  // namespace qde::discovery
