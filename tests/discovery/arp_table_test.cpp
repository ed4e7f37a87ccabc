// The kernel's neighbour table as the broadcast query reads it for replies
// that carry no MAC address.
#include <gtest/gtest.h>

#include "platform/arp_table.h"

namespace qde::platform {
namespace {

const char kTable[] =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "10.9.0.2         0x1         0x2         02:aa:bb:cc:dd:0e     *        eth0\n"
    "10.9.0.3         0x1         0x0         00:00:00:00:00:00     *        eth0\n"
    "10.9.0.44        0x1         0x6         0A:0b:0C:0d:0E:0f     *        eth1\n"
    "10.9.0.4         0x1         0x2         garbage               *        eth0\n";

TEST(ArpTable, FindsCompleteEntriesOnly) {
  struct Case {
    net::Ipv4 ip;
    bool found;
    net::Mac mac;
  };
  const Case cases[] = {
      {{10, 9, 0, 2}, true, {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x0e}},
      {{10, 9, 0, 3}, false, {}},   // incomplete: the kernel is still asking
      {{10, 9, 0, 44}, true, {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f}},
      {{10, 9, 0, 4}, false, {}},   // unreadable address
      {{10, 9, 0, 22}, false, {}},  // not a prefix match of 10.9.0.2
      {{10, 9, 0, 1}, false, {}},
  };
  for (const Case& c : cases) {
    net::Mac mac{9, 9, 9, 9, 9, 9};
    EXPECT_EQ(find_in_arp_table(kTable, c.ip, mac), c.found) << int(c.ip[3]);
    if (c.found) EXPECT_EQ(mac, c.mac) << int(c.ip[3]);
    else EXPECT_EQ(mac, (net::Mac{9, 9, 9, 9, 9, 9})) << int(c.ip[3]);
  }
  net::Mac mac{};
  EXPECT_FALSE(find_in_arp_table("", {10, 9, 0, 2}, mac));
}

}  // namespace
}  // namespace qde::platform
