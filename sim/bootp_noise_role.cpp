// The bootp-noise role: another host's DHCP client on the same network. It
// broadcasts BOOTP requests for a MAC address that is not the device's to
// port 67, at a steady rate, for as long as the run lasts, so tests can
// check that a flash server neither answers them nor lets them hold up its
// own timing.
#include <cstdio>
#include <memory>

#include "core/flash/bootp.h"
#include "platform/udp_socket.h"
#include "sim/role.h"

namespace qde::sim {
namespace {

using namespace std::chrono_literals;

constexpr long kMostRequests = 10000;  // a bound on the sends, whatever the run's length

class BootpNoise : public Role {
 public:
  BootpNoise(net::Mac mac, long rate) : mac_(mac), interval_(std::chrono::milliseconds(1000 / rate)) {}
  ~BootpNoise() override {
    if (loop_ && timer_) loop_->cancel(timer_);
  }

  bool start(EventLoop& loop, std::string* error) override {
    loop_ = &loop;
    socket_ = platform::UdpSocket::bound(net::kAnyAddress, 0, {true, false}, error);
    if (!socket_.is_open()) return false;
    say("bootp-noise", "broadcasting BOOTP requests for " + net::to_string(mac_) + " every " +
                           std::to_string(interval_.count()) + " ms");
    send();
    return true;
  }

 private:
  void send() {
    timer_ = 0;
    const auto request = flash::build_boot_request(mac_, static_cast<std::uint32_t>(0x5eed0000 + sent_), "");
    socket_.send(request.data(), request.size(), net::Endpoint{net::kBroadcastAddress, flash::kBootpServerPort});
    if (++sent_ < kMostRequests) timer_ = loop_->after(interval_, [this] { send(); });
  }

  const net::Mac mac_;
  const std::chrono::milliseconds interval_;
  EventLoop* loop_ = nullptr;
  platform::UdpSocket socket_;
  EventLoop::TimerId timer_ = 0;
  long sent_ = 0;
};

std::unique_ptr<Role> create(Device& device, const RoleArgs& args, std::string* error) {
  long rate = 10;
  if (!args.integer("noise-rate", 10, 1, 1000, &rate, error)) return nullptr;
  // The device's own MAC with the locally administered bit flipped: close to it, never equal.
  net::Mac mac = device.mac;
  mac[0] ^= 0x02;
  return std::make_unique<BootpNoise>(mac, rate);
}

const RoleRegistration kBootpNoiseRole{{
    "bootp-noise",
    "another host's DHCP client: broadcasts BOOTP requests for a MAC not the device's to port 67",
    {
        {"noise-rate", "N", "requests per second (default 10)"},
    },
    create,
}};

}  // namespace
}  // namespace qde::sim
