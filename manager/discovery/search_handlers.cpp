// The Search button: the broadcast query on UDP port 23, then the SSDP
// search, filling the device table row by row.
#include "manager/manager_dialog.h"

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/socket.h>
#include <wx/textctrl.h>

#include <vector>

#include "core/discovery/broadcast_query.h"
#include "core/discovery/query_reply.h"
#include "core/discovery/socket_error_text.h"
#include "core/discovery/ssdp_match.h"

namespace {

using namespace qde::discovery;

// Writes row i and applies the row rule: once the rows are all used, one more
// is appended, so the row written next always exists.
void PutRow(wxGrid* grid, int& i, const DeviceRow& row)
{
    grid->SetCellValue(i, 0, wxString::FromUTF8(row.name));
    grid->SetCellValue(i, 1, wxString::FromUTF8(row.ip));
    grid->SetCellValue(i, 2, wxString::FromUTF8(row.mac));
    grid->SetCellValue(i, 3, wxString::FromUTF8(row.firmware));
    ++i;
    if (i >= grid->GetNumberRows())
        grid->AppendRows(1);
}

// Lets the window paint and answer between the slices of the reply wait.
void DispatchPendingEvents()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
}

// The SSDP phase: one M-SEARCH, then every response until a 3 s wait brings
// none. The toolkit's socket wait keeps the window's events flowing.
void SearchSsdp(LogControl* log, wxGrid* grid, int& i)
{
    SsdpMatcher matcher;

    wxIPV4address local;
    local.AnyAddress();
    local.Service(0);
    wxDatagramSocket socket(local, wxSOCKET_NONE);
    socket.SetTimeout(kSsdpTimeoutSeconds);

    wxIPV4address group;
    group.Hostname(kSsdpGroup);
    group.Service(kSsdpPort);
    socket.SendTo(group, kMSearchRequest.data(), kMSearchRequest.size());
    if (!socket.IsOk() || socket.Error()) {
        log->AppendText(_("\nError writing socket: "));
        log->AppendText(wxGetTranslation(wxString::FromUTF8(SocketErrorText(socket.LastError()))));
        socket.Close();
        return;
    }

    std::vector<char> buffer(kSsdpBufferSize);
    wxIPV4address from;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        socket.RecvFrom(from, buffer.data(), buffer.size());
        if (socket.Error() || socket.LastCount() == 0)
            break;
        if (auto row = matcher.match(buffer.data(), socket.LastCount())) {
            PutRow(grid, i, *row);
            grid->ForceRefresh();
        }
    }
    socket.Close();
}

// Both phases; returns the number of rows filled.
int SearchDevices(LogControl* log, wxGrid* grid)
{
    grid->ClearGrid();
    grid->ForceRefresh();

    BroadcastQuery query;
    query.OpenQuerySockets();
    if (query.socket_count() == 0) {
        log->AppendText(_("\nNo free sockets"));
        return 0;
    }
    query.SendQuery();
    query.CollectReplies(DispatchPendingEvents);
    query.CloseQuerySockets();

    int i = 0;
    for (size_t k = 0; k < query.reply_count(); ++k)
        PutRow(grid, i, row_from_reply(query.reply(k)));
    grid->ForceRefresh();

    SearchSsdp(log, grid, i);
    return i;
}

}  // namespace

void QD_ETH_ManagerDialog::OnSearchClick(wxCommandEvent&)
{
    TextCtrl1->AppendText(_("\nStart search devices. Please wait..."));
    Button1->Disable();

    const int n = SearchDevices(TextCtrl1, Grid1);

    if (n == 0)
        TextCtrl1->AppendText(_("\nSearch completed. Not found any devices"));
    else if (n == 1)
        TextCtrl1->AppendText(_("\nSearch completed. Found 1 device"));
    else
        TextCtrl1->AppendText(wxString::Format(_("\nSearch completed. Found %i devices"), n));
    Button1->Enable();
}
