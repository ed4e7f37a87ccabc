#include "manager/app.h"

#include "manager/gtk_style.h"
#include "manager/manager_dialog.h"
#include "manager/termination_requests.h"

#include <wx/image.h>

namespace {
bool mainWindowRan = false;
}

bool QD_ETH_ManagerApp::MainWindowRan()
{
    return mainWindowRan;
}

bool QD_ETH_ManagerApp::OnInit()
{
    wxInitAllImageHandlers();
    ApplyCompactControlStyle();
    {
        QD_ETH_ManagerDialog dialog(nullptr);
        SetTopWindow(&dialog);
        CloseOnTerminationRequests();
        dialog.ShowModal();
        SetTopWindow(nullptr);
    }
    mainWindowRan = true;
    // Reporting failure keeps the toolkit from entering a main loop of its
    // own: the modal loop above was the program's only one.
    return false;
}
