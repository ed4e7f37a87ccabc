#pragma once
// Windows programs under Wine, inside a network namespace of the suite's own.
//
// Under Wine, sockets belong to the wine server process, not to the program
// that opens them: so the server is started inside the suite's namespace,
// its namespace is checked before every test, and every Windows program runs
// there too. Nothing can reach the machine's real interfaces. Window
// programs show on an Xvfb server of the suite's own.
//
//   TEST_F(Wine, Something) {
//     const auto r = wine({windows_path(exe), "-h"}, 60s);
//   }
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/netns.h"

namespace qde::wine_testing {

// The Windows name of a file: Wine maps the Linux root to drive Z:.
std::string windows_path(std::string path);
std::string without_cr(std::string text);
// Processes on this machine whose program is name (e.g. "qdeflash.exe").
std::vector<int> processes_named(const std::string& name);
// Whether cond() holds within limit, checked every 100 ms.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit);

class Wine : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Runs a Windows program under Wine in the suite's namespace.
  static qde::testing::RunResult wine(std::vector<std::string> args, std::chrono::milliseconds timeout);
  // Starts one there, its output discarded (a window program's), and leaves it running.
  static std::unique_ptr<qde::testing::Child> start(std::vector<std::string> args);

  // The suite's namespace, where the wine server and every program run.
  static const qde::testing::NetNs& host() { return *host_; }

 private:
  static bool server_in_host_namespace();

  static qde::testing::NetNs* host_;
  static qde::testing::Child* server_;
  static qde::testing::Child* display_;
  static std::string error_;
};

}  // namespace qde::wine_testing
