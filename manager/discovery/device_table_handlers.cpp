// The device table: a click copies a device's addresses into the Firmware
// Update and Terminal pages; Config or a double click opens its web page.
#include "manager/manager_dialog.h"

#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "core/discovery/device_selection.h"
#include "manager/discovery/browser_launcher.h"

using namespace qde::discovery;

void QD_ETH_ManagerDialog::OnGridCellLeftClick(wxGridEvent& event)
{
    // The grid's own handling (moving the cursor, selecting) still runs after us.
    event.Skip();
    const int row = event.GetRow();
    const wxString ip = Grid1->GetCellValue(row, 1);
    const wxString mac = Grid1->GetCellValue(row, 2);
    if (is_copyable_device(ip.ToStdString(wxConvUTF8), mac.ToStdString(wxConvUTF8))) {
        TextCtrl2->SetValue(mac);
        TextCtrl3->SetValue(ip);
        TextCtrl5->SetValue(ip);
    }
    Grid1->ClearSelection();
    Grid1->SelectRow(row);
}

void QD_ETH_ManagerDialog::OnConfigClick(wxCommandEvent&)
{
    std::vector<int> rows;
    for (int r : Grid1->GetSelectedRows())
        rows.push_back(r);
    std::vector<std::pair<int, int>> blocks;
    const wxGridCellCoordsArray tops = Grid1->GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottoms = Grid1->GetSelectionBlockBottomRight();
    for (size_t k = 0; k < tops.size() && k < bottoms.size(); ++k)
        blocks.emplace_back(tops[k].GetRow(), bottoms[k].GetRow());

    const ConfigTarget target = choose_config_row(rows, blocks);
    const wxString ip = target.row >= 0 ? Grid1->GetCellValue(target.row, 1) : wxString();
    if (target.row < 0 || ip.empty()) {
        const char* text = target.row < 0 ? target.text : kSelectDeviceText;
        const char* caption = target.row < 0 ? target.caption : kNoSelectionCaption;
        wxMessageBox(wxGetTranslation(text), wxGetTranslation(caption), wxOK | wxICON_NONE);
        return;
    }
    TextCtrl1->AppendText(_("\nConfiguration webpage http://") + ip);
    LaunchBrowser(wxString("http://") + ip);
}

void QD_ETH_ManagerDialog::OnGridLeftDClick(wxMouseEvent&)
{
    wxCommandEvent none;
    OnConfigClick(none);
}
