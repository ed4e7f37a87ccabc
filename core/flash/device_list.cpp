/*
 * Turns --device options and devices-file lines into DeviceEntry values through one shared address
 * check that refuses unparsable and all-zero MAC and IP addresses. A bad entry adds one located
 * message and parsing goes on, so every problem is gathered; check_device_list then adds count and
 * duplicate errors over the collected entries.
 */
#include "core/flash/device_list.h"

#include <algorithm>

namespace qde::flash {
namespace {

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

// MAC and IP of one device; false with *error saying which is wrong.
bool read_addresses(const std::string& mac_text, const std::string& ip_text, DeviceEntry* entry, std::string* error) {
  const auto mac = net::parse_mac(mac_text);
  if (!mac || all_zero(mac->data(), mac->size())) {
    *error = "bad MAC address '" + mac_text + "'";
    return false;
  }
  const auto ip = net::parse_ipv4(ip_text);
  if (!ip || all_zero(ip->data(), ip->size())) {
    *error = "bad IP address '" + ip_text + "'";
    return false;
  }
  // The entry is written only once both addresses pass, so a failure leaves it untouched.
  entry->mac = *mac;
  entry->ip = *ip;
  return true;
}

// The fields of a line, up to a comment.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    at = line.find_first_not_of(" \t\r", at);
    // A '#' that starts a field ends the line; one inside a field, as in a#b, stays part of that
    // field.
    if (at == std::string::npos || line[at] == '#') break;
    // For the last field find_first_of gives npos, which min turns into the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

}  // namespace

std::optional<DeviceEntry> parse_device_option(const std::string& text, std::string* error) {
  // Split at the first comma: everything after it, further commas included, goes to the IP parser.
  const std::size_t comma = text.find(',');
  DeviceEntry entry;
  entry.origin = "--device=" + text;
  if (comma == std::string::npos) {
    *error = "--device wants MAC,IP, not '" + text + "'";
    return std::nullopt;
  }
  std::string why;
  if (!read_addresses(text.substr(0, comma), text.substr(comma + 1), &entry, &why)) {
    *error = entry.origin + ": " + why;
    return std::nullopt;
  }
  return entry;
}

void parse_device_file(const std::string& text, const std::string& file_name, std::vector<DeviceEntry>* entries,
                       std::vector<std::string>* errors) {
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    // A last line without a newline ends at the text's end, and start then passes it and ends the
    // loop. Blank and comment lines are still counted, so numbers match the file.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::vector<std::string> fields = fields_of(text.substr(start, end - start));
    start = end + 1;
    if (fields.empty()) continue;
    const std::string where = file_name + ":" + std::to_string(number);
    if (fields.size() < 2 || fields.size() > 3) {
      errors->push_back(where + ": wants MAC IP [image], not " + std::to_string(fields.size()) +
                        (fields.size() == 1 ? " field" : " fields"));
      continue;
    }
    DeviceEntry entry;
    std::string why;
    if (!read_addresses(fields[0], fields[1], &entry, &why)) {
      errors->push_back(where + ": " + why);
      continue;
    }
    if (fields.size() == 3) entry.image = fields[2];
    entry.origin = where;
    entries->push_back(std::move(entry));
  }
}

void check_device_list(const std::vector<DeviceEntry>& entries, std::vector<std::string>* errors) {
  if (entries.empty()) errors->push_back("No device listed");
  // Too long a list returns before the quadratic duplicate scan; an empty list falls through to a
  // loop that does nothing.
  if (entries.size() > kMostDevices) {
    errors->push_back(std::to_string(entries.size()) + " devices listed, at most " + std::to_string(kMostDevices) +
                      " are served in one run");
    return;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // A repeated MAC is reported before a repeated IP, and each entry reports only its first
      // earlier clash, so a device listed three times gives two errors.
      const char* what = entries[j].mac == entries[i].mac ? "MAC" : entries[j].ip == entries[i].ip ? "IP" : nullptr;
      if (!what) continue;
      const std::string address = entries[j].mac == entries[i].mac ? net::to_string(entries[i].mac)
                                                                     : net::to_string(entries[i].ip);
      errors->push_back(entries[i].origin + ": " + what + " address " + address + " is taken by " +
                        entries[j].origin);
      break;
    }
  }
}

}  // namespace qde::flash
