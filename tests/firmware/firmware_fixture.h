#pragma once
// The main window with a scratch directory that stands as PATH, so each test
// decides which qdeflash (a fake script, the real one, or none) the
// "Firmware Update" button finds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gui_support/gui_harness.h"

namespace qde::firmware_test {

namespace fs = std::filesystem;

class FirmwareTest : public qde::gui::ManagerDialogTest {
protected:
    void SetUp() override
    {
        ManagerDialogTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        char tmpl[] = "/tmp/qde_firmware_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        // The scratch directory first; the system's own for the scripts' tools.
        setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    }

    void TearDown() override
    {
        ManagerDialogTest::TearDown();  // closes the window, which stops any child
        if (dir.empty()) return;
        setenv("PATH", savedPath.c_str(), 1);
        fs::remove_all(dir);
    }

    // A qdeflash of the test's own: a shell script with this body.
    void FakeFlash(const std::string& body)
    {
        const fs::path p = dir / "qdeflash";
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        chmod(p.c_str(), 0755);
    }

    void SetFields(const wxString& ip, const wxString& mac, const wxString& file)
    {
        Get<wxTextCtrl>("ID_TEXTCTRL3").SetValue(ip);
        Get<wxTextCtrl>("ID_TEXTCTRL2").SetValue(mac);
        Get<wxTextCtrl>("ID_TEXTCTRL4").SetValue(file);
    }

    int Gauge() { return Get<wxGauge>("ID_GAUGE1").GetValue(); }

    bool LogHas(const wxString& text) { return LogText().Contains(text); }
    bool WaitForLog(const wxString& text, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return qde::gui::PumpUntil([&] { return LogHas(text); }, limit);
    }
    // The outcome line of a run, success or failure.
    bool WaitForOutcome(std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return qde::gui::PumpUntil(
            [&] { return LogHas("Firmware upgraded successfully") || LogHas("Update firmware: failed"); },
            limit);
    }

    // The log's lines (UTF-8); the first is empty, since every message starts
    // with a line break.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        const std::string text = LogText().utf8_string();
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                lines.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
        return lines;
    }
    // Whether line number n (as LogLines counts) is shown in red.
    bool LineIsRed(size_t n)
    {
        const wxString text = LogText();
        long pos = 0;
        for (size_t line = 0; line < n; ++line)
            pos = static_cast<long>(text.find('\n', static_cast<size_t>(pos))) + 1;
        return LogColourAt(pos) == wxColour("RED");
    }

    // The window is closed as the user would close it: the modal loop ends and
    // the window is destroyed.
    void CloseWindow()
    {
        dialog->Destroy();
        dialog = nullptr;
        ASSERT_TRUE(qde::gui::PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    }

    fs::path dir;
    std::string savedPath;
};

// True once pid is gone entirely: ended and reaped.
inline bool ProcessGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

inline std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qde::firmware_test
