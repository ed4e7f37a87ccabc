// The main window grows. Its controls keep their opening places, except that
// the device table and the log take the extra width, the log the extra
// height, the table's buttons keep their distance from the right edge, and
// the notebook widens with its page frames but keeps its height. The window
// cannot be made smaller than it opens.
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>

#include <algorithm>

#include "manager/manager_dialog.h"

void QD_ETH_ManagerDialog::AnchorControls()
{
    struct Rule {
        wxWindow* window;
        bool growX, growY, followRight;
    };
    const Rule rules[] = {
        {Panel4, true, false, false},
        {Grid1, true, false, false},
        {Button4, false, false, true},
        {Button2, false, false, true},
        {Button1, false, false, true},
        {Button9, false, false, true},
        {Notebook1, true, false, false},
        {StaticBox3, true, false, false},
        {StaticBox2, true, false, false},
        {StaticBox1, true, false, false},
        {TextCtrl1, true, true, false},
    };
    for (const Rule& r : rules)
        anchors.push_back({r.window, r.window->GetRect(), r.growX, r.growY, r.followRight});
    openingClientSize = GetClientSize();
    SetMinClientSize(openingClientSize);
    Bind(wxEVT_SIZE, &QD_ETH_ManagerDialog::OnWindowSize, this);
}

void QD_ETH_ManagerDialog::OnWindowSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    const int dx = std::max(0, client.x - openingClientSize.x);
    const int dy = std::max(0, client.y - openingClientSize.y);
    for (const Anchor& a : anchors) {
        wxRect r = a.opening;
        if (a.followRight) r.x += dx;
        if (a.growX) r.width += dx;
        if (a.growY) r.height += dy;
        if (r != a.window->GetRect()) a.window->SetSize(r);
    }
}
