#pragma once
// One row of the device table: the four cells as UTF-8 text, in column order.
#include <string>

namespace qde::discovery {

struct DeviceRow {
  std::string name;      // column 0 "Name"
  std::string ip;        // column 1 "IP"
  std::string mac;       // column 2 "MAC"
  std::string firmware;  // column 3 "Firmware"
};

}  // namespace qde::discovery
