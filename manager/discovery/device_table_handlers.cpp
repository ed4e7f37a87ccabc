// The device table: its columns fitted to their texts; a click copies a
// device's addresses into the Firmware Update and Terminal pages; Config or a
// double click opens its web page.
#include "manager/manager_dialog.h"

#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>

#include "core/discovery/device_columns.h"
#include "core/discovery/device_selection.h"
#include "manager/discovery/browser_launcher.h"

using namespace qde::discovery;

namespace {

// Room around a column's text: the cell's inner margins and a little air.
constexpr int kColumnMargin = 16;

// The widest text a MAC cell can hold in the given font: six pairs of the
// widest hexadecimal digit (either case: SSDP keeps the device's case).
wxString WidestMacText(const wxWindow& window, const wxFont& font)
{
    wxString widest = "0";
    int widestWidth = 0;
    for (const char* digit = "0123456789abcdefABCDEF"; *digit; ++digit) {
        int w = 0, h = 0;
        window.GetTextExtent(wxString(*digit), &w, &h, nullptr, nullptr, &font);
        if (w > widestWidth) {
            widestWidth = w;
            widest = wxString(*digit);
        }
    }
    const wxString pair = widest + widest;
    return pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair;
}

// What the grid holds selected, read by the one rule for Config and copying.
ConfigTarget SelectedDevice(wxGrid& grid)
{
    std::vector<int> rows;
    for (int r : grid.GetSelectedRows())
        rows.push_back(r);
    std::vector<std::pair<int, int>> blocks;
    const wxGridCellCoordsArray tops = grid.GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottoms = grid.GetSelectionBlockBottomRight();
    for (size_t k = 0; k < tops.size() && k < bottoms.size(); ++k)
        blocks.emplace_back(tops[k].GetRow(), bottoms[k].GetRow());
    return choose_config_row(rows, blocks);
}

}  // namespace

void QD_ETH_ManagerDialog::FitDeviceColumns()
{
    const wxFont cellFont = Grid1->GetDefaultCellFont();
    const wxFont labelFont = Grid1->GetLabelFont();
    auto width = [this](const wxString& text, const wxFont& font) {
        int w = 0, h = 0;
        Grid1->GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        return w;
    };
    ColumnWidths needed{};
    for (int col = 0; col < 4; ++col) {
        needed[col] = width(Grid1->GetColLabelValue(col), labelFont);
        // Name takes what is left and so is not sized by its texts.
        if (col == 0) continue;
        for (int row = 0; row < Grid1->GetNumberRows(); ++row)
            needed[col] = std::max(needed[col], width(Grid1->GetCellValue(row, col), cellFont));
    }
    // Room for any address before the first search has written one.
    needed[1] = std::max(needed[1], width("255.255.255.255", cellFont));
    needed[2] = std::max(needed[2], width(WidestMacText(*Grid1, cellFont), cellFont));
    for (int& w : needed) w += Grid1->FromDIP(kColumnMargin);

    const int available = Grid1->GetClientSize().x - Grid1->GetRowLabelSize();
    const ColumnWidths widths = fit_device_columns(available, needed);
    bool changed = false;
    for (int col = 0; col < 4; ++col) changed |= Grid1->GetColSize(col) != widths[col];
    if (!changed) return;
    Grid1->BeginBatch();
    for (int col = 0; col < 4; ++col) Grid1->SetColSize(col, widths[col]);
    Grid1->EndBatch();
}

void QD_ETH_ManagerDialog::OnGridCellLeftClick(wxGridEvent& event)
{
    // The grid's own handling (moving the cursor, selecting) still runs after us.
    event.Skip();
    Grid1->ClearSelection();
    Grid1->SelectRow(event.GetRow());
    // A plain click leaves the clicked row selected. A Ctrl or Shift click
    // goes on to change the selection in the grid's own handling, so the
    // addresses are copied from what is selected once that is done.
    if (event.ControlDown() || event.ShiftDown())
        CallAfter(&QD_ETH_ManagerDialog::CopySelectedDevice);
    else
        CopySelectedDevice();
}

void QD_ETH_ManagerDialog::CopySelectedDevice()
{
    const int row = SelectedDevice(*Grid1).row;
    if (row < 0) return;
    const wxString ip = Grid1->GetCellValue(row, 1);
    const wxString mac = Grid1->GetCellValue(row, 2);
    if (is_copyable_device(ip.ToStdString(wxConvUTF8), mac.ToStdString(wxConvUTF8))) {
        TextCtrl2->SetValue(mac);
        TextCtrl3->SetValue(ip);
        TextCtrl5->SetValue(ip);
    }
}

void QD_ETH_ManagerDialog::OnConfigClick(wxCommandEvent&)
{
    const ConfigTarget target = SelectedDevice(*Grid1);
    const wxString ip = target.row >= 0 ? Grid1->GetCellValue(target.row, 1) : wxString();
    if (target.row < 0 || ip.empty()) {
        const char* text = target.row < 0 ? target.text : kSelectDeviceText;
        const char* caption = target.row < 0 ? target.caption : kNoSelectionCaption;
        wxMessageBox(wxGetTranslation(text), wxGetTranslation(caption), wxOK | wxICON_NONE);
        return;
    }
    TextCtrl1->AppendText(_("\nConfiguration webpage http://") + ip);
    const wxString url = wxString("http://") + ip;
    // The opener may report its failure after the window has gone.
    wxWeakRef<QD_ETH_ManagerDialog> self(this);
    LaunchBrowser(url, [self, url] {
        if (!self) return;
        // The address also goes to the log, where it can be copied.
        self->TextCtrl1->AppendText(wxString::Format(_("\nNo web browser could be started: open %s by hand"), url));
        wxMessageBox(wxString::Format(_("No web browser could be started.\nOpen this address in a browser:\n%s"),
                                      url),
                     _("Config"), wxOK | wxICON_INFORMATION);
    });
}

void QD_ETH_ManagerDialog::OnGridLeftDClick(wxMouseEvent&)
{
    wxCommandEvent none;
    OnConfigClick(none);
}
