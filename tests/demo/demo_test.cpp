// scripts/demo.sh run as a user would run it, with a probe in the manager's
// place that presses Search, reads the device table, talks to both terminal
// devices and flashes the boot loader device: the demo works, and leaves no
// namespace or process behind.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/require.h"

namespace qde::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  return lines;
}

// The demo's namespaces (name prefix) that exist now.
std::vector<std::string> Namespaces(const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream in(run_to_end({"ip", "netns", "list"}, 10s).out);
  std::string name;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(0, line.find(' ')));
  return found;
}

// Ends whatever runs in the demo's namespaces, so a demo that hangs still
// tears down (its script cleans up once its manager has ended).
void EndProcessesIn(const std::vector<std::string>& namespaces) {
  for (const auto& ns : namespaces) {
    std::istringstream pids(run_to_end({"ip", "netns", "pids", ns}, 10s).out);
    for (pid_t pid; pids >> pid;) kill(pid, SIGKILL);
  }
}

TEST(Demo, EveryFeatureWorksAndNothingIsLeftBehind) {
  QDE_REQUIRE_NETNS();
  QDE_REQUIRE_DISPLAY();
  const std::string prefix = "qdedemoT" + std::to_string(getpid()) + "-";
  Child script({"env", "QDE_BUILD_DIR=" QDE_BUILD_DIR, "QDE_DEMO_PREFIX=" + prefix.substr(0, prefix.size() - 1),
                "QDE_DEMO_MANAGER=" DEMO_PROBE_PATH " --flash --terminal",
                "PATH=" QDEFLASH_DIR ":" + std::string(getenv("PATH")), QDE_DEMO_SCRIPT});
  if (!script.wait(150s)) {
    ADD_FAILURE() << "the demo did not end:\n" << script.out() << script.err();
    EndProcessesIn(Namespaces(prefix));
    script.wait(30s);
  }
  const struct {
    std::string out, err;
    int exit_code;
  } demo{script.out(), script.err(), script.exit_code()};
  EXPECT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  EXPECT_EQ(demo.out.find("dialog: "), std::string::npos) << demo.out;

  // Torn down: no namespace of the demo's, none of its device processes.
  const auto left = Namespaces(prefix);
  EXPECT_TRUE(left.empty()) << left.size() << " namespaces left behind";
  if (!left.empty()) {
    EndProcessesIn(left);
    for (const auto& ns : left) run_to_end({"ip", "netns", "del", ns}, 10s);
  }
  const auto started = Lines(demo.out, "demo: simulated devices running as processes ");
  ASSERT_EQ(started.size(), 1u) << demo.out;
  std::istringstream pids(started[0].substr(std::string("demo: simulated devices running as processes ").size()));
  int pids_seen = 0;
  for (pid_t pid; pids >> pid; ++pids_seen) EXPECT_NE(kill(pid, 0), 0) << "device process " << pid << " still runs";
  EXPECT_EQ(pids_seen, 3);

  // Both search phases: the two query devices (in their order of answering), then the SSDP one.
  const auto rows = Lines(demo.out, "row: ");
  ASSERT_EQ(rows.size(), 3u) << demo.out;
  const std::vector<std::string> query{rows[0], rows[1]};
  EXPECT_TRUE((query == std::vector<std::string>{"row: Boiler room | 10.77.0.11 | 02:00:00:77:00:11 | 100",
                                                  "row: Telnet console | 10.77.0.12 | 02:00:00:77:00:12 | 110"}) ||
              (query == std::vector<std::string>{"row: Telnet console | 10.77.0.12 | 02:00:00:77:00:12 | 110",
                                                  "row: Boiler room | 10.77.0.11 | 02:00:00:77:00:11 | 100"}))
      << demo.out;
  EXPECT_EQ(rows[2], "row: QD-ETH | 10.77.0.13 | 02:00:00:77:00:13 | 1.2.1");
  EXPECT_NE(demo.out.find("search: Search completed. Found 3 devices\n"), std::string::npos) << demo.out;

  EXPECT_NE(demo.out.find("terminal: 10.77.0.12 Telnet: echoed\n"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("terminal: 10.77.0.13 QD-VMPC-KSA: echoed\n"), std::string::npos) << demo.out;

  EXPECT_NE(demo.out.find("flash: Firmware upgraded successfully\n"), std::string::npos) << demo.out << demo.err;
  EXPECT_TRUE(std::regex_search(demo.out, std::regex("flash summary: 65536 bytes in [0-9]+\\.[0-9] s \\([0-9]+ KiB/s\\)\n")))
      << demo.out;
  EXPECT_NE(demo.out.find("gauge: 100\n"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("page: Image size: 65536 bytes\n"), std::string::npos) << demo.out;
  EXPECT_TRUE(std::regex_search(demo.out, std::regex("page: CRC-32: 0x[0-9a-f]{8}\n"))) << demo.out;
  EXPECT_NE(demo.out.find("received 65536 bytes of firmware"), std::string::npos) << demo.out;

}

}  // namespace
}  // namespace qde::testing
