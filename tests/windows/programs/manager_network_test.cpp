// The manager's window as a Windows program on the network that
// manager_wine_test.cpp sets up around it (manager_network.h): Search, a
// firmware update through qdeflash.exe, closing the window during one, and
// the Terminal page. Run alone these tests have no network: they are only
// run by that test, with --gtest_filter=ManagerOnNetwork.*.
#include <windows.h>
#include <tlhelp32.h>

#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/gui_support/gui_harness.h"
#include "tests/windows/manager_network.h"

namespace {

using namespace std::chrono_literals;
using namespace qde::wine_network;
using qde::gui::PumpUntil;

constexpr int kRaw = 1, kKsa = 3;  // protocol choices
constexpr int kHex = 1;            // data format choice

// How many qdeflash.exe processes run on this machine.
int RunningQdeflash()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, L"qdeflash.exe") == 0) ++count;
    CloseHandle(snapshot);
    return count;
}

class ManagerOnNetwork : public qde::gui::ManagerDialogTest {
protected:
    void SetUp() override
    {
        ManagerDialogTest::SetUp();
        const char* image = std::getenv(kImageVariable);
        ASSERT_TRUE(image && *image) << kImageVariable << " is not set: run by manager_wine_test";
        image_ = image;
    }

    bool LogHas(const wxString& text) { return LogText().Contains(text); }
    int Gauge() { return Get<wxGauge>("ID_GAUGE1").GetValue(); }

    void StartUpdate(const char* ip, const char* mac)
    {
        Get<wxTextCtrl>("ID_TEXTCTRL3").SetValue(ip);
        Get<wxTextCtrl>("ID_TEXTCTRL2").SetValue(mac);
        Get<wxTextCtrl>("ID_TEXTCTRL4").SetValue(image_);
        dialog->SetProgress(37);  // so that qdeflash's first progress line shows
        Click("ID_BUTTON3");
    }

    void Connect(const char* ip, int protocol)
    {
        Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue(ip);
        Get<wxTextCtrl>("ID_TEXTCTRL6").SetValue(kTerminalPort);
        SelectComboItem("ID_COMBOBOX1", protocol);
        Click("ID_BUTTON7");
    }

    wxString image_;
};

TEST_F(ManagerOnNetwork, SearchListsBothDevices)
{
    Click("ID_BUTTON1");  // the search runs to its end inside the click
    EXPECT_TRUE(LogText().EndsWith("\nSearch completed. Found 2 devices")) << LogText();
    auto& grid = Get<wxGrid>("ID_GRID1");
    std::set<std::vector<std::string>> rows;
    for (int r = 0; r < 2; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 4; ++c) row.push_back(grid.GetCellValue(r, c).ToStdString(wxConvUTF8));
        rows.insert(row);
    }
    const std::set<std::vector<std::string>> expected = {{kDeviceName, kDeviceIp, kDeviceMac, "258"},
                                                         {"QD-ETH-SIM", kSsdpIp, kSsdpMac, kSsdpFirmware}};
    EXPECT_EQ(rows, expected);
}

TEST_F(ManagerOnNetwork, FirmwareUpdateRunsQdeflashToTheEnd)
{
    StartUpdate(kDeviceIp, kDeviceMac);
    ASSERT_TRUE(PumpUntil([&] { return LogHas("Firmware upgraded successfully") || LogHas("failed"); }, 60s))
        << LogText();
    EXPECT_TRUE(LogHas("Firmware upgraded successfully")) << LogText();
    EXPECT_EQ(Gauge(), 100);
}

TEST_F(ManagerOnNetwork, ClosingTheWindowDuringAnUpdateLeavesNoQdeflash)
{
    ASSERT_EQ(RunningQdeflash(), 0);
    StartUpdate(kAbsentIp, kAbsentMac);
    // Its first progress line: qdeflash.exe runs, broadcasting for a device that is not there.
    ASSERT_TRUE(PumpUntil([&] { return Gauge() == 0; }, 30s)) << LogText();
    ASSERT_EQ(RunningQdeflash(), 1);

    dialog->Destroy();
    dialog = nullptr;
    ASSERT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    EXPECT_EQ(RunningQdeflash(), 0);
}

TEST_F(ManagerOnNetwork, TerminalTalksRawAndQdVmpcKsa)
{
    const struct {
        const char* ip;
        int protocol;
    } devices[] = {{kDeviceIp, kRaw}, {kSsdpIp, kKsa}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.ip);
        Click("ID_BUTTON9");  // clear the log
        Connect(d.ip, d.protocol);
        ASSERT_TRUE(LogText().EndsWith(" succeeded")) << LogText();
        SelectComboItem("ID_COMBOBOX2", kHex);
        Get<wxTextCtrl>("ID_TEXTCTRL7").SetValue("41 42 0D");
        Click("ID_BUTTON6");
        // The echo (or the frame's payload sent back) shows in the log as hex.
        EXPECT_TRUE(PumpUntil([&] { return LogText().EndsWith(" succeeded41 42 0D "); }, 10s)) << LogText();
        Click("ID_BUTTON8");
        EXPECT_TRUE(LogText().EndsWith("\nDisconnect")) << LogText();
    }
    EXPECT_TRUE(modals.seen().empty());
}

}  // namespace
