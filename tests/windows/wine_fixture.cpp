#include "tests/windows/wine_fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/require.h"

namespace qde::wine_testing {
namespace {

using namespace std::chrono_literals;
using qde::testing::Child;
using qde::testing::NetNs;

const std::string kWine = QDE_WINE;
const std::string kWineServer = kWine.empty() ? "" : kWine.substr(0, kWine.rfind('/') + 1) + "wineserver64";

std::string missing_wine() {
  if (kWine.empty() || !std::filesystem::exists(kWine) || !std::filesystem::exists(kWineServer))
    return "needs wine64 (scripts/setup.sh installs it)";
  return {};
}

}  // namespace

std::string windows_path(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::vector<int> processes_named(const std::string& name) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    // Wine names each process after its Windows program (truncated to 15 characters).
    std::string comm;
    std::getline(std::ifstream(std::string("/proc/") + e->d_name + "/comm"), comm);
    if (!comm.empty() && comm == name.substr(0, 15)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

NetNs* Wine::host_ = nullptr;
Child* Wine::server_ = nullptr;
Child* Wine::display_ = nullptr;
std::string Wine::error_;

void Wine::SetUpTestSuite() {
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEPREFIX", QDE_WINEPREFIX, 1);
  // Without Wine's menu builder, which would copy the installer's Start-menu
  // entries into this machine's desktop menus (in the home folder); and
  // without the .NET and HTML engines, which a fresh prefix would try to install.
  setenv("WINEDLLOVERRIDES", "winemenubuilder.exe=d;mscoree=;mshtml=", 1);
  if (!missing_wine().empty() || !qde::testing::missing_netns_capability().empty()) return;

  // An X server of the suite's own for the window programs.
  display_ = new Child({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
  if (!display_->wait_for_output("\n", 10s)) {
    error_ = "Xvfb did not start: " + display_->err();
    return;
  }
  setenv("DISPLAY", (":" + display_->out().substr(0, display_->out().find('\n'))).c_str(), 1);

  host_ = new NetNs("wh");
  // A server left over for this prefix would serve us from its namespace.
  qde::testing::run_command({kWineServer, "--kill"});
  // The server works inside the prefix and will not start without it; a fresh tree has none yet.
  std::filesystem::create_directories(QDE_WINEPREFIX);
  server_ = new Child({kWineServer, "--foreground", "--persistent"}, host_->name());
  std::this_thread::sleep_for(300ms);
  if (!server_in_host_namespace()) {
    error_ = "the wine server did not start in the test's namespace (is another one running?)";
    return;
  }
  // Wine's first program starts its service processes, which live on and
  // keep the standard handles they were given: start them here with
  // /dev/null for those, not with a test's pipes (whose end would never
  // come). A fresh prefix takes Wine tens of seconds to make.
  //
  // Then Wine's windows are made unmanaged: a managed window that closes
  // waits two seconds for a window manager to confirm it, and Xvfb has none.
  const bool fresh = !std::filesystem::exists(std::string(QDE_WINEPREFIX) + "/system.reg");
  Child warm_up({"sh", "-c",
                 "{ [ -z \"$1\" ] || \"$0\" wineboot --init; "
                 "exec \"$0\" reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f; } >/dev/null 2>&1 </dev/null",
                 kWine, fresh ? "fresh" : ""},
                host_->name());
  if (!warm_up.wait(300s) || warm_up.exit_code() != 0) error_ = "Wine could not set up its prefix " QDE_WINEPREFIX;
}

void Wine::TearDownTestSuite() {
  if (server_) {
    qde::testing::run_command({kWineServer, "--kill"});
    server_->wait(10s);
    delete server_;  // kills it if it is still there
    server_ = nullptr;
  }
  delete host_;
  host_ = nullptr;
  delete display_;
  display_ = nullptr;
}

bool Wine::server_in_host_namespace() {
  struct stat server_ns {}, host_ns {};
  const std::string proc = "/proc/" + std::to_string(server_->pid()) + "/ns/net";
  return server_->started() && !server_->wait(0ms) && stat(proc.c_str(), &server_ns) == 0 &&
         stat(("/var/run/netns/" + host_->name()).c_str(), &host_ns) == 0 && server_ns.st_ino == host_ns.st_ino &&
         server_ns.st_dev == host_ns.st_dev;
}

void Wine::SetUp() {
  QDE_REQUIRE_(missing_wine());
  QDE_REQUIRE_NETNS();
  ASSERT_TRUE(error_.empty()) << error_;
  ASSERT_TRUE(server_ && server_in_host_namespace());
}

namespace {

// argv run by a shell with its standard output and error sent to the files
// out and err. A Windows program's helper processes (Wine's desktop window
// process, say) inherit its standard handles and outlive it by many seconds:
// with files, not pipes, the program's end is its own.
std::vector<std::string> with_output_to(const std::string& out, const std::string& err,
                                        const std::vector<std::string>& argv) {
  std::vector<std::string> shell{"sh", "-c", "out=$1 err=$2; shift 3; exec \"$@\" >\"$out\" 2>\"$err\"", "sh", out, err,
                                 "--"};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return shell;
}

}  // namespace

qde::testing::RunResult Wine::wine(std::vector<std::string> args, std::chrono::milliseconds timeout) {
  args.insert(args.begin(), kWine);
  char dir[] = "/tmp/qde-wine-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  auto r = qde::testing::run_to_end(with_output_to(out, err, args), timeout, host_->name());
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = read(out);
  r.err = read(err);
  std::filesystem::remove_all(dir);
  return r;
}

std::unique_ptr<qde::testing::Child> Wine::start(std::vector<std::string> args) {
  args.insert(args.begin(), kWine);
  return std::make_unique<Child>(with_output_to("/dev/null", "/dev/null", args), host_->name());
}

}  // namespace qde::wine_testing
