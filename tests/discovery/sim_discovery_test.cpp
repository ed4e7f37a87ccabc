// qdesim's discovery roles against the manager's discovery code, over real
// sockets in network namespaces: every reply form, repeated answers, several
// devices sharing one namespace, and SSDP responses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/discovery/search.h"
#include "core/discovery/ssdp_match.h"
#include "core/discovery/udp_search_transport.h"
#include "tests/discovery/enter_netns.h"
#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::discovery {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::EnterNetns;
using testing::NetNs;

class SimDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    QDE_REQUIRE_NETNS();
    host_ = std::make_unique<NetNs>("host");
    dev_ = std::make_unique<NetNs>("dev");
    ASSERT_TRUE(testing::link_veth(*host_, "eth0", "10.9.0.1/24", *dev_, "eth0", "10.9.0.2/24"));
  }

  // Starts a device at 10.9.0.<n> (added to the device namespace when new).
  void StartDevice(int n, std::vector<std::string> args) { StartDeviceIn(*dev_, "10.9.0.", n, args); }

  // Starts a device at <net><n> in ns (its address added when new).
  void StartDeviceIn(const NetNs& ns, const std::string& net, int n, std::vector<std::string> args) {
    const std::string ip = net + std::to_string(n);
    if (n != 2) {
      ASSERT_TRUE(ns.ip({"addr", "add", ip + "/24", "dev", "eth0"}));
    }
    char mac[18];
    // The MAC's last byte is n in hex, so n = 10 gives 02:00:00:00:00:0a.
    std::snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", n);
    std::vector<std::string> argv{QDESIM_PATH, "--ip", ip, "--mac", mac, "--timeout", "60"};
    argv.insert(argv.end(), args.begin(), args.end());
    devices_.push_back(std::make_unique<Child>(argv, ns.name()));
    // Only an exact "ssdp" or "discovery,ssdp" argument counts; then the wait is for the SSDP line
    // instead of the query role's.
    const bool ssdp = std::find(args.begin(), args.end(), "ssdp") != args.end() ||
                      std::find(args.begin(), args.end(), "discovery,ssdp") != args.end();
    // Up to 10 s for the device to say it is answering, so no search starts before it listens. On
    // failure, the child's stderr is printed.
    ASSERT_TRUE(devices_.back()->wait_for_output(ssdp ? "ssdp: answering" : "discovery: answering", 10s))
        << devices_.back()->err();
  }

  // The manager's own query search, with SSDP off, run from the host namespace over real UDP
  // sockets. The rows come back sorted by address.
  std::vector<DeviceRow> Query() {
    EnterNetns in(host_->name());
    EXPECT_TRUE(in.ok());
    UdpSearchTransport transport;
    SearchSettings settings;
    settings.ssdp = false;
    SearchEvents events;
    std::vector<DeviceRow> rows;
    for (const FoundDevice& d : discovery::search(transport, settings, events).devices) rows.push_back(d.row);
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.ip < b.ip; });
    return rows;
  }

  // One M-SEARCH from the host; every response that arrives within 1 s of the last.
  std::vector<std::string> Search() {
    EnterNetns in(host_->name());
    EXPECT_TRUE(in.ok());
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kSsdpPort);
    inet_pton(AF_INET, kSsdpGroup, &group.sin_addr);
    EXPECT_EQ(sendto(fd, kMSearchRequest.data(), kMSearchRequest.size(), 0,
                     reinterpret_cast<sockaddr*>(&group), sizeof group),
              ssize_t(kMSearchRequest.size()));
    std::vector<std::string> responses;
    pollfd p{fd, POLLIN, 0};
    // Each datagram restarts the 1 s poll; the loop ends on the first quiet second or on a poll
    // error.
    while (poll(&p, 1, 1000) == 1) {
      char buf[kSsdpBufferSize];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      // Empty datagrams and failed reads add nothing.
      if (n > 0) responses.emplace_back(buf, size_t(n));
    }
    close(fd);
    return responses;
  }

  std::unique_ptr<NetNs> host_, dev_;
  std::vector<std::unique_ptr<Child>> devices_;
};

