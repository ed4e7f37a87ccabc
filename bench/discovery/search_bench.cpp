// Presses Search on the real main window once and prints how long the search
// took and the longest time the window's event loop went without handling a
// timer tick meanwhile. Run it inside a network namespace (search.sh does).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "manager/manager_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class SearchBenchApp : public wxApp {
public:
    bool OnInit() override
    {
        dialog_ = new QD_ETH_ManagerDialog(nullptr);
        dialog_->Show();
        ticker_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        // Let the window come up fully before measuring.
        starter_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { dialog_->CallAfter([this] { Run(); }); });
        starter_.StartOnce(500);
        return true;
    }

private:
    void Tick()
    {
        const auto now = Clock::now();
        if (searching_ && now - lastTick_ > longestStall_) {
            longestStall_ = now - lastTick_;
            stallEnd_ = now;
        }
        lastTick_ = now;
        ++ticks_;
    }

    void Run()
    {
        auto* search = wxDynamicCast(wxWindow::FindWindowByName("ID_BUTTON1", dialog_), wxButton);
        auto* log = wxDynamicCast(wxWindow::FindWindowByName("ID_TEXTCTRL1", dialog_), wxTextCtrl);
        auto* grid = wxDynamicCast(wxWindow::FindWindowByName("ID_GRID1", dialog_), wxGrid);
        if (!search || !log || !grid) {
            std::fprintf(stderr, "search_bench: the main window lacks its controls\n");
            std::exit(1);
        }
        ticker_.Start(5);
        lastTick_ = Clock::now();
        searching_ = true;
        const auto start = Clock::now();
        wxCommandEvent click(wxEVT_BUTTON, search->GetId());
        click.SetEventObject(search);
        search->HandleWindowEvent(click);
        const auto wall = Clock::now() - start;
        Tick();  // a stall that lasted to the end of the search counts too
        searching_ = false;
        ticker_.Stop();

        int rows = 0;
        for (int r = 0; r < grid->GetNumberRows(); ++r)
            if (!grid->GetCellValue(r, 1).empty()) ++rows;
        wxString last = log->GetValue().AfterLast('\n');
        std::printf("rows %d\nwall_s %.3f\nlongest_stall_ms %.1f\nstall_ended_at_s %.3f\nticks %ld\nlog %s\n", rows,
                    Seconds(wall), Seconds(longestStall_) * 1000, Seconds(stallEnd_ - start), ticks_,
                    static_cast<const char*>(last.utf8_str()));
        std::fflush(stdout);
        dialog_->Destroy();
        ExitMainLoop();
    }

    QD_ETH_ManagerDialog* dialog_ = nullptr;
    wxTimer ticker_, starter_;
    Clock::time_point lastTick_, stallEnd_;
    Clock::duration longestStall_{};
    long ticks_ = 0;
    bool searching_ = false;
};

}  // namespace

wxIMPLEMENT_APP(SearchBenchApp);
