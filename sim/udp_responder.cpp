/*
 * Answers UDP datagrams for one role: start opens the socket on the setup's port, joins any
 * multicast group and has the event loop call on_datagram, which reads one datagram, asks the
 * answer function for a reply and sends it back to the sender the setup's number of copies. The
 * destructor unwatches the socket only if start got far enough to record the loop.
 */
#include "sim/udp_responder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/udp_send_from.h"
#include "sim/role.h"

namespace qde::sim {

UdpResponder::~UdpResponder() {
  if (loop_ && socket_.is_open()) loop_->unwatch(static_cast<int>(socket_.handle()));
}

bool UdpResponder::start(EventLoop& loop, std::string* error) {
  socket_ = platform::UdpSocket::bound(net::kAnyAddress, setup_.port, platform::UdpOptions{false, true}, error);
  if (!socket_.is_open() || (setup_.group && !socket_.join_group(*setup_.group, error))) return false;
  loop_ = &loop;
  loop.watch_readable(static_cast<int>(socket_.handle()), [this] { on_datagram(); });
  return true;
}

void UdpResponder::on_datagram() {
  std::uint8_t buffer[2048];
  net::Endpoint from;
  const long n = socket_.receive(buffer, sizeof buffer, &from);
  if (n < 0) return;
  const auto reply = answer_(buffer, static_cast<std::size_t>(n), from);
  if (!reply) return;
  const std::string asker = net::to_string(from.ip);
  // A failed send stops the remaining copies and skips the "answered" line, so that line appears
  // only when every copy went out.
  for (int i = 0; i < setup_.copies; ++i) {
    if (platform::send_from(socket_, reply->data(), reply->size(), from, setup_.source) < 0) {
      std::fprintf(stderr, "qdesim: %s: answer to %s failed: %s\n", setup_.role, asker.c_str(), std::strerror(errno));
      return;
    }
  }
  say(setup_.role, "answered " + setup_.asked + " from " + asker);
}

}  // namespace qde::sim
