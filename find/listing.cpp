/*
 * Orders discovered devices and renders them for output. sort_by_address sorts the list in place
 * before either formatter runs. format_table pads escaped fields into columns aligned by terminal
 * width, and format_json writes the same fields as an ordered JSON array.
 */
#include "find/listing.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <nlohmann/json.hpp>

#include "find/terminal_text.h"

namespace qde::find {
namespace {

using discovery::FoundBy;
using discovery::FoundDevice;

// Any value other than kQuery is shown as ssdp.
const char* found_by_name(FoundBy by) { return by == FoundBy::kQuery ? "query" : "ssdp"; }

}  // namespace

void sort_by_address(std::vector<FoundDevice>& devices) {
  auto key = [](const FoundDevice& d) {
    const std::optional<net::Ipv4> ip = net::parse_ipv4(d.row.ip);
    // Tuple order puts parsed addresses (false) before unparsed ones (true). Parsed ones compare
    // by their Ipv4 value, the rest by their text, which is left empty for parsed ones so it never
    // decides.
    return std::make_tuple(!ip, ip.value_or(net::Ipv4{}), ip ? std::string() : d.row.ip);
  };
  // Stable, so devices with equal keys keep the order the search found them in.
  std::stable_sort(devices.begin(), devices.end(),
                   [&key](const FoundDevice& a, const FoundDevice& b) { return key(a) < key(b); });
}

std::string format_table(const std::vector<FoundDevice>& devices) {
  std::vector<std::vector<std::string>> cells{{"NAME", "IP", "MAC", "FIRMWARE", "FOUND"}};
  for (const FoundDevice& d : devices)
    cells.push_back({escape_for_terminal(d.row.name), escape_for_terminal(d.row.ip), escape_for_terminal(d.row.mac),
                     escape_for_terminal(d.row.firmware), found_by_name(d.found_by)});
  std::vector<std::size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells)
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], display_width(line[c]));
  std::string out;
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size(); ++c) {
      out += line[c];
      // Every column but the last is padded to its width plus two spaces, so lines carry no
      // trailing blanks; with width 6, a 2-wide cell gets 6 spaces.
      if (c + 1 < line.size()) out.append(widths[c] - display_width(line[c]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

std::string format_json(const std::vector<FoundDevice>& devices) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  // ordered_json keeps keys in insertion order, so every object lists its fields as written here,
  // with the board fields only when present.
  for (const FoundDevice& d : devices) {
    nlohmann::ordered_json o;
    o["name"] = d.row.name;
    o["ip"] = d.row.ip;
    o["mac"] = d.row.mac;
    o["firmware"] = d.row.firmware;
    o["found"] = found_by_name(d.found_by);
    if (d.board_type) o["board_type"] = *d.board_type;
    if (d.board_id) o["board_id"] = *d.board_id;
    array.push_back(std::move(o));
  }
  // Bytes that are not UTF-8 (the rows never carry any) would become U+FFFD, not an exception.
  return array.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace qde::find
