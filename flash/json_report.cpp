/*
 * Each run event becomes a one-line JSON object on standard output, flushed at once, while
 * failures also go to standard error as plain text. JsonReport keeps a RunLedger for times, bytes
 * and results, plus its own per-device record of image size, CRC-32 and what progress has been
 * shown. begin must come before started, because begin sizes both the ledger and those records.
 * With more than one device, events about a device gain a "mac" field, and finished emits a
 * summary of every device.
 */
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "flash/report.h"

namespace qde::flash {
namespace {

using Json = nlohmann::ordered_json;  // keeps "event" first

std::string text(const net::Endpoint& e) { return net::to_string(e.ip) + ":" + std::to_string(e.port); }

// Rounds to whole milliseconds while keeping seconds as the unit: 1.23456 s gives 1234.56, rounded
// to 1235, so 1.235.
double milliseconds_rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

const char* result_name(DeviceOutcome::Result result) {
  switch (result) {
    case DeviceOutcome::Result::Delivered: return "delivered";
    case DeviceOutcome::Result::Verified: return "verified";
    case DeviceOutcome::Result::Failed: return "failed";
    case DeviceOutcome::Result::Unfinished: break;
  }
  // Unfinished falls through to here, as would any value outside the listed cases.
  return "unfinished";
}

// One JSON object per line on standard output, flushed at once, for a
// program reading a pipe; errors also as text on standard error. With several
// devices every event about a device carries its "mac", progress is reported
// when its percentage changes, and a "summary" event ends the run.
class JsonReport : public Report {
 public:
  void usage_error(int status, const std::string& message, bool) override {
    // An empty message still gives an error event with a fixed text, but writes nothing to
    // standard error, because the parser has already reported the problem there.
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    emit({{"event", "error"}, {"status", status}, {"message", message.empty() ? "Option not accepted" : message}});
  }
  void interfaces(const std::vector<platform::InterfaceAddress>& list) override {
    for (const auto& entry : list) {
      // Interfaces without IPv4 are skipped; a broadcast equal to the any-address is written as
      // JSON null.
      if (!entry.has_ipv4) continue;
      emit({{"event", "interface"},
            {"name", entry.name},
            {"address", net::to_string(entry.address)},
            {"prefix", entry.prefix_length},
            {"broadcast", entry.broadcast == net::kAnyAddress ? Json() : Json(net::to_string(entry.broadcast))},
            {"up", entry.up}});
    }
  }
  void begin(const std::vector<RunDevice>& devices) override {
    ledger_.begin(devices);
    devices_.assign(devices.size(), {});
  }
  void started(const RunStart& run) override {
    // The first device's start resets the ledger clock, so every device's seconds count from that
    // moment.
    if (run.device == 0) ledger_.start_clock();
    const RunDevice& d = ledger_.devices()[run.device];
    Device& device = devices_[run.device];
    device.size = run.image->size();
    // The CRC-32 of the whole image is computed with zlib, seeded with crc32(0, Z_NULL, 0), and
    // kept for the done event.
    device.crc32 = ::crc32(::crc32(0L, Z_NULL, 0), run.image->data(), static_cast<uInt>(run.image->size()));
    emit({{"event", "start"},
          {"mac", net::to_string(d.mac)},
          {"ip", net::to_string(d.ip)},
          {"image", d.image_path},
          {"size", device.size},
          {"server", net::to_string(run.server)},
          {"interface", run.interface}});
  }
  void magic_sent(std::size_t device) override {
    if (devices_[device].magic_reported) return;  // the repeats are not news
    devices_[device].magic_reported = true;
    emit_about(device, {{"event", "magic"}});
  }
  void bootp_answered(std::size_t device, const net::Endpoint& requester) override {
    emit_about(device, {{"event", "bootp"}, {"from", text(requester)}});
  }
  void transfer_started(std::size_t device, const net::Endpoint& client, std::uint16_t data_port) override {
    emit_about(device, {{"event", "transfer"}, {"client", text(client)}, {"port", data_port}});
  }
  void acknowledged(std::size_t device, int percent, std::uint64_t bytes) override {
    ledger_.acknowledged(device, bytes);
    // With one device every acknowledgement is emitted; with several, only a change of percentage
    // is. Because shown_percent starts at 0, a first 0% is not emitted then.
    if (ledger_.several()) {
      if (percent == devices_[device].shown_percent) return;
      devices_[device].shown_percent = percent;
    }
    emit_about(device, {{"event", "progress"}, {"percent", percent}, {"bytes", bytes}});
  }
  void delivered(std::size_t device) override {
    ledger_.delivered(device);
    char crc[9];
    // Eight lowercase hex digits with leading zeros, so 0x1a2b gives "00001a2b"; the ninth byte
    // holds the terminator.
    std::snprintf(crc, sizeof crc, "%08lx", devices_[device].crc32);
    emit_about(device, {{"event", "done"},
                        {"bytes", devices_[device].size},
                        {"seconds", milliseconds_rounded(ledger_.outcomes()[device].seconds)},
                        {"crc32", crc}});
  }
  void verified(std::size_t device, std::int32_t version, const std::string& title) override {
    ledger_.verified(device, version, title);
    emit_about(device, {{"event", "verified"}, {"version", version}, {"title", title}});
  }
  void device_failed(std::size_t device, int status, const std::string& message, const std::string& detail) override {
    // Message and detail are joined as "message: detail", so the ledger, standard error and the
    // event all carry the same single line.
    const std::string line = detail.empty() ? message : message + ": " + detail;
    ledger_.failed(device, status, line);
    std::fprintf(stderr, "%s\n", line.c_str());
    emit_about(device, {{"event", "error"}, {"status", status}, {"message", line}});
  }
  void failed(int status, const std::string& message, const std::string& detail) override {
    // Failures outside a device go through error, so they reach both standard error and standard
    // output.
    error(status, detail.empty() ? message : message + ": " + detail);
  }
  void error(int status, const std::string& message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    emit({{"event", "error"}, {"status", status}, {"message", message}});
  }
  // A warning goes only to standard error; no JSON event is made for it.
  void warning(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void interrupted() override { error(2, "Interrupted"); }
  void finished(int status) override {
    // One device ends without a summary event.
    if (!ledger_.several()) return;
    Json devices = Json::array();
    for (std::size_t i = 0; i < ledger_.devices().size(); ++i) {
      const RunDevice& d = ledger_.devices()[i];
      const DeviceOutcome& o = ledger_.outcomes()[i];
      Json row{{"mac", net::to_string(d.mac)},
               {"ip", net::to_string(d.ip)},
               {"image", d.image_path},
               {"bytes", o.bytes},
               {"seconds", milliseconds_rounded(o.seconds)},
               {"result", result_name(o.result)}};
      // Only verified rows carry version and title, and only failed rows carry status and message;
      // delivered and unfinished rows have neither.
      if (o.result == DeviceOutcome::Result::Verified) {
        row["version"] = o.version;
        row["title"] = o.title;
      } else if (o.result == DeviceOutcome::Result::Failed) {
        row["status"] = o.status;
        row["message"] = o.message;
      }
      devices.push_back(std::move(row));
    }
    emit({{"event", "summary"}, {"status", status}, {"devices", std::move(devices)}});
  }

 private:
  // Per-device state that the ledger does not keep, indexed by the same device numbers.
  struct Device {
    std::uint64_t size = 0;
    unsigned long crc32 = 0;
    bool magic_reported = false;
    int shown_percent = 0;
  };

  // An event about one device of several names it, right after the event's name.
  void emit_about(std::size_t device, Json event) const {
    if (!ledger_.several()) {
      emit(event);
      return;
    }
    // The object is rebuilt so that "mac" follows "event": ordered_json keeps insertion order, so
    // adding mac to the original object would put it last.
    Json named{{"event", event["event"]}, {"mac", ledger_.mac(device)}};
    for (auto& [key, value] : event.items())
      if (key != "event") named[key] = value;
    emit(named);
  }

  static void emit(const Json& event) {
    // A path need not be UTF-8: its stray bytes become U+FFFD rather than an exception.
    const std::string line = event.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  RunLedger ledger_;
  std::vector<Device> devices_;
};

}  // namespace

// Callers get the report only through this factory, as a Report.
std::unique_ptr<Report> make_json_report() { return std::make_unique<JsonReport>(); }

}  // namespace qde::flash
