// Firmware updates from the main window with the real qdeflash against a
// qdesim boot loader. Everything that broadcasts runs in network namespaces
// of the test's own: the window's process steps into the host namespace while
// it starts qdeflash, so the child lives there and nowhere else.
#include <dirent.h>

#include <random>
#include <regex>

#include "tests/discovery/enter_netns.h"
#include "tests/firmware/firmware_fixture.h"
#include "tests/support/child.h"
#include "tests/support/netns.h"
#include "tests/support/require.h"

namespace qde::firmware_test {
namespace {

using namespace std::chrono_literals;
using qde::gui::PumpUntil;
using qde::testing::Child;
using qde::testing::EnterNetns;
using qde::testing::NetNs;

const char* const kDeviceIp = "10.9.0.2";
const char* const kDeviceMac = "00:1a:b6:00:00:01";

// The qdeflash processes that are children of this test and still running
// (zombies, whose end has not been collected yet, do not count).
std::vector<pid_t> RunningFlashChildren()
{
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        const std::string stat = ReadFile(fs::path("/proc") / e->d_name / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(qdeflash)") == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() &&
            state != 'Z')
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

class FirmwareEndToEnd : public FirmwareTest {
protected:
    void SetUp() override
    {
        FirmwareTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        QDE_REQUIRE_NETNS();
        // The real qdeflash, found along PATH as an installed one would be.
        setenv("PATH", (fs::path(QDEFLASH_PATH).parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
        host = std::make_unique<NetNs>("fwhost");
        device = std::make_unique<NetNs>("fwdev");
        ASSERT_TRUE(qde::testing::link_veth(*host, "eth0", "10.9.0.1/24", *device, "eth0", "10.9.0.2/24"));
    }

    void TearDown() override
    {
        FirmwareTest::TearDown();  // closes the window first: no child outlives its namespace
        sim.reset();
        device.reset();
        host.reset();
    }

    // Firmware Update clicked from inside the host namespace.
    void ClickUpdate(const std::string& ip, const std::string& file)
    {
        SetFields(ip, kDeviceMac, file);
        EnterNetns in(host->name());
        ASSERT_TRUE(in.ok());
        Click("ID_BUTTON3");
    }

    void StartDevice(const fs::path& output)
    {
        sim = std::make_unique<Child>(
            std::vector<std::string>{QDESIM_PATH, "--role", "bootloader", "-m", kDeviceMac, "--output",
                                     output.string(), "--timeout", "60"},
            device->name());
        ASSERT_TRUE(sim->wait_for_output("waiting for the magic packet", 10s)) << sim->out() << sim->err();
    }

    std::string Command(const std::string& ip, const std::string& file)
    {
        return "qdeflash -i " + ip + " -m " + kDeviceMac + " \"" + file + "\"";
    }

    std::unique_ptr<NetNs> host, device;
    std::unique_ptr<Child> sim;
};

TEST_F(FirmwareEndToEnd, AnUpdateDeliversTheImageByteForByte)
{
    // Not a whole number of blocks, so the last block is a short one.
    std::string image(200 * 1024 + 77, '\0');
    std::mt19937 random(6);
    for (char& c : image) c = static_cast<char>(random());
    const fs::path file = dir / "image.qdf";
    std::ofstream(file, std::ios::binary) << image;
    StartDevice(dir / "received.bin");

    int gaugeAtOutcome = -1;
    Get<LogControl>("ID_TEXTCTRL1").Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        if (gaugeAtOutcome < 0 && LogHas("Firmware upgraded successfully")) gaugeAtOutcome = Gauge();
        event.Skip();
    });
    ClickUpdate(kDeviceIp, file.string());
    ASSERT_TRUE(WaitForOutcome(30s)) << LogText();

    // qdeflash's version and progress lines stay out of the log; the outcome
    // is followed by the image's size, the time it took and the rate.
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 4u) << LogText();
    const std::string summary = lines.back();
    lines.pop_back();
    const std::vector<std::string> expected = {"", Command(kDeviceIp, file.string()),
                                               "Firmware upgraded successfully"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(std::regex_match(summary, std::regex(R"(204877 bytes in [0-9]+\.[0-9] s \([0-9]+ KiB/s\))")))
        << summary;
    EXPECT_EQ(gaugeAtOutcome, 100);
    ASSERT_TRUE(sim->wait(10s));
    EXPECT_EQ(sim->exit_code(), 0) << sim->err();
    EXPECT_TRUE(ReadFile(dir / "received.bin") == image) << "the received image differs";
}

TEST_F(FirmwareEndToEnd, AnInvalidIpFieldIsRefusedByQdeflash)
{
    dialog->SetProgress(37);
    ClickUpdate("192.168.0", "/fw/image.qdf");
    ASSERT_TRUE(WaitForOutcome());

    const std::vector<std::string> expected = {"", Command("192.168.0", "/fw/image.qdf"),
                                               "Error Processing IP 3", "Update firmware: failed"};
    ASSERT_EQ(LogLines(), expected);
    EXPECT_TRUE(LineIsRed(2));
    EXPECT_TRUE(LineIsRed(3));
    EXPECT_EQ(Gauge(), 37);  // no progress line came
}

TEST_F(FirmwareEndToEnd, ADeviceThatNeverAnswersEndsInATimeOut)
{
    const fs::path file = dir / "image.qdf";
    std::ofstream(file) << "image";
    dialog->SetProgress(37);
    dialog->SetFirmwareTimeout(1500);
    ClickUpdate(kDeviceIp, file.string());
    ASSERT_TRUE(WaitForOutcome(30s));

    const std::vector<std::string> expected = {"", Command(kDeviceIp, file.string()), "Update firmware: Time out",
                                               "Update firmware: failed"};
    ASSERT_EQ(LogLines(), expected);
    EXPECT_TRUE(LineIsRed(2));
    EXPECT_TRUE(LineIsRed(3));
    EXPECT_EQ(Gauge(), 0);  // qdeflash's first progress line, then nothing
    EXPECT_TRUE(RunningFlashChildren().empty());
}

TEST_F(FirmwareEndToEnd, ClosingTheWindowLeavesNoQdeflashBehind)
{
    const fs::path file = dir / "image.qdf";
    std::ofstream(file) << "image";
    dialog->SetProgress(37);
    ClickUpdate(kDeviceIp, file.string());
    // The progress line for 0: qdeflash runs and is broadcasting for a device
    // that is not there.
    ASSERT_TRUE(PumpUntil([&] { return Gauge() == 0; }));
    const std::vector<pid_t> running = RunningFlashChildren();
    ASSERT_EQ(running.size(), 1u);

    CloseWindow();
    EXPECT_TRUE(RunningFlashChildren().empty());
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(running[0]); }));
}

}  // namespace
}  // namespace qde::firmware_test
