#include <cstdio>

#include "flash/command_line.h"
#include "flash/report.h"

namespace qde::flash {
namespace {

// The lines qdemanager reads: every one of them stays as it is.
class TextReport : public Report {
 public:
  void usage_error(int, const std::string& message, bool banner) override {
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    if (banner) print_banner();
    print_usage();
  }
  void interfaces(const std::vector<platform::InterfaceAddress>& list) override {
    for (const auto& entry : list) {
      if (!entry.has_ipv4) continue;
      const std::string address = net::to_string(entry.address) + "/" + std::to_string(entry.prefix_length);
      const std::string broadcast = entry.broadcast == net::kAnyAddress ? "-" : net::to_string(entry.broadcast);
      std::printf("%-15s %-18s %-15s %s\n", entry.name.c_str(), address.c_str(), broadcast.c_str(),
                  entry.up ? "up" : "down");
    }
    std::fflush(stdout);
  }
  void begin() override {
    std::printf("QD-ETH Flash Utility Version: %d\n", kVersionNumber);
    std::fflush(stdout);
    report_progress(0);
  }
  void started(const RunStart&) override {}
  void acknowledged(int percent, std::uint64_t) override { report_progress(percent); }
  void failed(int, const std::string& message, const std::string& detail) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
  }
  void error(int, const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void warning(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  void interrupted() override {}  // the interrupt handler has printed its notice
};

}  // namespace

std::unique_ptr<Report> make_text_report() { return std::make_unique<TextReport>(); }

}  // namespace qde::flash
