// The Windows installer under Wine: a silent install puts both programs, the
// logo, the licence, the readme, the uninstaller and the Start-menu shortcut
// in place; the installed manager starts and shows its window; the silent
// uninstaller then removes all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/require.h"
#include "tests/windows/wine_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qde::wine_testing::eventually;
using qde::wine_testing::Wine;
using qde::wine_testing::windows_path;

const std::string kSetup = QDE_SETUP_EXE;
const fs::path kDriveC = fs::path(QDE_WINEPREFIX) / "drive_c";
const fs::path kInstallDir = kDriveC / "Program Files" / "QD-ETH toolkit";
const fs::path kMenuDir = kDriveC / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "QD-ETH toolkit";

// The X window of the manager's main window, or empty.
std::string ManagerWindow() {
  const auto r = qde::testing::run_to_end({"xdotool", "search", "--name", "^QD-ETH Manager v 1.2.1$"}, 10s);
  return r.out.substr(0, r.out.find('\n'));
}

TEST_F(Wine, InstallerInstallsAManagerThatStartsAndUninstallsEverything) {
  QDE_REQUIRE_(fs::exists(kSetup) ? "" : "needs the Windows installer (" + kSetup + ", makensis from nsis)");
  fs::remove_all(kInstallDir);

  const auto install = wine({windows_path(kSetup), "/S"}, 120s);
  ASSERT_TRUE(install.finished);
  ASSERT_EQ(install.exit_code, 0) << install.err;
  for (const char* file : {"qdemanager.exe", "qdeflash.exe", "qdep.qdp", "LICENSE.txt", "README.txt", "uninstall.exe"})
    EXPECT_TRUE(fs::is_regular_file(kInstallDir / file)) << file;
  EXPECT_TRUE(fs::is_regular_file(kMenuDir / "QD-ETH Device Manager.lnk"));

  // The installed manager opens its window (it only searches when asked);
  // taskkill without /F asks it to close, as a user would.
  const auto manager = start({windows_path((kInstallDir / "qdemanager.exe").string())});
  EXPECT_TRUE(eventually([] { return !ManagerWindow().empty(); }, 60s)) << "no manager window appeared";
  wine({"taskkill", "/IM", "qdemanager.exe"}, 30s);
  ASSERT_TRUE(manager->wait(30s)) << "the manager did not close";
  EXPECT_EQ(manager->exit_code(), 0);

  // The uninstaller runs on from a copy of itself: wait for its work to show.
  const auto uninstall = wine({windows_path((kInstallDir / "uninstall.exe").string()), "/S"}, 120s);
  ASSERT_TRUE(uninstall.finished);
  EXPECT_TRUE(eventually([] { return !fs::exists(kInstallDir) && !fs::exists(kMenuDir); }, 60s))
      << "left behind: " << (fs::exists(kInstallDir) ? kInstallDir : kMenuDir);
}

}  // namespace
