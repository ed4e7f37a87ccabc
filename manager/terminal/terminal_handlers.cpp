// Terminal handlers of the main window. Wired, without behaviour until the
// terminal connection is built.
#include "manager_dialog.h"

#include <wx/socket.h>

void QD_ETH_ManagerDialog::OnConnectClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnDisconnectClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnSendClick(wxCommandEvent&) {}

void QD_ETH_ManagerDialog::OnSocketEvent(wxSocketEvent&) {}
