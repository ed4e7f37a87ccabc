/*
 * Builds complete HTTP/1.1 responses for the device page from a request head the caller has
 * already collected. request_head_state tells the caller when enough bytes have arrived.
 * http_response reads only the request line and picks 400, 405, 404 or 200, and device_page
 * renders the Device fields as HTML. Every response passes through response(), which writes
 * Content-Length from the body and Connection: close, so the caller sends it and ends the
 * connection; a HEAD answer keeps that length but leaves out the body. Device text is escaped
 * before it reaches the page.
 */
#include "sim/http_page.h"

#include <cstdio>

#include "core/net/address.h"

namespace qde::sim {
namespace {

// Compared with device.ip in http_response to decide whether the page shows the connection's
// local_ip instead.
const net::Ipv4 kNoAddress{0, 0, 0, 0};

std::string response(int status, const char* reason, const std::string& body, bool with_body,
                     const std::string& extra_headers = "") {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  text += "Content-Type: " + std::string(status == 200 ? "text/html; charset=utf-8" : "text/plain; charset=utf-8") +
          "\r\n";
  // Content-Length comes from the body even when with_body is false, so a HEAD reply states the
  // size a GET would get.
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "Cache-Control: no-store\r\n";
  // Pasted between fixed lines, so each extra header must end in "\r\n" itself.
  text += extra_headers;
  text += "Connection: close\r\n\r\n";
  if (with_body) text += body;
  return text;
}

std::string error_response(int status, const char* reason, bool with_body = true,
                           const std::string& extra_headers = "") {
  // The body repeats the status line, e.g. 404 gives "404 Not Found\n", 14 bytes.
  return response(status, reason, std::to_string(status) + " " + reason + "\n", with_body, extra_headers);
}

// The path of a request target, without query; absolute-form targets
// ("http://host/path") are reduced to their path.
std::string target_path(std::string target) {
  const auto scheme = target.find("://");
  if (scheme != std::string::npos && target[0] != '/') {
    const auto slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  // A fragment ends the path as a query does, so "/index.html#x" matches "/index.html".
  const auto query = target.find_first_of("?#");
  if (query != std::string::npos) target.resize(query);
  return target;
}

void row(std::string& html, const char* label, const std::string& value) {
  html += "<tr><th>";
  html += label;
  html += "</th><td>" + html_escape(value) + "</td></tr>\n";
}

}  // namespace

HeadState request_head_state(const std::string& received) {
  // Whichever blank line comes first ends the head; for "GET / HTTP/1.1\r\n\r\n" crlf is 14 and
  // end is 18, and a head ending exactly at kMaxRequestHead is still complete.
  const auto crlf = received.find("\r\n\r\n");
  const auto lf = received.find("\n\n");
  const auto end = std::min(crlf == std::string::npos ? std::string::npos : crlf + 4,
                            lf == std::string::npos ? std::string::npos : lf + 2);
  if (end != std::string::npos) return end <= kMaxRequestHead ? HeadState::complete : HeadState::too_large;
  // With no blank line yet, a buffer already at the limit can no longer hold a head that fits, so
  // waiting for more is pointless.
  return received.size() >= kMaxRequestHead ? HeadState::too_large : HeadState::incomplete;
}

std::string http_head_too_large_response() { return error_response(431, "Request Header Fields Too Large"); }

std::string http_response(const std::string& head, const Device& device, const net::Ipv4& local_ip) {
  const auto line_end = head.find_first_of("\r\n");
  const std::string line = head.substr(0, line_end);
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  // Only METHOD SP TARGET SP HTTP/... passes; for "GET / HTTP/1.1" sp1 is 3 and sp2 is 5, while an
  // empty target or a third space gives 400.
  if (sp1 == 0 || sp2 == std::string::npos || sp2 == sp1 + 1 || line.find(' ', sp2 + 1) != std::string::npos ||
      line.compare(sp2 + 1, 5, "HTTP/") != 0)
    return error_response(400, "Bad Request");
  const std::string method = line.substr(0, sp1);
  const std::string path = target_path(line.substr(sp1 + 1, sp2 - sp1 - 1));
  const bool head_only = method == "HEAD";
  if (method != "GET" && !head_only) return error_response(405, "Method Not Allowed", true, "Allow: GET, HEAD\r\n");
  // A 404 to HEAD leaves out its body.
  if (path != "/" && path != "/index.html") return error_response(404, "Not Found", !head_only);
  return response(200, "OK", device_page(device, device.ip == kNoAddress ? local_ip : device.ip), !head_only);
}

std::string device_page(const Device& device, const net::Ipv4& shown_ip) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + html_escape(device.name) +
      "</title>\n<style>body{font-family:sans-serif;margin:2em}th{text-align:left;padding-right:2em}"
      "h1{color:#0b3d6b}</style>\n</head><body>\n<h1>" +
      html_escape(device.name) + "</h1>\n<table>\n";
  row(html, "Name", device.name);
  row(html, "IP address", net::to_string(shown_ip));
  row(html, "MAC address", net::to_string(device.mac));
  row(html, "Firmware version", device.firmware_version);
  html += "</table>\n<h2>Last firmware update</h2>\n";
  const FlashRecord& flash = device.last_flash;
  if (!flash.received) {
    html += "<p>No image received since the device started.</p>\n";
  } else {
    char crc[16];
    // Eight lowercase hex digits after "0x", e.g. 0x0000abcd; 16 bytes hold those 10 characters
    // and the terminator.
    std::snprintf(crc, sizeof crc, "0x%08x", static_cast<unsigned>(flash.crc32));
    html += "<table>\n";
    row(html, "Image size", std::to_string(flash.size) + " bytes");
    row(html, "CRC-32", crc);
    if (!flash.file.empty()) row(html, "File requested", flash.file);
    if (!flash.server.empty()) row(html, "Sent by", flash.server);
    html += "</table>\n";
  }
  html += "</body></html>\n";
  return html;
}

std::string html_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Byte by byte, so multi-byte UTF-8 passes through untouched; quotes are escaped too, so the
  // result also fits inside attribute values.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace qde::sim
