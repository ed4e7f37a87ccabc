// The http role: the device's configuration web page on TCP port 80, the page
// the manager's Config button opens. One request per connection; the page
// shows what the other roles put into the Device, such as the last image the
// boot loader received.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include "sim/http_page.h"
#include "sim/role.h"
#include "sim/tcp_listen.h"

namespace qde::sim {
namespace {

using namespace std::chrono_literals;

// Enough for a browser's parallel connections. Past it the oldest connection
// makes room, so clients that hold a connection and say nothing cannot lock
// the page away from everyone else.
constexpr std::size_t kMaxConnections = 32;
// A client that neither finishes its request nor closes is dropped.
constexpr auto kIdleLimit = 10s;

class HttpRole : public Role {
 public:
  HttpRole(Device& device, std::uint16_t port) : device_(device), port_(port) {}
  ~HttpRole() override {
    for (auto& entry : connections_) close(entry.first);
    if (listen_fd_ >= 0) close(listen_fd_);
  }

  bool start(EventLoop& loop, std::string* error) override {
    loop_ = &loop;
    listen_fd_ = tcp_listen(port_, error);
    if (listen_fd_ < 0) return false;
    loop.watch_readable(listen_fd_, [this] { on_accept(); });
    say("http", "configuration page on TCP port " + std::to_string(local_port(listen_fd_)));
    return true;
  }

 private:
  struct Connection {
    std::string in;
    std::string out;
    std::size_t sent = 0;
    bool draining = false;  // response sent; reading what is left until the client closes
    net::Ipv4 local{};
    EventLoop::TimerId timer = 0;
    std::uint64_t serial = 0;  // accept order
  };

  void on_accept() {
    for (;;) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;  // EAGAIN: all taken; anything else: the client is gone already
      if (connections_.size() >= kMaxConnections) drop(oldest());
      Connection& c = connections_[fd];
      c.serial = next_serial_++;
      c.local = local_address(fd);
      c.timer = loop_->after(kIdleLimit, [this, fd] {
        connections_[fd].timer = 0;
        drop(fd);
      });
      loop_->watch_readable(fd, [this, fd] { on_readable(fd); });
    }
  }

  void on_readable(int fd) {
    Connection& c = connections_[fd];
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      drop(fd);
      return;
    }
    if (c.draining) return;
    c.in.append(buffer, static_cast<std::size_t>(n));
    switch (request_head_state(c.in)) {
      case HeadState::incomplete:
        return;
      case HeadState::too_large:
        c.out = http_head_too_large_response();
        break;
      case HeadState::complete:
        c.out = http_response(c.in, device_, c.local);
        break;
    }
    c.in.clear();
    loop_->watch(fd, POLLOUT, [this, fd](short) { on_writable(fd); });
    on_writable(fd);
  }

  void on_writable(int fd) {
    Connection& c = connections_[fd];
    while (c.sent < c.out.size()) {
      const ssize_t n = send(fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
      if (n <= 0) {
        drop(fd);
        return;
      }
      c.sent += static_cast<std::size_t>(n);
    }
    // Closing with unread input would reset the connection and could cost the
    // client its response: half-close and wait for the client's end instead.
    shutdown(fd, SHUT_WR);
    c.draining = true;
    loop_->watch_readable(fd, [this, fd] { on_readable(fd); });
  }

  int oldest() const {
    auto it = std::min_element(connections_.begin(), connections_.end(),
                               [](const auto& a, const auto& b) { return a.second.serial < b.second.serial; });
    return it->first;
  }

  void drop(int fd) {
    auto it = connections_.find(fd);
    if (it == connections_.end()) return;
    if (it->second.timer) loop_->cancel(it->second.timer);
    loop_->unwatch(fd);
    close(fd);
    connections_.erase(it);
  }

  Device& device_;
  std::uint16_t port_;
  EventLoop* loop_ = nullptr;
  int listen_fd_ = -1;
  std::map<int, Connection> connections_;
  std::uint64_t next_serial_ = 0;
};

std::unique_ptr<Role> create(Device& device, const RoleArgs& args, std::string* error) {
  long port = 80;
  if (!args.integer("http-port", 80, 0, 65535, &port, error)) return nullptr;
  return std::make_unique<HttpRole>(device, static_cast<std::uint16_t>(port));
}

const RoleRegistration kHttpRole{{
    "http",
    "the configuration web page: name, addresses, firmware version and the last image received",
    {
        {"http-port", "PORT", "TCP port of the page (default 80; 0: any free port, printed at start)"},
    },
    create,
}};

}  // namespace
}  // namespace qde::sim
