#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "flash/report.h"

namespace qde::flash {
namespace {

using Json = nlohmann::ordered_json;  // keeps "event" first

std::string text(const net::Endpoint& e) { return net::to_string(e.ip) + ":" + std::to_string(e.port); }

// One JSON object per line on standard output, flushed at once, for a
// program reading a pipe; errors also as text on standard error.
class JsonReport : public Report {
 public:
  void usage_error(int status, const std::string& message, bool) override {
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    emit({{"event", "error"}, {"status", status}, {"message", message.empty() ? "Option not accepted" : message}});
  }
  void interfaces(const std::vector<platform::InterfaceAddress>& list) override {
    for (const auto& entry : list) {
      if (!entry.has_ipv4) continue;
      emit({{"event", "interface"},
            {"name", entry.name},
            {"address", net::to_string(entry.address)},
            {"prefix", entry.prefix_length},
            {"broadcast", entry.broadcast == net::kAnyAddress ? Json() : Json(net::to_string(entry.broadcast))},
            {"up", entry.up}});
    }
  }
  void begin() override {}
  void started(const RunStart& run) override {
    size_ = run.image->size();
    crc32_ = ::crc32(::crc32(0L, Z_NULL, 0), run.image->data(), static_cast<uInt>(run.image->size()));
    started_at_ = std::chrono::steady_clock::now();
    emit({{"event", "start"},
          {"mac", net::to_string(run.device_mac)},
          {"ip", net::to_string(run.device_ip)},
          {"image", run.image_path},
          {"size", size_},
          {"server", net::to_string(run.server)},
          {"interface", run.interface}});
  }
  void magic_sent() override {
    if (magic_reported_) return;  // the repeats are not news
    magic_reported_ = true;
    emit({{"event", "magic"}});
  }
  void bootp_answered(const net::Endpoint& requester) override {
    emit({{"event", "bootp"}, {"from", text(requester)}});
  }
  void transfer_started(const net::Endpoint& client, std::uint16_t data_port) override {
    emit({{"event", "transfer"}, {"client", text(client)}, {"port", data_port}});
  }
  void acknowledged(int percent, std::uint64_t bytes) override {
    emit({{"event", "progress"}, {"percent", percent}, {"bytes", bytes}});
  }
  void delivered() override {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_).count();
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32_);
    emit({{"event", "done"}, {"bytes", size_}, {"seconds", std::round(seconds * 1000) / 1000}, {"crc32", crc}});
  }
  void failed(int status, const std::string& message, const std::string& detail) override {
    error(status, detail.empty() ? message : message + ": " + detail);
  }
  void error(int status, const std::string& message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    emit({{"event", "error"}, {"status", status}, {"message", message}});
  }
  void warning(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void interrupted() override { error(2, "Interrupted"); }

 private:
  static void emit(const Json& event) {
    // A path need not be UTF-8: its stray bytes become U+FFFD rather than an exception.
    const std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  std::uint64_t size_ = 0;
  unsigned long crc32_ = 0;
  bool magic_reported_ = false;
  std::chrono::steady_clock::time_point started_at_;
};

}  // namespace

std::unique_ptr<Report> make_json_report() { return std::make_unique<JsonReport>(); }

}  // namespace qde::flash
