#include "flash/download.h"

#include <chrono>
#include <string>

#include "flash/image.h"
#include "flash/interrupt.h"
#include "flash/udp_transport.h"
#include "platform/output_reader.h"

namespace qde::flash {
namespace {

// qdeflash left behind by the program that started it (the manager, killed)
// would go on broadcasting with nobody to hear of it. Once nothing can read
// its output any more it stops as on Ctrl+C. Looked at before each wait, at
// most every kCheckEvery.
class StopWhenOutputAbandoned : public Transport {
 public:
  explicit StopWhenOutputAbandoned(Transport& inner) : inner_(inner), next_check_(inner.now()) {}

  Clock::time_point now() const override { return inner_.now(); }
  bool open(Channel channel, std::uint16_t port) override { return inner_.open(channel, port); }
  void close(Channel channel) override { inner_.close(channel); }
  std::string error_text() const override { return inner_.error_text(); }
  WaitResult wait(int timeout_ms, Readiness* ready) override {
    const Clock::time_point now = inner_.now();
    if (now >= next_check_) {
      next_check_ = now + kCheckEvery;
      if (platform::standard_output_abandoned()) {
        stop_requested = 1;
        interrupted = 1;
        return WaitResult::Failed;  // the engine goes round and reads the stop flag
      }
    }
    return inner_.wait(timeout_ms, ready);
  }
  long receive(Channel channel, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override {
    return inner_.receive(channel, buffer, capacity, from);
  }
  void send(Channel channel, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override {
    inner_.send(channel, data, size, to);
  }

 private:
  static constexpr std::chrono::milliseconds kCheckEvery{100};
  Transport& inner_;
  Clock::time_point next_check_;
};

}  // namespace

int run_download(const EngineSettings& settings, const std::string& image_path, const std::string& interface,
                 Report& report) {
  report.begin();
  Image image;
  std::string error;
  if (!load_image(image_path, &image, &error)) {
    report.error(1, error);
    return 1;
  }
  report.started(RunStart{settings.device_mac, settings.device_ip, image_path, &image.bytes, settings.local_ip,
                          interface});
  UdpTransport sockets(settings.local_ip);
  StopWhenOutputAbandoned transport(sockets);
  return serve_image(image.bytes.data(), image.size(), settings, transport, report, &stop_requested);
}

}  // namespace qde::flash
