// The ssdp role: answers SSDP M-SEARCH requests multicast to
// 239.255.255.250:1900 with a root-device response whose SERVER, LOCATION,
// USN and version can be chosen, so tests can offer the manager any variant.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/discovery/ssdp_match.h"
#include "platform/local_address.h"
#include "sim/role.h"

namespace qde::sim {
namespace {

struct SsdpSettings {
  std::string server;    // the token before " ver. "
  std::string version;
  std::string location;  // empty: http://<address towards the asker>:80/description.xml
  std::string usn;
  std::string raw_server;  // the whole SERVER line value, if given
  bool twice = false;
};

class SsdpRole : public Role {
 public:
  SsdpRole(Device& device, SsdpSettings settings) : device_(device), settings_(std::move(settings)) {}
  ~SsdpRole() override {
    if (fd_ >= 0) close(fd_);
  }

  bool start(EventLoop& loop, std::string* error) override {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(discovery::kSsdpPort);
    ip_mreqn join{};
    inet_pton(AF_INET, discovery::kSsdpGroup, &join.imr_multiaddr);
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(fd_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
      *error = std::string("cannot join the SSDP group 239.255.255.250:1900: ") + std::strerror(errno);
      return false;
    }
    loop.watch_readable(fd_, [this] { OnDatagram(); });
    Say("answering M-SEARCH on 239.255.255.250:1900");
    return true;
  }

 private:
  static void Say(const std::string& line) { say("ssdp", line); }

  std::string Response(const sockaddr_in& asker) const {
    std::string location = settings_.location;
    if (location.empty()) {
      net::Ipv4 own = device_.ip, peer;
      std::memcpy(peer.data(), &asker.sin_addr.s_addr, 4);
      if (own == net::kAnyAddress) platform::local_address_towards(peer, &own);
      location = "http://" + net::to_string(own) + ":80/description.xml";
    }
    const std::string server =
        settings_.raw_server.empty() ? settings_.server + " ver. " + settings_.version : settings_.raw_server;
    return "HTTP/1.1 200 OK\r\n"
           "CACHE-CONTROL: max-age=1800\r\n"
           "EXT:\r\n"
           "LOCATION: " + location + "\r\n"
           "SERVER: " + server + "\r\n"
           "ST: upnp:rootdevice\r\n"
           "USN: " + settings_.usn + "::upnp:rootdevice\r\n"
           "\r\n";
  }

  void OnDatagram() {
    char buffer[2048];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    static const char kSearch[] = "M-SEARCH ";
    if (n < static_cast<ssize_t>(sizeof kSearch - 1) || std::memcmp(buffer, kSearch, sizeof kSearch - 1) != 0)
      return;
    const std::string response = Response(from);
    char asker[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, asker, sizeof asker);
    for (int i = 0; i < (settings_.twice ? 2 : 1); ++i) {
      if (sendto(fd_, response.data(), response.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from) < 0) {
        std::fprintf(stderr, "qdesim: ssdp: response to %s failed: %s\n", asker, std::strerror(errno));
        return;
      }
    }
    Say(std::string("answered M-SEARCH from ") + asker);
  }

  Device& device_;
  SsdpSettings settings_;
  int fd_ = -1;
};

std::unique_ptr<Role> CreateSsdpRole(Device& device, const RoleArgs& args, std::string* error) {
  (void)error;
  SsdpSettings s;
  s.server = args.value("ssdp-server", device.name);
  s.version = args.value("ssdp-version", device.firmware_version);
  s.raw_server = args.value("ssdp-server-line");
  s.location = args.value("ssdp-location");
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
    CreateSsdpRole}};

}  // namespace
}  // namespace qde::sim
