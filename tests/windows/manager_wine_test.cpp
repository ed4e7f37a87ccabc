// qdemanager's window as a Windows program under Wine: its window tests (the
// control inventory, the log view, the About dialog) and, on the network of
// manager_network.h, its Search, a firmware update through qdeflash.exe that
// must deliver the image byte for byte, closing it during an update, and its
// Terminal page against qdesim's echo and QD-VMPC-KSA.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"
#include "tests/windows/manager_network.h"
#include "tests/windows/wine_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace qde::wine_network;
using qde::testing::Child;
using qde::testing::NetNs;
using qde::wine_testing::eventually;
using qde::wine_testing::processes_named;
using qde::wine_testing::Wine;
using qde::wine_testing::windows_path;
using qde::wine_testing::without_cr;

const std::string kTestExe = QDE_MANAGER_TEST_EXE;

std::string missing_program() {
  if (!std::filesystem::exists(kTestExe)) return "needs the Windows build of the manager's tests (" + kTestExe + ")";
  return {};
}

// GoogleTest's own summary of a run, for the failure message.
std::string report(const qde::testing::RunResult& r) { return without_cr(r.out) + without_cr(r.err); }

TEST_F(Wine, ManagerWindowTests) {
  QDE_REQUIRE_(missing_program());
  const auto r = wine({windows_path(kTestExe), "--gtest_filter=-ManagerOnNetwork.*"}, 240s);
  std::cout << report(r);  // the Windows program's own account, case by case
  ASSERT_TRUE(r.finished) << report(r);
  EXPECT_EQ(r.exit_code, 0) << report(r);
  EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << report(r);
}

TEST_F(Wine, ManagerOnTheNetwork) {
  QDE_REQUIRE_(missing_program());
  NetNs dev("wmd");
  ASSERT_TRUE(qde::testing::link_veth(host(), "eth0", kHostCidr, dev, "eth0", kDeviceCidr));
  ASSERT_TRUE(dev.ip({"addr", "add", std::string(kSsdpIp) + "/24", "dev", "eth0"}));

  char dir[] = "/tmp/qdemanager-wine-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image_path = std::string(dir) + "/image.qdf", out_path = std::string(dir) + "/received.bin";
  // Not a whole number of blocks, so the last block is a short one.
  std::vector<char> image(150 * 1024 + 77);
  std::mt19937 gen(21);
  for (auto& b : image) b = static_cast<char>(gen());
  std::ofstream(image_path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  const std::vector<std::string> common{QDESIM_PATH, "--timeout", "120"};
  auto start = [&](std::vector<std::string> args, const char* ready) {
    args.insert(args.begin(), common.begin(), common.end());
    auto sim = std::make_unique<Child>(args, dev.name());
    EXPECT_TRUE(sim->wait_for_output(ready, 10s)) << sim->out() << sim->err();
    return sim;
  };
  auto boiler = start({"--ip", kDeviceIp, "--mac", kDeviceMac, "--name", kDeviceName, "--role", "discovery,terminal",
                       "--terminal-bind", kDeviceIp, "--terminal-port", kTerminalPort, "--terminal-mode", "echo"},
                      "discovery: answering");
  auto second = start({"--ip", kSsdpIp, "--mac", kSsdpMac, "--fw-version", kSsdpFirmware, "--role", "ssdp,terminal",
                       "--terminal-bind", kSsdpIp, "--terminal-port", kTerminalPort, "--terminal-mode", "ksa"},
                      "ssdp: answering");
  auto loader = start({"--mac", kDeviceMac, "--role", "bootloader", "--output", out_path},
                      "waiting for the magic packet");
  ASSERT_FALSE(HasFailure());

  setenv(kImageVariable, windows_path(image_path).c_str(), 1);
  const auto r = wine({windows_path(kTestExe), "--gtest_filter=ManagerOnNetwork.*"}, 240s);
  unsetenv(kImageVariable);
  std::cout << report(r);
  ASSERT_TRUE(r.finished) << report(r);
  EXPECT_EQ(r.exit_code, 0) << report(r);
  EXPECT_NE(r.out.find("[  PASSED  ] 4 tests"), std::string::npos) << report(r);

  ASSERT_TRUE(loader->wait(10s));
  EXPECT_EQ(loader->exit_code(), 0) << loader->err();
  std::ifstream in(out_path, std::ios::binary);
  EXPECT_TRUE(std::vector<char>(std::istreambuf_iterator<char>(in), {}) == image) << "the received image differs";
  // Nothing of the update that was cut short lives on: the Linux process of
  // a Windows program that has ended is gone a moment later.
  EXPECT_TRUE(eventually([] { return processes_named("qdeflash.exe").empty(); }, 5s));
  std::filesystem::remove_all(dir);
}

}  // namespace
