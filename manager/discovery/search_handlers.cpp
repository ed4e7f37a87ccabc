// The Search button: the device search of core/discovery, filling the device
// table row by row while the window keeps answering.
#include "manager/manager_dialog.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/socket.h>
#include <wx/textctrl.h>

#include "core/discovery/search.h"
#include "core/discovery/socket_error_text.h"
#include "core/discovery/udp_search_transport.h"

namespace {

using namespace qde::discovery;

// Writes each device into the next row and lets the window paint and answer
// between the slices of the search's waits. The search goes on only while the
// window is shown: once it has been closed, nothing may keep the program (and
// a qdeflash that it stops on the way out) running.
class GridFiller : public SearchEvents {
public:
    GridFiller(wxWindow* window, wxGrid* grid) : window_(window), grid_(grid) {}

    bool keep_searching() override
    {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        return window_->IsShown();
    }

    // Row rule: once the rows are all used, one more is appended, so the row
    // written next always exists.
    void on_device(const FoundDevice& device) override
    {
        grid_->SetCellValue(rows_, 0, wxString::FromUTF8(device.row.name));
        grid_->SetCellValue(rows_, 1, wxString::FromUTF8(device.row.ip));
        grid_->SetCellValue(rows_, 2, wxString::FromUTF8(device.row.mac));
        grid_->SetCellValue(rows_, 3, wxString::FromUTF8(device.row.firmware));
        ++rows_;
        if (rows_ >= grid_->GetNumberRows())
            grid_->AppendRows(1);
        grid_->ForceRefresh();
    }

    int rows() const { return rows_; }

private:
    wxWindow* window_;
    wxGrid* grid_;
    int rows_ = 0;
};

// Both phases; returns the number of rows filled.
int SearchDevices(wxWindow* window, LogControl* log, wxGrid* grid)
{
    grid->ClearGrid();
    grid->ForceRefresh();

    UdpSearchTransport transport;
    GridFiller filler(window, grid);
    const SearchResult result = search(transport, SearchSettings{}, filler);
    if (result.no_query_socket) {
        log->AppendText(_("\nNo free sockets"));
        // Why, in one line: the first interface's bind failure (with the
        // privilege hint when the port was refused), or that there is none.
        log->AppendText(result.socket_failures.empty()
                            ? _("\nno usable IPv4 interface: this host has no address but 0.0.0.0 and 127.0.0.1")
                            : "\n" + wxString::FromUTF8(result.socket_failures.front()));
        return 0;
    }
    if (!result.ssdp_error.empty()) {
        // The toolkit's socket layer reported every failed send as an input/output error.
        log->AppendText(_("\nError writing socket: "));
        log->AppendText(wxGetTranslation(wxString::FromUTF8(SocketErrorText(wxSOCKET_IOERR))));
    }
    return filler.rows();
}

}  // namespace

void QD_ETH_ManagerDialog::OnSearchClick(wxCommandEvent&)
{
    TextCtrl1->AppendText(_("\nStart search devices. Please wait..."));
    Button1->Disable();

    const int n = SearchDevices(this, TextCtrl1, Grid1);
    FitDeviceColumns();

    if (n == 0)
        TextCtrl1->AppendText(_("\nSearch completed. Not found any devices"));
    else if (n == 1)
        TextCtrl1->AppendText(_("\nSearch completed. Found 1 device"));
    else
        TextCtrl1->AppendText(wxString::Format(_("\nSearch completed. Found %i devices"), n));
    Button1->Enable();
}
