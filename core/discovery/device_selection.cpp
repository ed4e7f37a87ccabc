#include "core/discovery/device_selection.h"

#include <algorithm>
#include <set>

namespace qde::discovery {

bool is_copyable_device(const std::string& ip, const std::string& mac) {
  return ip.size() > 6 && mac.size() == 17;
}

ConfigTarget choose_config_row(const std::vector<int>& rows,
                               const std::vector<std::pair<int, int>>& blocks) {
  // The rows themselves, however the grid reports them: a whole row may come
  // as a row, as a block, or as both.
  std::set<int> selected(rows.begin(), rows.end());
  for (const auto& [top, bottom] : blocks)
    for (int r = std::min(top, bottom); r <= std::max(top, bottom); ++r) selected.insert(r);

  ConfigTarget t;
  if (selected.size() == 1) {
    t.row = *selected.begin();
    return t;
  }
  if (selected.empty()) {
    t.text = kSelectDeviceText;
    t.caption = kNoSelectionCaption;
    return t;
  }
  const bool one_run = *selected.rbegin() - *selected.begin() + 1 == static_cast<int>(selected.size());
  t.text = kSelectOneDeviceText;
  t.caption = one_run ? kNoSelectionCaption : kTooManyDevicesCaption;
  return t;
}

}  // namespace qde::discovery
