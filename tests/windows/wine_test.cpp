// The Windows download: the zip holds qdeflash.exe, its readme and the
// licence, and the program unpacked from it runs under Wine: the command-line
// table with Windows' own exit statuses, and one flash of qdesim across a
// veth pair between two network namespaces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/flash/command_line_cases.h"
#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"
#include "tests/windows/wine_fixture.h"

namespace {

using namespace std::chrono_literals;
using qde::testing::Child;
using qde::testing::NetNs;
using qde::wine_testing::Wine;
using qde::wine_testing::windows_path;
using qde::wine_testing::without_cr;

const std::string kZip = QDE_WINDOWS_ZIP;
const std::string kExitStatus = QDE_EXIT_STATUS_EXE;

std::string missing_zip() {
  if (!std::filesystem::exists(kZip) || !std::filesystem::exists(kExitStatus))
    return "needs the mingw-w64 build of the Windows zip (g++-mingw-w64-x86-64)";
  return {};
}

// The zip's one folder, named as the zip is.
std::string zip_folder() { return std::filesystem::path(kZip).stem().string(); }

// Unpacks the zip into a fresh folder of its own, which it removes again.
class UnpackedZip {
 public:
  UnpackedZip() {
    char name[] = "/tmp/qdeth-zip-XXXXXX";
    if (!mkdtemp(name)) return;
    dir_ = name;
    const auto r = qde::testing::run_to_end({"sh", "-c", "cd \"$0\" && exec \"$1\" -E tar xf \"$2\"", dir_,
                                             QDE_CMAKE, kZip},
                                            60s);
    ok_ = r.finished && r.exit_code == 0;
  }
  ~UnpackedZip() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  bool ok() const { return ok_; }
  std::string path(const std::string& name) const { return dir_ + "/" + zip_folder() + "/" + name; }
  // Every file in the zip, relative to its folder, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    const std::string root = dir_ + "/" + zip_folder() + "/";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
      if (!entry.is_directory()) {
        const std::string path = entry.path().string();
        names.push_back(path.rfind(root, 0) == 0 ? path.substr(root.size()) : path.substr(dir_.size()));
      }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string dir_;
  bool ok_ = false;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// qdeflash.exe as the user gets it, unpacked from the zip once for the suite.
const UnpackedZip& zip() {
  static const UnpackedZip unpacked;
  return unpacked;
}
std::string exe() { return windows_path(zip().path("qdeflash.exe")); }

// What a Windows user downloads: one folder with the program, a readme in
// Windows' own line ends that says how to run it, and the licence.
TEST(WindowsZip, HoldsTheProgramItsReadmeAndTheLicence) {
  QDE_REQUIRE_(missing_zip());
  const UnpackedZip zip;
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(zip.files(), (std::vector<std::string>{"LICENSE.txt", "README.txt", "qdeflash.exe"}));
  for (const char* name : {"README.txt", "LICENSE.txt"}) {
    const std::string text = read_file(zip.path(name));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r')) << name;
    EXPECT_NE(text.find("\r\n"), std::string::npos) << name;
  }
  const std::string readme = read_file(zip.path("README.txt"));
  for (const char* topic : {"command prompt", "qdeflash -i ", "Complete: N", "-357", "Firewall", "67", "69"})
    EXPECT_NE(readme.find(topic), std::string::npos) << topic;
  EXPECT_NE(read_file(zip.path("LICENSE.txt")).find("MIT License"), std::string::npos);
}

TEST_F(Wine, CommandLineTable) {
  QDE_REQUIRE_(missing_zip());
  ASSERT_TRUE(zip().ok()) << "the zip could not be unpacked: " << kZip;
  for (const auto& c : qde::testing::command_line_cases()) {
    std::vector<std::string> argv{kExitStatus, exe()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = wine(argv, 60s);
    ASSERT_TRUE(r.finished) << c.what;
    std::string err = without_cr(r.err);
    const auto last = err.rfind("exit status: ");
    ASSERT_NE(last, std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(std::stoi(err.substr(last + 13)), c.status) << c.what;  // 32-bit, sign and all
    err.erase(last);
    EXPECT_EQ(without_cr(r.out), c.out) << c.what;
    if (c.err_contains) {
      const std::string expected = c.err_windows ? c.err_windows : c.err;
      EXPECT_NE(err.find(expected), std::string::npos) << c.what << ": " << err;
    } else {
      EXPECT_EQ(err, c.err) << c.what;
    }
  }
}

TEST_F(Wine, ATruncatedDatagramStillNamesItsSender) {
  const auto r = wine({windows_path(QDE_UDP_TRUNCATION_EXE)}, 60s);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(Wine, FlashesTheDeviceInANamespace) {
  QDE_REQUIRE_(missing_zip());
  ASSERT_TRUE(zip().ok()) << "the zip could not be unpacked: " << kZip;
  NetNs dev("wd");
  ASSERT_TRUE(qde::testing::link_veth(host(), "eth0", "10.9.0.1/24", dev, "eth0", "10.9.0.2/24"));
  char dir[] = "/tmp/qdeflash-wine-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string image_path = std::string(dir) + "/image.qdf", out_path = std::string(dir) + "/received.bin";
  std::vector<char> image(100000);
  std::mt19937 gen(11);
  for (auto& b : image) b = static_cast<char>(gen());
  std::ofstream(image_path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));

  Child sim({QDESIM_PATH, "--role", "bootloader", "--mac", "00:1a:b6:00:00:01", "--output", out_path, "--timeout",
             "60"},
            dev.name());
  ASSERT_TRUE(sim.wait_for_output("waiting for the magic packet", 5s)) << sim.err();
  const auto r =
      wine({exe(), "-i", "10.9.0.2", "-m", "00:1a:b6:00:00:01", windows_path(image_path)}, 60s);
  ASSERT_TRUE(sim.wait(10s));
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(sim.exit_code(), 0) << sim.err();
  std::ifstream in(out_path, std::ios::binary);
  EXPECT_TRUE(std::vector<char>(std::istreambuf_iterator<char>(in), {}) == image);
  const std::string out = without_cr(r.out);
  EXPECT_EQ(out.rfind("QD-ETH Flash Utility Version: 100\nComplete: 0\n", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 1 + 195 + 1) << out;  // version, 0, blocks but the last, 100
  EXPECT_NE(out.find("\nComplete: 100\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
