// The broadcast query phase on real sockets, inside network namespaces of the
// test's own: which interfaces get a socket, what goes on the wire, and which
// replies are recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "core/discovery/search.h"
#include "core/discovery/udp_search_transport.h"
#include "platform/local_addresses.h"
#include "tests/discovery/enter_netns.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::discovery {
namespace {

using testing::EnterNetns;
using testing::NetNs;

std::vector<uint8_t> Reply(size_t len, uint8_t board_type, const char* title = "") {
  std::vector<uint8_t> p(len, 0);
  p[0] = 0xFE;
  p[1] = static_cast<uint8_t>(len);
  p[2] = 0x02;
  if (len > 4) p[3] = board_type;
  const uint8_t mac[] = {0x00, 0x1a, 0xb6, 0x00, 0x00, 0x07};
  if (len > 15) std::memcpy(&p[9], mac, 6);
  for (size_t i = 0; title[i] && 19 + i < len - 1; ++i) p[19 + i] = static_cast<uint8_t>(title[i]);
  p[len - 1] = static_cast<uint8_t>(-std::accumulate(p.begin(), p.end() - 1, 0u));
  return p;
}

sockaddr_in Address(const char* ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// A UDP socket on ip:23 that may use an address the namespace does not own,
// so one device namespace can answer from many sources (needs CAP_NET_ADMIN).
int DeviceSocket(const char* ip) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_IP, IP_TRANSPARENT, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = Address(ip, 23);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Receives one datagram within 10 s; returns its bytes and source.
bool ReceiveQuery(int fd, std::vector<uint8_t>& bytes, sockaddr_in& from) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 10000) != 1) return false;
  uint8_t buf[64];
  socklen_t len = sizeof from;
  ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return false;
  bytes.assign(buf, buf + n);
  return true;
}

void SendFrom(const char* source_ip, const sockaddr_in& to, const std::vector<uint8_t>& bytes,
              size_t size = 0) {
  int fd = DeviceSocket(source_ip);
  ASSERT_GE(fd, 0) << source_ip;
  const size_t n = size ? size : bytes.size();
  EXPECT_EQ(sendto(fd, bytes.data(), n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), ssize_t(n))
      << source_ip << ": " << std::strerror(errno);
  close(fd);
}

TEST(BroadcastQuery, LoopbackOnlyHostOpensNoSocket) {
  QDE_REQUIRE_NETNS();
  NetNs host("lo-only");
  EnterNetns in(host.name());
  ASSERT_TRUE(in.ok());
  UdpSearchTransport transport;
  std::vector<std::string> failures;
  EXPECT_EQ(transport.open(Phase::kQuery, &failures), 0u);
  EXPECT_EQ(failures, std::vector<std::string>{});  // no address was even tried
  SearchEvents events;
  const SearchResult result = search(transport, {}, events);  // nothing to wait for: returns at once
  EXPECT_TRUE(result.no_query_socket);
  EXPECT_TRUE(result.devices.empty());
}

TEST(BroadcastQuery, OneSocketPerUsableAddressAtMostSixteen) {
  QDE_REQUIRE_NETNS();
  NetNs host("many");
  ASSERT_TRUE(host.ip({"link", "add", "d0", "type", "veth", "peer", "name", "d1"}));
  for (int i = 1; i <= 18; ++i) host.ip({"addr", "add", "10.20.0." + std::to_string(i) + "/32", "dev", "d0"});
  ASSERT_TRUE(host.ip({"addr", "add", "127.0.0.2/8", "dev", "lo"}));  // only 127.0.0.1 is left out
  ASSERT_TRUE(host.ip({"link", "set", "d0", "up"}));
  EnterNetns in(host.name());
  ASSERT_TRUE(in.ok());

  // Port 23 already taken on one address: that interface is skipped.
  int busy = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in busy_addr = Address("10.20.0.3", 23);
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&busy_addr), sizeof busy_addr), 0);

  std::vector<net::Ipv4> table, expected;
  ASSERT_TRUE(platform::local_ipv4_addresses(table));
  for (const net::Ipv4& a : table)
    if (a != net::Ipv4{127, 0, 0, 1} && a != net::Ipv4{10, 20, 0, 3} && expected.size() < 16) expected.push_back(a);
  ASSERT_EQ(expected.size(), 16u);

  UdpSearchTransport transport;
  std::vector<std::string> failures;
  EXPECT_EQ(transport.open(Phase::kQuery, &failures), 16u);
  EXPECT_EQ(transport.query_addresses(), expected);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("cannot bind UDP port 23 on 10.20.0.3: Address already in use", 0), 0u) << failures[0];
  transport.close(Phase::kQuery);
  EXPECT_TRUE(transport.query_addresses().empty());
  close(busy);
}

// Counts the search's calls between the slices of its waits.
class CountingEvents : public SearchEvents {
 public:
  bool keep_searching() override {
    ++calls;
    return true;
  }
  int calls = 0;
};

SearchSettings QueryOnly() {
  SearchSettings settings;
  settings.ssdp = false;
  return settings;
}

