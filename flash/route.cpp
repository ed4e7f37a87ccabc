/*
 * Picks the local IPv4 address and interface a run uses towards a device, either from an interface
 * named by the user or from the routing table. It also builds the warning shown when the device's
 * address lies outside that interface's network.
 */
#include "flash/route.h"

#include <vector>

#include "platform/interfaces.h"
#include "platform/local_address.h"

namespace qde::flash {

bool choose_route(const net::Ipv4& device_ip, const std::string& interface, Route* route, std::string* error) {
  std::vector<platform::InterfaceAddress> list;
  std::string list_error;
  // The list is fetched before the branch. A named interface needs it, and without a name it still
  // finds which interface holds the chosen address; a failed listing stops only the named case.
  const bool listed = platform::list_interfaces(&list, &list_error);
  if (!interface.empty()) {
    if (!listed) {
      *error = "Cannot choose interface " + interface + ": " + list_error;
      return false;
    }
    bool exists = false;
    for (const auto& entry : list) {
      if (entry.name != interface) continue;
      exists = true;
      // A matching name without IPv4 lets the search go on to a later entry of that name; exists
      // then chooses which message to give.
      if (!entry.has_ipv4) continue;
      *route = Route{entry.address, entry.name, entry.prefix_length};
      return true;
    }
    *error = exists ? "Interface " + interface + " has no IPv4 address"
                    : "No interface named " + interface + " (qdeflash --list-interfaces lists them)";
    return false;
  }
  // The host name resolves to a loopback address on Linux, so ask the
  // routing table instead, and fall back to the first interface that is up.
  if (!platform::local_address_towards(device_ip, &route->local_ip) &&
      !platform::first_interface_address(&route->local_ip)) {
    *error = "Cannot find a local IPv4 address to reach " + net::to_string(device_ip) +
             " (no route, and no interface is up)";
    return false;
  }
  // When no listed interface holds the address, interface and prefix_length are not set here, and
  // off_network_warning treats the network as not known.
  for (const auto& entry : list) {
    if (entry.has_ipv4 && entry.address == route->local_ip) {
      route->interface = entry.name;
      route->prefix_length = entry.prefix_length;
      break;
    }
  }
  return true;
}

std::string off_network_warning(const net::Ipv4& device_ip, const Route& route) {
  if (route.interface.empty() || net::same_network(device_ip, route.local_ip, route.prefix_length)) return {};
  return "Warning: " + net::to_string(device_ip) + " is not on the network of " + route.interface + " (" +
         net::to_string(net::network_of(route.local_ip, route.prefix_length)) + "/" +
         std::to_string(route.prefix_length) + "); the boot loader takes the address all the same";
}

}  // namespace qde::flash
