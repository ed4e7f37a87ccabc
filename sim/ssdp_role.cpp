// The ssdp role: answers SSDP M-SEARCH requests multicast to
// 239.255.255.250:1900 with a root-device response whose SERVER, LOCATION,
// USN and version can be chosen, so tests can offer the manager any variant.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/discovery/ssdp_match.h"
#include "platform/local_address.h"
#include "sim/role.h"
#include "sim/udp_responder.h"

namespace qde::sim {
namespace {

// Fixed when the role is created; only LOCATION can still depend on who asks.
struct SsdpSettings {
  std::string server;    // the token before " ver. "
  std::string version;
  std::string location;  // empty: http://<address towards the asker>:80/description.xml
  std::string usn;
  // Empty when not given, which tells response to build the value from server and version.
  std::string raw_server;  // the whole SERVER line value, if given
  bool twice = false;
};

class SsdpRole : public Role {
 public:
  SsdpRole(Device& device, SsdpSettings settings)
      : device_(device),
        settings_(std::move(settings)),
        responder_({"ssdp", discovery::kSsdpPort, discovery::kSsdpGroupAddress, net::kAnyAddress, settings_.twice ? 2 : 1,
                    "M-SEARCH"},
                   [this](const uint8_t* data, size_t size, const net::Endpoint& from) { return answer(data, size, from); }) {}

  bool start(EventLoop& loop, std::string* error) override {
    if (!responder_.start(loop, error)) return false;
    say("ssdp", "answering M-SEARCH on 239.255.255.250:1900");
    return true;
  }

 private:
  std::optional<std::vector<uint8_t>> answer(const uint8_t* data, size_t size, const net::Endpoint& from) const {
    static const char kSearch[] = "M-SEARCH ";
    // Only the first 9 bytes are checked, so any datagram starting with "M-SEARCH " gets the
    // answer, whatever its ST; shorter ones are ignored.
    if (size < sizeof kSearch - 1 || std::memcmp(data, kSearch, sizeof kSearch - 1) != 0) return std::nullopt;
    const std::string text = response(from.ip);
    return std::vector<uint8_t>(text.begin(), text.end());
  }

  std::string response(const net::Ipv4& asker) const {
    std::string location = settings_.location;
    if (location.empty()) {
      net::Ipv4 own = device_.ip;
      // Without an address of its own, the location uses the local address the system would use to
      // reach the asker.
      if (own == net::kAnyAddress) platform::local_address_towards(asker, &own);
      location = "http://" + net::to_string(own) + ":80/description.xml";
    }
    // --ssdp-server-line replaces the joined value; otherwise server QD-ETH-SIM and version 1.0.0
    // give "QD-ETH-SIM ver. 1.0.0".
    const std::string server =
        settings_.raw_server.empty() ? settings_.server + " ver. " + settings_.version : settings_.raw_server;
    // The headers end with the empty line, and there is no body.
    return "HTTP/1.1 200 OK\r\n"
           "CACHE-CONTROL: max-age=1800\r\n"
           "EXT:\r\n"
           "LOCATION: " + location + "\r\n"
           "SERVER: " + server + "\r\n"
           "ST: upnp:rootdevice\r\n"
           "USN: " + settings_.usn + "::upnp:rootdevice\r\n"
           "\r\n";
  }

  Device& device_;
  SsdpSettings settings_;
  UdpResponder responder_;
};

std::unique_ptr<Role> create_ssdp_role(Device& device, const RoleArgs& args, std::string* error) {
  (void)error;
  SsdpSettings s;
  s.server = args.value("ssdp-server", device.name);
  s.version = args.value("ssdp-version", device.firmware_version);
  s.raw_server = args.value("ssdp-server-line");
  s.location = args.value("ssdp-location");
  // Twelve hex digits and a terminator; MAC 00:1a:b6:00:00:01 gives the USN
  // uuid:upnp_QD-ETH-001ab6000001.
  char mac[13];
  std::snprintf(mac, sizeof mac, "%02x%02x%02x%02x%02x%02x", device.mac[0], device.mac[1], device.mac[2],
                device.mac[3], device.mac[4], device.mac[5]);
  s.usn = args.value("ssdp-usn", std::string("uuid:upnp_QD-ETH-") + mac);
  s.twice = args.has("ssdp-twice");
  return std::make_unique<SsdpRole>(device, std::move(s));
}

const RoleRegistration kSsdpRole{{
    "ssdp",
    "answers SSDP M-SEARCH on 239.255.255.250:1900 as a QD-ETH root device",
    {
        {"ssdp-server", "TOKEN", "server token, sent as SERVER: TOKEN ver. VERSION (default: the device name)"},
        {"ssdp-version", "TEXT", "version after ver. (default: --fw-version)"},
        {"ssdp-server-line", "TEXT", "the whole SERVER value instead (e.g. with two blanks before ver.)"},
        {"ssdp-location", "URL", "LOCATION value (default http://ADDR:80/description.xml)"},
        {"ssdp-usn", "TEXT", "USN value before ::upnp:rootdevice (default uuid:upnp_QD-ETH-<mac>)"},
        {"ssdp-twice", "", "send every response twice"},
    },
    create_ssdp_role}};

}  // namespace
}  // namespace qde::sim
