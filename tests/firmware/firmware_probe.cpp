// qdemanager as it runs, application class and main window unchanged, with
// one thing added for the tests that end it from outside: as the window
// opens, Firmware Update is pressed for the device and image given.
//
//   firmware_probe IP MAC FILE
//
// Prints "running" once qdeflash's first progress line has reached the gauge.
// Ends as qdemanager does: status 0 once the window has been closed.
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

#include "manager/app.h"
#include "manager/manager_dialog.h"

namespace {

template <class T>
T* Find(wxWindow* top, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, top));
}

// Says "running" once the gauge leaves the mark it was given before the start.
class GaugeWatch : public wxTimer {
public:
    explicit GaugeWatch(wxGauge* gauge) : gauge_(gauge) {}
    void Notify() override
    {
        if (gauge_->GetValue() == kMark) return;
        std::printf("running\n");
        std::fflush(stdout);
        Stop();
    }
    static constexpr int kMark = 37;

private:
    wxGauge* gauge_;
};

class PressUpdateOnOpen : public wxModalDialogHook {
public:
    PressUpdateOnOpen(const char* ip, const char* mac, const char* file) : ip_(ip), mac_(mac), file_(file) {}

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* main = dynamic_cast<QD_ETH_ManagerDialog*>(dialog);
        if (main && !pressed_) {
            pressed_ = true;
            main->CallAfter([this, main] { PressUpdate(main); });
        }
        return wxID_NONE;  // the window shows and runs as usual
    }
    void Exit(wxDialog* dialog) override
    {
        if (dynamic_cast<QD_ETH_ManagerDialog*>(dialog)) watch_.reset();
    }

private:
    void PressUpdate(QD_ETH_ManagerDialog* main)
    {
        Find<wxTextCtrl>(main, "ID_TEXTCTRL3")->SetValue(ip_);
        Find<wxTextCtrl>(main, "ID_TEXTCTRL2")->SetValue(mac_);
        Find<wxTextCtrl>(main, "ID_TEXTCTRL4")->SetValue(file_);
        main->SetProgress(GaugeWatch::kMark);
        watch_ = std::make_unique<GaugeWatch>(Find<wxGauge>(main, "ID_GAUGE1"));
        watch_->Start(50);
        wxButton* update = Find<wxButton>(main, "ID_BUTTON3");
        wxCommandEvent click(wxEVT_BUTTON, update->GetId());
        click.SetEventObject(update);
        update->ProcessWindowEvent(click);
    }

    const char* ip_;
    const char* mac_;
    const char* file_;
    bool pressed_ = false;
    std::unique_ptr<GaugeWatch> watch_;  // while the window is open
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(QD_ETH_ManagerApp);

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: firmware_probe IP MAC FILE\n");
        return 2;
    }
    PressUpdateOnOpen hook(argv[1], argv[2], argv[3]);
    hook.Register();
    int toolkitArgc = 1;
    wxEntry(toolkitArgc, argv);
    return QD_ETH_ManagerApp::MainWindowRan() ? 0 : 1;
}
