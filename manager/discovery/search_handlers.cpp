// Device search and device table handlers of the main window. Wired, without
// behaviour until the search and the table's selection rules are built.
#include "manager_dialog.h"

#include <wx/grid.h>

void QD_ETH_ManagerDialog::OnSearchClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnConfigClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnGridCellLeftClick(wxGridEvent& event)
{
    event.Skip();
}

void QD_ETH_ManagerDialog::OnGridLeftDClick(wxMouseEvent& event)
{
    event.Skip();
}
