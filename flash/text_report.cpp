/*
 * Writes the plain-text report: the version line and "Complete: N" progress on standard output,
 * failures on standard error, and, for several devices, lines prefixed with the MAC plus a closing
 * table. TextReport keeps a RunLedger for that table and the percentage last shown for each
 * device. begin prints the header and the 0% lines, so it must precede the other events. An
 * interrupt is only noted here, since the handler has already written its notice; it later shows
 * as "interrupted" in the table.
 */
#include <algorithm>
#include <cstdio>

#include "flash/command_line.h"
#include "flash/report.h"

namespace qde::flash {
namespace {

std::string fixed(double value, int decimals) {
  char text[32];
  // For example, fixed(1.23456, 3) gives "1.235".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string result_text(const DeviceOutcome& o, bool interrupted) {
  switch (o.result) {
    case DeviceOutcome::Result::Delivered: return "delivered";
    case DeviceOutcome::Result::Verified:
      // The title is quoted only when it is present: version 7 with title boot gives `version 7
      // "boot"`.
      return "version " + std::to_string(o.version) + (o.title.empty() ? "" : " \"" + o.title + "\"");
    case DeviceOutcome::Result::Failed: return "failed (" + std::to_string(o.status) + "): " + o.message;
    case DeviceOutcome::Result::Unfinished: break;
  }
  // A device that never reached an end reads "interrupted" if the run was stopped, and "not
  // served" otherwise.
  return interrupted ? "interrupted" : "not served";
}

// The table that ends a run of several devices: one row per device in list
// order, columns as wide as their widest cell.
void print_summary(const RunLedger& ledger, bool interrupted) {
  // The header row goes through the same width calculation as the data rows.
  std::vector<std::vector<std::string>> rows{{"MAC", "IP", "IMAGE", "BYTES", "SECONDS", "RESULT"}};
  for (std::size_t i = 0; i < ledger.devices().size(); ++i) {
    const RunDevice& d = ledger.devices()[i];
    const DeviceOutcome& o = ledger.outcomes()[i];
    rows.push_back({net::to_string(d.mac), net::to_string(d.ip), d.image_path, std::to_string(o.bytes),
                    o.result == DeviceOutcome::Result::Unfinished ? "-" : fixed(o.seconds, 3),
                    result_text(o, interrupted)});
  }
  // Only the first five columns are padded; RESULT is printed as it is, so a long failure message
  // does not widen the table.
  std::size_t width[5] = {};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < 5; ++c) width[c] = std::max(width[c], row[c].size());
  std::printf("\n");
  for (const auto& row : rows) {
    // Numbers line up on the right, text on the left.
    std::printf("%-*s  %-*s  %-*s  %*s  %*s  %s\n", int(width[0]), row[0].c_str(), int(width[1]), row[1].c_str(),
                int(width[2]), row[2].c_str(), int(width[3]), row[3].c_str(), int(width[4]), row[4].c_str(),
                row[5].c_str());
  }
  std::fflush(stdout);
}

// The lines qdemanager reads: for one device every one of them stays as it
// is. With several devices each line about a device starts with its MAC
// address, and progress is shown when its percentage changes.
class TextReport : public Report {
 public:
  void usage_error(int, const std::string& message, bool banner) override {
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    // The banner is shown when requested; the usage text is printed every time.
    if (banner) print_banner();
    print_usage();
  }
  void interfaces(const std::vector<platform::InterfaceAddress>& list) override {
    for (const auto& entry : list) {
      if (!entry.has_ipv4) continue;
      const std::string address = net::to_string(entry.address) + "/" + std::to_string(entry.prefix_length);
      // A broadcast equal to the any-address prints as "-".
      const std::string broadcast = entry.broadcast == net::kAnyAddress ? "-" : net::to_string(entry.broadcast);
      std::printf("%-15s %-18s %-15s %s\n", entry.name.c_str(), address.c_str(), broadcast.c_str(),
                  entry.up ? "up" : "down");
    }
    std::fflush(stdout);
  }
  void begin(const std::vector<RunDevice>& devices) override {
    ledger_.begin(devices);
    shown_.assign(devices.size(), 0);
    // The version line comes first in every run, before any image is read, because begin precedes
    // loading.
    std::printf("QD-ETH Flash Utility Version: %d\n", kVersionNumber);
    std::fflush(stdout);
    // With one device there is a bare "Complete: 0"; with several, one "MAC Complete: 0" line per
    // device, which matches shown_ starting at 0 so that a later 0 is not repeated.
    if (!ledger_.several()) {
      report_progress(0);
      return;
    }
    for (std::size_t i = 0; i < devices.size(); ++i) std::printf("%s Complete: 0\n", ledger_.mac(i).c_str());
    std::fflush(stdout);
  }
  void started(const RunStart& run) override {
    if (run.device == 0) ledger_.start_clock();
  }
  void acknowledged(std::size_t device, int percent, std::uint64_t bytes) override {
    ledger_.acknowledged(device, bytes);
    // With one device every percentage is passed on, repeats included.
    if (!ledger_.several()) {
      report_progress(percent);
      return;
    }
    if (percent == shown_[device]) return;
    shown_[device] = percent;
    std::printf("%s Complete: %d\n", ledger_.mac(device).c_str(), percent);
    std::fflush(stdout);
  }
  // Nothing is printed here; delivery is only recorded for the table.
  void delivered(std::size_t device) override { ledger_.delivered(device); }
  void verified(std::size_t device, std::int32_t version, const std::string& title) override {
    ledger_.verified(device, version, title);
    std::string line = ledger_.mac(device) + " answered after the update: firmware version " + std::to_string(version);
    if (!title.empty()) line += ", \"" + title + "\"";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  void device_failed(std::size_t device, int status, const std::string& message, const std::string& detail) override {
    // The ledger keeps the joined line, while standard error gets message and detail on separate
    // lines, each prefixed with the device's MAC.
    ledger_.failed(device, status, detail.empty() ? message : message + ": " + detail);
    std::fprintf(stderr, "%s\n", about(device, message).c_str());
    if (!detail.empty()) std::fprintf(stderr, "%s\n", about(device, detail).c_str());
  }
  // The status is not printed; message and then detail go to standard error.
  void failed(int, const std::string& message, const std::string& detail) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  }
  void error(int, const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void warning(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void interrupted() override { interrupted_ = true; }  // the interrupt handler has printed its notice
  void finished(int) override {
    // A single device ends without a table.
    if (ledger_.several()) print_summary(ledger_, interrupted_);
  }

 private:
  // A line about one device of several names it first, once.
  std::string about(std::size_t device, const std::string& line) const {
    if (!ledger_.several()) return line;
    const std::string mac = ledger_.mac(device);
    // rfind with position 0 only tests whether the line already starts with the MAC and a space,
    // so a message that names its device is not prefixed twice.
    return line.rfind(mac + " ", 0) == 0 ? line : mac + " " + line;
  }

  RunLedger ledger_;
  std::vector<int> shown_;  // the percentage last shown for each device
  bool interrupted_ = false;
};

}  // namespace

// Callers get the text report only through this factory.
std::unique_ptr<Report> make_text_report() { return std::make_unique<TextReport>(); }

}  // namespace qde::flash
