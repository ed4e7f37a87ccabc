// Flashes one image through the real main window and through qdeflash alone,
// round by round and alternating, and prints the times and the window's CPU
// use. Then runs qdeflash for a device that never answers and measures the
// window's CPU use while it only polls the silent child. Run inside a network
// namespace with a qdesim boot loader (--keep-running) on the far side of a
// veth pair; firmware.sh does all of that.
//
//   firmware_bench QDEFLASH IP MAC IMAGE ROUNDS SILENT_SECONDS
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/log_control.h"
#include "manager/manager_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Config {
    std::string qdeflash, ip, mac, image;
    int rounds = 5;
    int silentSeconds = 5;
};

class FirmwareBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 7) {
            std::fprintf(stderr, "usage: firmware_bench QDEFLASH IP MAC IMAGE ROUNDS SILENT_SECONDS\n");
            return false;
        }
        config_ = {argv[1].ToStdString(), argv[2].ToStdString(), argv[3].ToStdString(),
                   argv[4].ToStdString(), std::atoi(argv[5].c_str()), std::atoi(argv[6].c_str())};

        // The real application's loop: a modal main window, actions posted to it.
        QD_ETH_ManagerDialog dialog(nullptr);
        dialog_ = &dialog;
        log_ = wxDynamicCast(wxWindow::FindWindowByName("ID_TEXTCTRL1", dialog_), LogControl);
        log_->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            event.Skip();
            OnLogChanged();
        });
        watchdog_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Fail("no outcome in the log in time"); });
        dialog_->CallAfter([this] { NextRound(); });
        dialog_->ShowModal();
        Report();
        std::fflush(stdout);
        // As the application does, end once the window's loop is over (OnInit
        // returning false would make the exit status a failure).
        std::_Exit(0);
    }

private:
    // qdeflash on its own, as from a shell with its output discarded.
    double FlashAlone()
    {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(126);
            execl(config_.qdeflash.c_str(), "qdeflash", "-i", config_.ip.c_str(), "-m", config_.mac.c_str(),
                  config_.image.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Sleep until it ends (no polling beside the pinned qdeflash), 60 s at most.
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        pollfd ended{fd, POLLIN, 0};
        if (fd < 0 || poll(&ended, 1, 60000) != 1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            Fail("qdeflash alone did not finish within 60 s");
        }
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("qdeflash alone failed");
        return Seconds(Clock::now() - start);
    }

    void Click(const std::string& ip, const std::string& mac)
    {
        Field("ID_TEXTCTRL3")->SetValue(ip);
        Field("ID_TEXTCTRL2")->SetValue(mac);
        Field("ID_TEXTCTRL4")->SetValue(config_.image);
        log_->Clear();
        done_ = false;
        cpuStart_ = CpuSeconds();
        clickTime_ = Clock::now();
        auto* button = wxDynamicCast(wxWindow::FindWindowByName("ID_BUTTON3", dialog_), wxButton);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        watchdog_.StartOnce((config_.silentSeconds + 60) * 1000);
    }

    void NextRound()
    {
        if (static_cast<int>(alone_.size()) < config_.rounds) {
            alone_.push_back(FlashAlone());
            Click(config_.ip, config_.mac);
        } else {
            // A device that never answers: qdeflash prints its first lines and
            // then nothing; the window polls until the time-out kills it.
            silent_ = true;
            dialog_->SetFirmwareTimeout(config_.silentSeconds * 1000);
            Click(config_.ip, "02:00:00:00:00:99");
        }
    }

    void OnLogChanged()
    {
        if (done_) return;
        const wxString text = log_->GetValue();
        const bool ok = text.Contains("Firmware upgraded successfully");
        const bool failed = text.Contains("Update firmware: failed");
        if (text.Contains("Execution of")) Fail("the window could not start qdeflash:" + text.ToStdString());
        if (!ok && !failed) return;
        done_ = true;
        watchdog_.Stop();
        const double wall = Seconds(Clock::now() - clickTime_);
        const double cpu = CpuSeconds() - cpuStart_;
        if (silent_) {
            if (!text.Contains("Time out")) Fail("the silent run did not end in a time-out");
            silentWall_ = wall;
            silentCpu_ = cpu;
            dialog_->CallAfter([this] { dialog_->EndModal(wxID_OK); });
            return;
        }
        if (!ok) Fail("an update through the window failed:" + text.ToStdString());
        manager_.push_back(wall);
        managerCpu_.push_back(cpu);
        dialog_->CallAfter([this] { NextRound(); });
    }

    void Report()
    {
        std::vector<double> overhead;
        for (size_t i = 0; i < manager_.size(); ++i) overhead.push_back(manager_[i] - alone_[i]);
        std::printf("rounds                                  %d\n", config_.rounds);
        std::printf("qdeflash alone, median                  %.3f s\n", Median(alone_));
        std::printf("through the window, median              %.3f s  (click to \"Firmware upgraded successfully\")\n",
                    Median(manager_));
        std::printf("window overhead, median of rounds       %.3f s  (goal < 0.3 s; min %.3f, max %.3f)\n",
                    Median(overhead), *std::min_element(overhead.begin(), overhead.end()),
                    *std::max_element(overhead.begin(), overhead.end()));
        std::printf("per round, alone / window / overhead (s):");
        for (size_t i = 0; i < manager_.size(); ++i)
            std::printf("%s%.3f/%.3f/%.3f", i ? ", " : " ", alone_[i], manager_[i], overhead[i]);
        std::printf("\n");
        std::printf("window CPU per update, median           %.3f s\n", Median(managerCpu_));
        std::printf("window CPU while a silent child runs    %.2f %% of one core  (%.3f s CPU in %.2f s; goal < 5 %%)\n",
                    100.0 * silentCpu_ / silentWall_, silentCpu_, silentWall_);
    }

    wxTextCtrl* Field(const char* name)
    {
        return wxDynamicCast(wxWindow::FindWindowByName(name, dialog_), wxTextCtrl);
    }

    [[noreturn]] void Fail(const std::string& why)
    {
        std::fprintf(stderr, "firmware_bench: %s\n", why.c_str());
        std::exit(1);
    }

    Config config_;
    QD_ETH_ManagerDialog* dialog_ = nullptr;
    LogControl* log_ = nullptr;
    wxTimer watchdog_;
    bool done_ = true;
    bool silent_ = false;
    Clock::time_point clickTime_;
    double cpuStart_ = 0;
    std::vector<double> alone_, manager_, managerCpu_;
    double silentWall_ = 0, silentCpu_ = 0;
};

}  // namespace

wxIMPLEMENT_APP(FirmwareBenchApp);
