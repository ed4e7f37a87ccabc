#include "flash/download.h"

#include <chrono>
#include <map>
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
  bool open(SocketId socket, std::uint16_t port) override { return inner_.open(socket, port); }
  void close(SocketId socket) override { inner_.close(socket); }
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
  long receive(SocketId socket, std::uint8_t* buffer, std::size_t capacity, net::Endpoint* from) override {
    return inner_.receive(socket, buffer, capacity, from);
  }
  void send(SocketId socket, const std::uint8_t* data, std::size_t size, const net::Endpoint& to) override {
    inner_.send(socket, data, size, to);
  }

 private:
  static constexpr std::chrono::milliseconds kCheckEvery{100};
  Transport& inner_;
  Clock::time_point next_check_;
};

}  // namespace

int run_download(const DownloadPlan& plan, Report& report) {
  std::vector<RunDevice> devices;
  for (const DeviceEntry& d : plan.devices) devices.push_back(RunDevice{d.mac, d.ip, d.image});
  report.begin(devices);
  // Keyed by the path as given: the same file named twice is read once.
  std::map<std::string, Image> images;
  for (const DeviceEntry& d : plan.devices) {
    if (images.count(d.image)) continue;
    std::string error;
    if (!load_image(d.image, &images[d.image], &error)) {
      report.error(1, error);
      return 1;
    }
  }
  EngineSettings settings;
  settings.local_ip = plan.local_ip;
  settings.time_limit = plan.time_limit;
  settings.verify = plan.verify;
  for (std::size_t i = 0; i < plan.devices.size(); ++i) {
    const DeviceEntry& d = plan.devices[i];
    const Image& image = images[d.image];
    settings.devices.push_back(DeviceTarget{d.mac, d.ip, image.bytes.data(), image.size()});
    report.started(RunStart{i, &image.bytes, plan.local_ip, plan.interface});
  }
  UdpTransport sockets(plan.local_ip, plan.devices.size());
  StopWhenOutputAbandoned transport(sockets);
  int status = serve_devices(settings, transport, report, &stop_requested);
  // A stop ends every transfer and verification where it stands.
  if (status == 0 && interrupted) {
    report.interrupted();
    status = 2;
  }
  report.finished(status);
  return status;
}

}  // namespace qde::flash
