#pragma once
// The fixture of qdeflash's end-to-end tests: a host namespace and a device
// namespace joined by a veth pair, a folder for images, and qdesim's boot
// loader as the device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::testing::flash {

using namespace std::chrono_literals;
using Bytes = std::vector<char>;

inline const std::string kMac = "00:1a:b6:00:00:01";

inline std::vector<int> progress_values(const std::string& out) {
  std::vector<int> values;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Complete: ", 0) == 0) values.push_back(std::stoi(line.substr(10)));
  return values;
}

inline Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<char>(gen());
  return b;
}

// UDP sockets on some ports inside a namespace: whatever a host there would
// hear on them. Made by a thread that joins the namespace, so this process stays where it is.
class Overhear {
 public:
  Overhear(const NetNs& ns, const std::vector<std::uint16_t>& ports) {
    std::thread([&] {
      const int nsfd = open(("/var/run/netns/" + ns.name()).c_str(), O_RDONLY | O_CLOEXEC);
      if (nsfd < 0 || setns(nsfd, CLONE_NEWNET) != 0) return;
      close(nsfd);
      for (std::uint16_t port : ports) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        if (fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
          fds_.push_back(fd);
        } else if (fd >= 0) {
          close(fd);
        }
      }
    }).join();
  }
  ~Overhear() {
    for (int fd : fds_) close(fd);
  }
  bool listening(std::size_t ports) const { return fds_.size() == ports; }
  int datagrams() const {
    int n = 0;
    char buffer[2048];
    for (int fd : fds_)
      while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++n;
    return n;
  }

 private:
  std::vector<int> fds_;
};

// One JSON object per line, as qdeflash --json writes them.
inline std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(event.is_discarded()) << "not JSON: " << line;
    events.push_back(event);
  }
  return events;
}

class FlashE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    QDE_REQUIRE_NETNS();
    host_ = std::make_unique<NetNs>("fh");
    dev_ = std::make_unique<NetNs>("fd");
    ASSERT_TRUE(qde::testing::link_veth(*host_, "eth0", "10.9.0.1/24", *dev_, "eth0", "10.9.0.2/24"));
    char dir[] = "/tmp/qdeflash-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string write_image(const Bytes& image) {
    const std::string path = dir_ + "/image.qdf";
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
    return path;
  }
  Bytes received() const {
    std::ifstream in(dir_ + "/received.bin", std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<Child> start_sim(const NetNs& ns, std::vector<std::string> extra = {},
                                   const std::string& output = "received.bin") {
    std::vector<std::string> argv{QDESIM_PATH, "--role", "bootloader", "--mac", kMac,
                                  "--output", dir_ + "/" + output, "--timeout", "20"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto sim = std::make_unique<Child>(argv, ns.name());
    EXPECT_TRUE(sim->wait_for_output("waiting for the magic packet", 5s)) << sim->err();
    return sim;
  }

  std::vector<std::string> flash_argv(const std::string& image_path, const std::string& ip = "10.9.0.2") {
    return {QDEFLASH_PATH, "-i", ip, "-m", kMac, image_path};
  }

  // One flash with a fresh device; returns qdeflash's result and leaves the
  // device's in sim_.
  qde::testing::RunResult flash(const Bytes& image, std::vector<std::string> sim_args = {}) {
    sim_ = start_sim(*dev_, std::move(sim_args));
    auto result = qde::testing::run_to_end(flash_argv(write_image(image)), 30s, host_->name());
    EXPECT_TRUE(sim_->wait(10s));
    return result;
  }

  // The device's summary: DATA packets received and how many were repeats.
  static std::pair<int, int> data_packets(const std::string& sim_out) {
    const auto at = sim_out.find(" DATA packets, ");
    if (at == std::string::npos) return {-1, -1};
    const auto open = sim_out.rfind('(', at);
    return {std::stoi(sim_out.substr(open + 1)), std::stoi(sim_out.substr(at + 15))};
  }

  std::unique_ptr<NetNs> host_, dev_;
  std::string dir_;
  std::unique_ptr<Child> sim_;
};

}  // namespace qde::testing::flash
