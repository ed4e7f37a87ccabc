// Connects the real main window's terminal (RAW) to a qdesim that floods it,
// and prints how long it took until the last byte was shown in the log and
// the longest time the window's event loop went without handling a timer tick
// meanwhile. flood.sh starts the device and runs this under Xvfb.
//
//   terminal_flood_bench PORT hex|ascii BYTES
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "manager/log_control.h"
#include "manager/manager_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class T>
T* Control(wxWindow* top, const char* name)
{
    T* t = dynamic_cast<T*>(wxWindow::FindWindowByName(name, top));
    if (!t) {
        std::fprintf(stderr, "terminal_flood_bench: no control %s of the expected kind\n", name);
        std::exit(1);
    }
    return t;
}

class FloodBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc != 4) {
            std::fprintf(stderr, "usage: terminal_flood_bench PORT hex|ascii BYTES\n");
            return false;
        }
        port_ = argv[1];
        hex_ = argv[2] == "hex";
        bytes_ = std::strtol(argv[3].c_str(), nullptr, 10);
        dialog_ = new QD_ETH_ManagerDialog(nullptr);
        dialog_->Show();
        ticker_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        starter_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dialog_->CallAfter([this] { Start(); }); });
        starter_.StartOnce(500);  // let the window come up fully first
        return true;
    }

private:
    void Start()
    {
        log_ = Control<LogControl>(dialog_, "ID_TEXTCTRL1");
        Control<wxTextCtrl>(dialog_, "ID_TEXTCTRL5")->SetValue("127.0.0.1");
        Control<wxTextCtrl>(dialog_, "ID_TEXTCTRL6")->SetValue(port_);
        Control<wxComboBox>(dialog_, "ID_COMBOBOX1")->SetSelection(1);  // RAW
        Control<wxComboBox>(dialog_, "ID_COMBOBOX2")->SetSelection(hex_ ? 1 : 0);
        auto* connect = Control<wxButton>(dialog_, "ID_BUTTON7");

        // What the log holds once the last byte is shown.
        const wxString header = wxString("\nTrying to connect (timeout = 10 sec) ... ") + " succeeded";
        target_ = log_->GetLastPosition() + static_cast<long>(header.length()) + bytes_ * (hex_ ? 3 : 1);

        start_ = lastTick_ = Clock::now();
        ticker_.Start(5);
        wxCommandEvent click(wxEVT_BUTTON, connect->GetId());
        click.SetEventObject(connect);
        connect->HandleWindowEvent(click);
        Tick();
    }

    void Tick()
    {
        const auto now = Clock::now();
        if (now - lastTick_ > longestStall_) {
            longestStall_ = now - lastTick_;
            stallEnd_ = now;
        }
        lastTick_ = now;
        ++ticks_;
        const bool done = log_->GetLastPosition() >= target_;
        if (!done && now - start_ < std::chrono::seconds(60)) return;
        ticker_.Stop();
        const double s = Seconds(now - start_);
        std::printf("format %s\nbytes %ld\nshown %s\nseconds %.3f\nmib_per_s %.2f\nlongest_stall_ms %.1f\nstall_ended_at_s %.3f\nticks %ld\n",
                    hex_ ? "hex" : "ascii", bytes_, done ? "all" : "NOT ALL (gave up after 60 s)", s,
                    bytes_ / 1048576.0 / s, Seconds(longestStall_) * 1000, Seconds(stallEnd_ - start_), ticks_);
        std::fflush(stdout);
        dialog_->Destroy();
        ExitMainLoop();
    }

    wxString port_;
    bool hex_ = true;
    long bytes_ = 0;
    long target_ = 0;
    QD_ETH_ManagerDialog* dialog_ = nullptr;
    LogControl* log_ = nullptr;
    wxTimer ticker_, starter_;
    Clock::time_point start_, lastTick_, stallEnd_;
    Clock::duration longestStall_{};
    long ticks_ = 0;
};

}  // namespace

wxIMPLEMENT_APP(FloodBenchApp);
