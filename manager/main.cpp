#include "manager/app.h"

wxIMPLEMENT_APP_NO_MAIN(QD_ETH_ManagerApp);

int main(int argc, char** argv)
{
    // wxEntry returns -1 both when the toolkit cannot start (no display) and
    // after the main window has closed, because OnInit ends with false.
    wxEntry(argc, argv);
    return QD_ETH_ManagerApp::MainWindowRan() ? 0 : 1;
}
