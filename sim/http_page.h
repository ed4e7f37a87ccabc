#pragma once
// The simulated device's configuration web page, and the little HTTP/1.1 it
// takes to serve it: find the end of a request head, answer it. No sockets
// here; sim/http_role.cpp carries the bytes.
#include <cstddef>
#include <string>

#include "core/net/address.h"
#include "sim/device.h"

namespace qde::sim {

// Longest request head accepted; a client that sends more gets 431.
inline constexpr std::size_t kMaxRequestHead = 8192;

enum class HeadState { incomplete, complete, too_large };

// Whether the bytes received so far hold a whole request head (up to the
// empty line; a bare "\n\n" from a lax client counts too).
HeadState request_head_state(const std::string& received);

// The whole response (status line, headers, body) to one request head.
// local_ip is the address the request came in on: the page shows it when the
// device was given no address of its own.
std::string http_response(const std::string& head, const Device& device, const net::Ipv4& local_ip);

// The 431 response for a head over kMaxRequestHead.
std::string http_head_too_large_response();

// The page itself.
std::string device_page(const Device& device, const net::Ipv4& shown_ip);

std::string html_escape(const std::string& text);

}  // namespace qde::sim
