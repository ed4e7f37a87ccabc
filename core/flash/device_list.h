#pragma once
// The devices of a run as the user names them: --device=MAC,IP options and
// the lines of a devices file ("MAC IP [image]", '#' comments). Pure text
// handling; every problem is one line that says where it is.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/net/address.h"

namespace qde::flash {

// A run serves at most this many devices.
inline constexpr std::size_t kMostDevices = 256;

struct DeviceEntry {
  net::Mac mac{};
  net::Ipv4 ip{};
  std::string image;   // empty: the image named on the command line
  std::string origin;  // where it was named, for messages: "--device=MAC,IP" or "FILE:LINE"
};

// "MAC,IP", both in the forms -m and -i take; nothing (with *error) otherwise.
std::optional<DeviceEntry> parse_device_option(const std::string& text, std::string* error);

// Every line of a devices file. A line holds a MAC address, an IP address
// and optionally an image path, separated by blanks; a field that starts with
// '#' begins a comment that runs to the line's end; a blank line says
// nothing. Appends the devices to *entries and one "FILE:LINE: why" per bad
// line to *errors.
void parse_device_file(const std::string& text, const std::string& file_name, std::vector<DeviceEntry>* entries,
                       std::vector<std::string>* errors);

// One error for each device that repeats an earlier one's MAC or IP address
// (two devices cannot share either), for an empty list, and for a list
// longer than kMostDevices.
void check_device_list(const std::vector<DeviceEntry>& entries, std::vector<std::string>* errors);

}  // namespace qde::flash