// Two interfaces, a device behind each. The devices check the query bytes and
// answer with a mix of good, repeated and broken replies.
TEST(BroadcastQuery, QueriesEveryInterfaceAndRecordsValidRepliesOncePerSource) {
  QDE_REQUIRE_NETNS();
  NetNs host("host"), dev_a("dev-a"), dev_b("dev-b");
  ASSERT_TRUE(testing::link_veth(host, "eth0", "10.9.0.1/24", dev_a, "eth0", "10.9.0.2/24"));
  ASSERT_TRUE(testing::link_veth(host, "eth1", "10.8.0.1/24", dev_b, "eth0", "10.8.0.2/24", false));
  ASSERT_TRUE(dev_a.ip({"link", "set", "eth0", "address", "02:00:00:00:0a:02"}));

  std::atomic<int> queries_seen{0}, listening{0};
  auto device = [&](const NetNs& ns, const char* own_ip, const char* host_ip, bool a) {
    EnterNetns in(ns.name());
    ASSERT_TRUE(in.ok());
    int fd = DeviceSocket("0.0.0.0");
    ++listening;
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> query;
    sockaddr_in from{};
    ASSERT_TRUE(ReceiveQuery(fd, query, from)) << own_ip;
    EXPECT_EQ(query, (std::vector<uint8_t>{0xFF, 0x04, 0x02, 0xFB}));
    char text[16];
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_STREQ(text, host_ip);  // left through the interface of its own address
    EXPECT_EQ(ntohs(from.sin_port), 23);
    ++queries_seen;
    const sockaddr_in to = Address(host_ip, 23);
    if (a) {
      SendFrom(own_ip, to, Reply(10, 2));                       // short form: name by board, MAC by ARP
      SendFrom(own_ip, to, Reply(84, 1, "second answer"));      // same source: dropped
      auto bad = Reply(84, 1, "bad sum");
      bad.back()++;
      SendFrom("10.9.0.5", to, bad);                            // dropped
      SendFrom("10.9.0.6", to, Reply(84, 1, "truncated"), 40);  // length byte beyond the datagram
      SendFrom("10.9.0.5", to, Reply(84, 1, "Boiler"));
    } else {
      SendFrom(own_ip, to, Reply(16, 0));
    }
    close(fd);
  };

  EnterNetns in(host.name());
  ASSERT_TRUE(in.ok());
  std::thread a(device, std::cref(dev_a), "10.9.0.2", "10.9.0.1", true);
  std::thread b(device, std::cref(dev_b), "10.8.0.2", "10.8.0.1", false);
  // Both devices listen before the query goes out.
  for (int i = 0; i < 1000 && listening < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(listening, 2);
  UdpSearchTransport transport;
  CountingEvents events;
  const SearchResult result = search(transport, QueryOnly(), events);
  a.join();
  b.join();
  EXPECT_FALSE(result.no_query_socket);
  EXPECT_EQ(queries_seen, 2);
  EXPECT_GT(events.calls, 0);

  std::vector<DeviceRow> rows;
  for (const FoundDevice& d : result.devices) rows.push_back(d.row);
  ASSERT_EQ(rows.size(), 3u);
  // Replies from the two interfaces interleave; within one source order holds.
  std::sort(rows.begin(), rows.end(), [](const DeviceRow& x, const DeviceRow& y) { return x.ip < y.ip; });
  EXPECT_EQ(rows[0].ip, "10.8.0.2");
  EXPECT_EQ(rows[0].mac, "00:1a:b6:00:00:07");
  EXPECT_EQ(rows[0].name, "");
  EXPECT_EQ(rows[1].ip, "10.9.0.2");
  EXPECT_EQ(rows[1].name, "Stellaris RDK-ACIM");
  EXPECT_EQ(rows[1].mac, "02:00:00:00:0a:02");  // from the host's neighbour table
  EXPECT_EQ(rows[1].firmware, "0");
  EXPECT_EQ(rows[2].ip, "10.9.0.5");
  EXPECT_EQ(rows[2].name, "Boiler");
}

TEST(BroadcastQuery, TableFullEndsTheCollection) {
  QDE_REQUIRE_NETNS();
  NetNs host("host"), dev("dev");
  ASSERT_TRUE(testing::link_veth(host, "eth0", "10.9.0.1/16", dev, "eth0", "10.9.0.2/16"));
  EnterNetns in(host.name());
  ASSERT_TRUE(in.ok());
  // The device answers the query with 300 replies from as many addresses.
  std::atomic<bool> listening{false};
  std::thread device([&] {
    EnterNetns in_dev(dev.name());
    ASSERT_TRUE(in_dev.ok());
    int fd = DeviceSocket("0.0.0.0");
    listening = true;
    std::vector<uint8_t> query;
    sockaddr_in from{};
    ASSERT_TRUE(ReceiveQuery(fd, query, from));
    close(fd);
    const sockaddr_in to = Address("10.9.0.1", 23);
    const auto reply = Reply(16, 0);
    for (int i = 0; i < 300; ++i) {
      const std::string ip = "10.9." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200);
      SendFrom(ip.c_str(), to, reply);
    }
  });
  for (int i = 0; i < 1000 && !listening; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  UdpSearchTransport transport;
  SearchEvents events;
  const SearchResult result = search(transport, QueryOnly(), events);
  device.join();
  ASSERT_EQ(result.devices.size(), kMaxQueryReplies);
  EXPECT_EQ(result.devices[0].row.ip, "10.9.1.1");
  EXPECT_EQ(result.devices[255].row.ip, "10.9.2.56");
}

}  // namespace
}  // namespace qde::discovery
