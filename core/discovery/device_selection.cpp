#include "core/discovery/device_selection.h"

namespace qde::discovery {

bool is_copyable_device(const std::string& ip, const std::string& mac) {
  return ip.size() > 6 && mac.size() == 17;
}

ConfigTarget choose_config_row(const std::vector<int>& rows,
                             const std::vector<std::pair<int, int>>& blocks) {
  ConfigTarget t;
  if (rows.size() == 1) {
    t.row = rows.front();
    return t;
  }
  if (blocks.empty()) {
    t.text = rows.empty() ? kSelectDeviceText : kSelectOneDeviceText;
    t.caption = kNoSelectionCaption;
    return t;
  }
  if (blocks.size() >= 2) {
    t.text = kSelectOneDeviceText;
    t.caption = kTooManyDevicesCaption;
    return t;
  }
  if (blocks.front().first != blocks.front().second) {
    t.text = kSelectOneDeviceText;
    t.caption = kNoSelectionCaption;
    return t;
  }
  t.row = blocks.front().first;
  return t;
}

}  // namespace qde::discovery
