// Firmware update handlers of the main window and the poll of running child
// processes. Wired, without behaviour until the update runner is built.
#include "manager_dialog.h"

#include <wx/app.h>

void QD_ETH_ManagerDialog::OnOpenClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnFirmwareUpdateClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnTimeoutTimer(wxTimerEvent&) {}

void QD_ETH_ManagerDialog::OnIdle(wxIdleEvent& event)
{
    event.Skip();
}

// Keeps idle events, and with them the poll in OnIdle, coming while the user
// does nothing.
void QD_ETH_ManagerDialog::OnWakeUpTimer(wxTimerEvent&)
{
    wxWakeUpIdle();
}
