// The manager ended from outside while qdeflash runs for a device that never
// answers: a termination request closes the window, which stops qdeflash; a
// killed manager cannot stop anything, so qdeflash must end by itself. The
// manager is the real program (firmware_probe presses Firmware Update in it),
// qdeflash the real one; both run in network namespaces of the test's own.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qde::testing::Child;
using qde::testing::NetNs;

// The state letter of a process (from /proc), or 0 when there is none.
char ProcessState(pid_t pid, pid_t* parent = nullptr)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    char state = 0;
    int ppid = 0;
    if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
    if (parent) *parent = ppid;
    return state;
}

// Ended: gone, or a zombie nobody has collected yet.
bool Ended(pid_t pid)
{
    const char state = ProcessState(pid);
    return state == 0 || state == 'Z';
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (cond()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return cond();
}

class ManagerEndedFromOutside : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDE_REQUIRE_DISPLAY();
        QDE_REQUIRE_NETNS();
        host = std::make_unique<NetNs>("sighost");
        peer = std::make_unique<NetNs>("sigpeer");
        ASSERT_TRUE(qde::testing::link_veth(*host, "eth0", "10.9.0.1/24", *peer, "eth0", "10.9.0.2/24"));
        char tmpl[] = "/tmp/qde_signal_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::ofstream(dir / "image.qdf") << "image";
    }

    void TearDown() override
    {
        probe.reset();
        // Whatever a failed test left running must not outlive its namespaces.
        for (pid_t pid : started)
            if (!Ended(pid)) kill(pid, SIGKILL);
        peer.reset();
        host.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Starts the manager in the host namespace with an update running, and
    // finds its qdeflash child.
    void StartUpdate()
    {
        const std::string path = fs::path(QDEFLASH_PATH).parent_path().string() + ":/usr/bin:/bin";
        probe = std::make_unique<Child>(std::vector<std::string>{"env", "PATH=" + path, FIRMWARE_PROBE_PATH,
                                                                 "10.9.0.2", "00:1a:b6:00:00:01",
                                                                 (dir / "image.qdf").string()},
                                        host->name());
        ASSERT_TRUE(probe->wait_for_output("running", 30s)) << probe->err();
        flash = FlashChildOf(probe->pid());
        ASSERT_GT(flash, 0) << "no qdeflash runs under the manager";
        started.push_back(flash);
    }

    static pid_t FlashChildOf(pid_t parent)
    {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
            std::ifstream comm(entry.path() / "comm");
            std::string name;
            pid_t ppid = 0;
            if (pid > 0 && std::getline(comm, name) && name == "qdeflash" && ProcessState(pid, &ppid) &&
                ppid == parent)
                return pid;
        }
        return 0;
    }

    std::unique_ptr<NetNs> host, peer;
    fs::path dir;
    std::unique_ptr<Child> probe;
    pid_t flash = 0;
    std::vector<pid_t> started;
};

TEST_F(ManagerEndedFromOutside, ATerminationRequestClosesTheWindowAndStopsQdeflash)
{
    for (int sig : {SIGTERM, SIGHUP}) {
        StartUpdate();
        if (HasFatalFailure()) return;
        probe->send_signal(sig);
        ASSERT_TRUE(probe->wait(20s)) << "still running after signal " << sig;
        EXPECT_EQ(probe->exit_code(), 0) << "signal " << sig << ": " << probe->err();
        EXPECT_TRUE(Ended(flash)) << "qdeflash outlived the manager after signal " << sig;
    }
}

TEST_F(ManagerEndedFromOutside, AKilledManagerLeavesNoQdeflash)
{
    StartUpdate();
    if (HasFatalFailure()) return;
    probe->send_signal(SIGKILL);
    ASSERT_TRUE(probe->wait(10s));
    EXPECT_TRUE(WaitUntil([&] { return Ended(flash); }, 5s)) << "qdeflash outlived the killed manager";
}

}  // namespace
