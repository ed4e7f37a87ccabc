// SSDP response matching: which responses become device rows, and the texts
// of those rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/discovery/ssdp_match.h"

namespace qde::discovery {
namespace {

// A response the matcher lists as it stands; each case replaces one line. Text adds
// "::upnp:rootdevice" after usn.
struct Response {
  std::string server = "SERVER: QD-ETH ver. 1.02";
  std::string location = "LOCATION: http://10.9.0.2:80/description.xml";
  std::string usn = "USN: uuid:upnp_QD-ETH-0a1b2c3d4e5f";
  std::string Text() const {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\n" + location + "\r\n" + server +
           "\r\nST: upnp:rootdevice\r\n" + usn + "::upnp:rootdevice\r\n\r\n";
  }
};

TEST(SsdpMatch, RequestIsThe97ByteSearch) {
  EXPECT_EQ(kMSearchRequest.size(), 97u);
  EXPECT_EQ(kMSearchRequest.substr(0, 21), "M-SEARCH * HTTP/1.1\r\n");
  // The request ends in a blank line, as an HTTP-style request must.
  EXPECT_EQ(kMSearchRequest.substr(kMSearchRequest.size() - 4), "\r\n\r\n");
}

TEST(SsdpMatch, AcceptanceTable) {
  struct Case {
    const char* what;
    const char* server;    // nullptr: keep the default
    const char* location;
    const char* usn;
    bool listed;
    const char* name = "";
    const char* ip = "";
    const char* mac = "";
    const char* firmware = "";
  };
  // Header names are case sensitive. A version is accepted when its leading integer is at most
  // 103, so 1.2.1 counts as 1 and .5 as 0, and the firmware keeps the whole version text. Exactly
  // one separator may stand between the name and ver. LOCATION needs a port, and the address text
  // runs up to its colon. A USN suffix must be exactly 12 characters, printed in colon-joined
  // pairs with its case kept.
  const Case cases[] = {
      {"typical", nullptr, nullptr, nullptr, true, "QD-ETH", "10.9.0.2", "0a:1b:2c:3d:4e:5f", "1.02"},
      {"version 103", "SERVER: QD-ETH ver. 103", nullptr, nullptr, true, "QD-ETH", "10.9.0.2",
       "0a:1b:2c:3d:4e:5f", "103"},
      {"version 104", "SERVER: QD-ETH ver. 104", nullptr, nullptr, false},
      {"version 1000", "SERVER: QD-ETH ver. 1000", nullptr, nullptr, false},
      {"version of 25 digits", "SERVER: QD-ETH ver. 9999999999999999999999999", nullptr, nullptr, false},
      {"version 1.2.1: its integer value is 1", "SERVER: QD-ETH ver. 1.2.1", nullptr, nullptr, true, "QD-ETH",
       "10.9.0.2", "0a:1b:2c:3d:4e:5f", "1.2.1"},
      {"version 1.03", "SERVER: QD-ETH ver. 1.03", nullptr, nullptr, true, "QD-ETH", "10.9.0.2",
       "0a:1b:2c:3d:4e:5f", "1.03"},
      {"version starting with a dot", "SERVER: QD-ETH ver. .5", nullptr, nullptr, true, "QD-ETH", "10.9.0.2",
       "0a:1b:2c:3d:4e:5f", ".5"},
      {"two blanks before ver.", "SERVER: QD-ETH  ver. 1.02", nullptr, nullptr, false},
      // The bracket [ \t] holds a blank, a backslash and the letter t, not a tab.
      {"tab before ver", "SERVER: QD-ETH\tver. 1.02", nullptr, nullptr, false},
      {"tab after ver.", "SERVER: QD-ETH ver.\t1.02", nullptr, nullptr, false},
      {"letter t before ver", "SERVER: QD-ETHtver. 7", nullptr, nullptr, true, "QD-ETH", "10.9.0.2",
       "0a:1b:2c:3d:4e:5f", "7"},
      {"backslash after ver.", "SERVER: QD-ETH ver.\\42", nullptr, nullptr, true, "QD-ETH", "10.9.0.2",
       "0a:1b:2c:3d:4e:5f", "42"},
      // "." after ver takes one character, so a two-byte letter there matches.
      {"non-ASCII letter after ver", "SERVER: QD-ETH ver\xc3\xa9 5", nullptr, nullptr, true, "QD-ETH",
       "10.9.0.2", "0a:1b:2c:3d:4e:5f", "5"},
      {"server token lower case", "SERVER: qd-eth ver. 1", nullptr, nullptr, false},
      {"header spelled Server", "Server: QD-ETH ver. 1", nullptr, nullptr, false},
      {"server token only", "SERVER: QD-ETH", nullptr, nullptr, false},
      {"name stops at the blank", "SERVER: LINUX-3 ver. 2 UPNP/1.0", nullptr, nullptr, true, "LINUX-3",
       "10.9.0.2", "0a:1b:2c:3d:4e:5f", "2"},
      {"location without a port", nullptr, "LOCATION: http://10.9.0.2/description.xml", nullptr, false},
      {"header spelled Location", nullptr, "Location: http://10.9.0.2:80/description.xml", nullptr, false},
      {"location host name in capitals", nullptr, "LOCATION: http://DEVICE:80/", nullptr, false},
      {"location host name", nullptr, "LOCATION: http://qd-eth.lan:80/", nullptr, false},  // '-' not allowed
      {"location with path before a colon", nullptr, "LOCATION: http://10.9.0.2/a b:80", nullptr, true,
       "QD-ETH", "10.9.0.2/a b", "0a:1b:2c:3d:4e:5f", "1.02"},
      {"USN suffix of 11", nullptr, nullptr, "USN: uuid:upnp_QD-ETH-0a1b2c3d4e5", false},
      {"USN suffix of 13", nullptr, nullptr, "USN: uuid:upnp_QD-ETH-0a1b2c3d4e5f6", false},
      {"USN upper case keeps its case", nullptr, nullptr, "USN: uuid:upnp_QD-ETH-0A1B2c3d4E5F", true, "QD-ETH",
       "10.9.0.2", "0A:1B:2c:3d:4E:5F", "1.02"},
      {"USN of another vendor", nullptr, nullptr, "USN: uuid:upnp_XX-ETH-0a1b2c3d4e5f", false},
      {"USN spelled Usn", nullptr, nullptr, "Usn: uuid:upnp_QD-ETH-0a1b2c3d4e5f", false},
  };
  SsdpMatcher matcher;
  // The matcher must report itself ready before any match is tried.
  ASSERT_TRUE(matcher.ok());
  for (const Case& c : cases) {
    Response r;
    if (c.server) r.server = c.server;
    if (c.location) r.location = c.location;
    if (c.usn) r.usn = c.usn;
    const std::string text = r.Text();
    auto row = matcher.match(text.data(), text.size());
    // The first case that is listed wrongly stops the loop, printing its name and text.
    ASSERT_EQ(row.has_value(), c.listed) << c.what << "\n" << text;
    if (!row) continue;
    EXPECT_EQ(row->name, c.name) << c.what;
    EXPECT_EQ(row->ip, c.ip) << c.what;
    EXPECT_EQ(row->mac, c.mac) << c.what;
    EXPECT_EQ(row->firmware, c.firmware) << c.what;
  }
}

TEST(SsdpMatch, MatchesAcrossTheWholeDatagram) {
  SsdpMatcher matcher;
  // Headers in any order, in one line, after a NUL byte: the patterns search the
  // whole text, and "." crosses line ends.
  std::string text("NOTIFY junk\0", 12);
  text += "USN: uuid:upnp_QD-ETH-001122334455 SERVER: QD-ETH ver\n 1.5 LOCATION: http://1.2.3.4:1/";
  auto row = matcher.match(text.data(), text.size());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->firmware, "1.5");
  EXPECT_EQ(row->ip, "1.2.3.4");
  // The suffix 001122334455 is printed in pairs joined by colons.
  EXPECT_EQ(row->mac, "00:11:22:33:44:55");
}

TEST(SsdpMatch, DatagramThatFillsTheWholeBuffer) {
  // No NUL after the last byte: nothing past the datagram may be read (the
  // sanitized build checks it).
  SsdpMatcher matcher;
  std::string text = Response().Text();
  // Padded with blanks to exactly kSsdpBufferSize, like a datagram that fills the receive buffer.
  text.resize(kSsdpBufferSize, ' ');
  // The vector holds only the datagram's bytes, with no terminating NUL after them.
  const std::vector<char> buffer(text.begin(), text.end());
  auto row = matcher.match(buffer.data(), buffer.size());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, "QD-ETH");
}

TEST(SsdpMatch, TextThatIsNotUtf8MatchesNothing) {
  SsdpMatcher matcher;
  // 0xFF never occurs in UTF-8, so the whole text is rejected even though a valid response comes
  // before it.
  std::string text = Response().Text() + "\xff";
  EXPECT_FALSE(matcher.match(text.data(), text.size()));
  // Empty input gives no row either.
  EXPECT_FALSE(matcher.match("", 0));
}

TEST(SsdpMatch, leading_version_number) {
  EXPECT_EQ(leading_version_number("103"), 103);
  // Only the leading integer counts, and no digits at all give 0.
  EXPECT_EQ(leading_version_number("1.03"), 1);
  EXPECT_EQ(leading_version_number(""), 0);
  // One more than 2^64: a number past the 64-bit range must still compare above the highest
  // version, so it cannot wrap round to a small, accepted one.
  EXPECT_GT(leading_version_number("18446744073709551617"), kHighestSsdpVersion);
}

}  // namespace
}  // namespace qde::discovery