TEST_F(SimDiscovery, EveryReplyFormReadsBackAsItsRow) {
  StartDevice(2, {"--role", "discovery", "--name", "Boiler room", "--query-version", "-7"});
  StartDevice(3, {"--role", "discovery", "--query-form", "16"});
  // The 10-byte form leaves the MAC to the host's neighbour table, which
  // learns it when the device asks for the host's address: give it a
  // namespace and a hardware address of its own.
  NetNs dev2("dev2");
  ASSERT_TRUE(testing::link_veth(*host_, "eth1", "10.8.0.1/24", dev2, "eth0", "10.8.0.2/24", false));
  ASSERT_TRUE(dev2.ip({"link", "set", "eth0", "address", "02:00:00:00:0a:0a"}));
  StartDeviceIn(dev2, "10.8.0.", 2, {"--role", "discovery", "--query-form", "10", "--query-board", "2"});
  StartDevice(5, {"--role", "discovery", "--query-form", "bad-checksum"});
  StartDevice(6, {"--role", "discovery", "--query-twice", "--query-title", "Twice"});
  const auto rows = Query();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].ip, "10.8.0.2");
  // The 10-byte form with board 2 reads back this name, and its MAC comes from the neighbour
  // table, set on the link above.
  EXPECT_EQ(rows[0].name, "Stellaris RDK-ACIM");
  EXPECT_EQ(rows[0].mac, "02:00:00:00:0a:0a");
  EXPECT_EQ(rows[0].firmware, "0");
  EXPECT_EQ(rows[1].ip, "10.9.0.2");
  EXPECT_EQ(rows[1].name, "Boiler room");
  EXPECT_EQ(rows[1].mac, "02:00:00:00:00:02");
  EXPECT_EQ(rows[1].firmware, "-7");
  EXPECT_EQ(rows[2].ip, "10.9.0.3");
  // The 16-byte form gives an empty name and firmware 0.
  EXPECT_EQ(rows[2].name, "");
  EXPECT_EQ(rows[2].mac, "02:00:00:00:00:03");
  EXPECT_EQ(rows[2].firmware, "0");
  EXPECT_EQ(rows[3].ip, "10.9.0.6");  // answered twice, listed once
  EXPECT_EQ(rows[3].name, "Twice");
  // 258 is the firmware the simulator's replies read back as without --query-version, as qdefind's
  // table also expects.
  EXPECT_EQ(rows[3].firmware, "258");
}

TEST_F(SimDiscovery, SsdpResponsesCarryTheChosenFields) {
  StartDevice(2, {"--role", "ssdp", "--name", "QD-ETH", "--fw-version", "1.02"});
  StartDevice(3, {"--role", "ssdp", "--ssdp-version", "104"});
  StartDevice(4, {"--role", "ssdp", "--ssdp-twice", "--ssdp-usn", "uuid:upnp_QD-ETH-0A1B2C3D4E5F",
                  "--ssdp-location", "http://10.9.0.44:8080/"});
  StartDevice(5, {"--role", "ssdp", "--ssdp-server-line", "QD-ETH  ver. 1.02"});
  SsdpMatcher matcher;
  std::vector<DeviceRow> rows;
  const auto responses = Search();
  // Five responses come from four devices, because device 4 answers twice. The matcher drops
  // device 3's version 104 and device 5's two blanks before ver., which leaves 3 rows.
  EXPECT_EQ(responses.size(), 5u);
  for (const auto& r : responses)
    if (auto row = matcher.match(r.data(), r.size())) rows.push_back(*row);
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.ip < b.ip; });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].ip, "10.9.0.2");
  EXPECT_EQ(rows[0].name, "QD-ETH");
  EXPECT_EQ(rows[0].mac, "02:00:00:00:00:02");
  EXPECT_EQ(rows[0].firmware, "1.02");
  // The address comes from LOCATION, not from the sender; the MAC comes from the USN suffix with
  // its case kept.
  EXPECT_EQ(rows[1].ip, "10.9.0.44");
  EXPECT_EQ(rows[1].mac, "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(rows[1].name, "QD-ETH-SIM");
  // Device 4's two rows tie on address, so their order after sorting is unspecified and only the
  // address is checked.
  EXPECT_EQ(rows[2].ip, "10.9.0.44");
}

}  // namespace
}  // namespace qde::discovery
