#pragma once
// Where a run meets its device: this host's address, which the device is
// told to load from, and the interface that holds it.
#include <string>

#include "core/net/address.h"

namespace qde::flash {

struct Route {
  net::Ipv4 local_ip{};
  std::string interface;  // empty when no interface of the list holds local_ip
  int prefix_length = 0;  // of the interface's network, when it is known
};

// With an interface name: that interface and its first IPv4 address.
// Without: the address the routing table uses towards the device (or the
// first interface that is up), and the interface holding it. False with one
// line in error when there is none.
bool choose_route(const net::Ipv4& device_ip, const std::string& interface, Route* route, std::string* error);

// A line for standard error when the device's address is not on the
// network of the route's interface; empty when it is, or when that is not known.
std::string off_network_warning(const net::Ipv4& device_ip, const Route& route);

}  // namespace qde::flash
