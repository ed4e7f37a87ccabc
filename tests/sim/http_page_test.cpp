// The configuration page and its HTTP answers, without sockets.
#include <gtest/gtest.h>

#include <string>

#include "sim/http_page.h"

namespace qde::sim {
namespace {

// The name holds <, >, & and double quotes so the page's escaping is exercised; ip is left as its
// default, so the page shows the address the request came in on.
Device TestDevice() {
  Device d;
  d.name = "Lab <rack 2> & \"B\"";
  d.mac = {0x00, 0x1a, 0xb6, 0x00, 0x00, 0x07};
  d.firmware_version = "1.2.1";
  return d;
}

// The local address a request is taken to have arrived on, passed to http_response and
// device_page.
const net::Ipv4 kLocal{10, 9, 0, 2};

// The status line is the text before the first CRLF, or the whole response when there is none.
std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }
// The body is everything after the first empty line; a response without one has no body.
std::string Body(const std::string& response) {
  const auto end = response.find("\r\n\r\n");
  return end == std::string::npos ? "" : response.substr(end + 4);
}
// Searching for CRLF, name, colon and space matches only at the start of a header line, never
// inside the status line; the value starts 4 characters past the name's length, 2 for the CRLF and
// 2 for ": ". A header that is absent reads as an empty string.
std::string Header(const std::string& response, const std::string& name) {
  const auto at = response.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const auto start = at + name.size() + 4;
  return response.substr(start, response.find("\r\n", start) - start);
}

TEST(HttpHead, EndsAtTheEmptyLineWithinTheLimit) {
  // A head of exactly kMaxRequestHead bytes: a head whose empty line ends exactly at the limit is
  // complete, one byte more is too large, and one byte short of the limit with no end yet is still
  // incomplete.
  const std::string big(kMaxRequestHead, 'a');
  struct Case {
    std::string received;
    HeadState state;
  } cases[] = {
      {"", HeadState::incomplete},
      {"GET / HTTP/1.1\r\nHost: x\r\n", HeadState::incomplete},
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadState::complete},
      {"GET / HTTP/1.0\n\n", HeadState::complete},  // bare line feeds from a hand-typed request
      {"GET / HTTP/1.1\r\n\r\nextra", HeadState::complete},
      {big.substr(0, kMaxRequestHead - 1), HeadState::incomplete},
      {big, HeadState::too_large},  // no end in sight at the limit
      {big.substr(0, kMaxRequestHead - 4) + "\r\n\r\n", HeadState::complete},  // ends exactly at the limit
      {big.substr(0, kMaxRequestHead - 3) + "\r\n\r\n", HeadState::too_large},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_head_state(c.received), c.state) << c.received.substr(0, 40) << " (" << c.received.size() << ")";
}

// Every answer, error or not, carries a Content-Length equal to its body's size and Connection:
// close; only the page requests get the device page, and a query string does not change the
// target.
TEST(HttpResponse, StatusForEachRequest) {
  struct Case {
    const char* head;
    const char* status;
    bool page;  // the body is the device page
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: 10.9.0.2\r\n\r\n", "HTTP/1.1 200 OK", true},
      {"GET /index.html HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", true},
      {"GET /?reload=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", true},
      {"GET http://10.9.0.2/ HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", true},  // proxy-style absolute target
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false},
      {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", false},
      {"GET /\r\n\r\n", "HTTP/1.1 400 Bad Request", false},  // HTTP/0.9 style
      {"GET  / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
      {"GET / HTTP/1.1 x\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
      {" / HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
      {"\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
      {"GET / FTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request", false},
  };
  const Device device = TestDevice();
  for (const auto& c : cases) {
    const std::string r = http_response(c.head, device, kLocal);
    EXPECT_EQ(StatusLine(r), c.status) << c.head;
    EXPECT_EQ(Header(r, "Content-Length"), std::to_string(Body(r).size())) << c.head;
    EXPECT_EQ(Header(r, "Connection"), "close") << c.head;
    EXPECT_EQ(Body(r) == device_page(device, kLocal), c.page) << c.head;
  }
  // The 405 answer names the methods that are accepted.
  EXPECT_EQ(Header(http_response("POST / HTTP/1.1\r\n\r\n", device, kLocal), "Allow"), "GET, HEAD");
}

TEST(HttpResponse, HeadGivesThePageLengthWithoutTheBody) {
  const Device device = TestDevice();
  const std::string r = http_response("HEAD / HTTP/1.1\r\n\r\n", device, kLocal);
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(r), "");
  // HEAD gets the page's Content-Length while its body stays empty.
  EXPECT_EQ(Header(r, "Content-Length"), std::to_string(device_page(device, kLocal).size()));
}

TEST(HttpResponse, TooLargeHead) {
  const std::string r = http_head_too_large_response();
  EXPECT_EQ(StatusLine(r), "HTTP/1.1 431 Request Header Fields Too Large");
  // The 431 answer also gives a Content-Length that matches its own body.
  EXPECT_EQ(Header(r, "Content-Length"), std::to_string(Body(r).size()));
}

TEST(DevicePage, ShowsTheDeviceWithItsNameEscaped) {
  const std::string page = device_page(TestDevice(), kLocal);
  EXPECT_NE(page.find("<title>Lab &lt;rack 2&gt; &amp; &quot;B&quot;</title>"), std::string::npos);
  // No raw "<rack" may appear anywhere, so the name is escaped in the body as well as in the
  // title.
  EXPECT_EQ(page.find("<rack"), std::string::npos);
  EXPECT_NE(page.find("<td>10.9.0.2</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>00:1a:b6:00:00:07</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>1.2.1</td>"), std::string::npos);
  // A default Device has received no image, and the page says so.
  EXPECT_NE(page.find("No image received"), std::string::npos);
}

TEST(DevicePage, ShowsItsOwnAddressOverTheOneAskedOn) {
  Device device = TestDevice();
  EXPECT_NE(Body(http_response("GET / HTTP/1.1\r\n\r\n", device, kLocal)).find("<td>10.9.0.2</td>"),
            std::string::npos);
  // Once the device has its own address, the local address disappears from the page entirely.
  device.ip = {192, 168, 0, 20};
  const std::string body = Body(http_response("GET / HTTP/1.1\r\n\r\n", device, kLocal));
  EXPECT_NE(body.find("<td>192.168.0.20</td>"), std::string::npos);
  EXPECT_EQ(body.find("10.9.0.2"), std::string::npos);
}

TEST(DevicePage, ShowsTheLastImageReceived) {
  Device device = TestDevice();
  device.last_flash.received = true;
  device.last_flash.size = 1048576;
  device.last_flash.crc32 = 0x0000abcd;
  device.last_flash.file = "firmware.bin";
  device.last_flash.server = "10.9.0.1:32771";
  const std::string page = device_page(device, kLocal);
  EXPECT_EQ(page.find("No image received"), std::string::npos);
  EXPECT_NE(page.find("<td>1048576 bytes</td>"), std::string::npos);
  // The CRC is shown as 0x followed by 8 hexadecimal digits, so 0xabcd appears as 0x0000abcd.
  EXPECT_NE(page.find("<td>0x0000abcd</td>"), std::string::npos);  // leading zeros kept
  EXPECT_NE(page.find("<td>firmware.bin</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>10.9.0.1:32771</td>"), std::string::npos);
}

}  // namespace
}  // namespace qde::sim
