#pragma once
// What qdefind prints: the devices as an aligned table or as JSON.
#include <string>
#include <vector>

#include "core/discovery/search.h"

namespace qde::find {

// Devices in IP address order (addresses that do not parse go last, by text).
void sort_by_address(std::vector<discovery::FoundDevice>& devices);

// A header line, then one line per device: name, IP, MAC, firmware, and how it
// was found, in columns. Every field is escaped for the terminal.
std::string format_table(const std::vector<discovery::FoundDevice>& devices);

// One JSON array of objects: name, ip, mac, firmware, found ("query" or
// "ssdp"), and board_type and board_id where the reply carried them. ASCII
// only: everything else is written as \u escapes.
std::string format_json(const std::vector<discovery::FoundDevice>& devices);

}  // namespace qde::find
