#include "manager/termination_requests.h"

#include <wx/app.h>
#include <wx/window.h>

#include <csignal>

namespace {

// The toolkit calls this from its event loop, not from the signal handler,
// so it may close windows.
void CloseMainWindow(int)
{
    if (wxWindow* top = wxTheApp->GetTopWindow())
        top->Close();
}

}  // namespace

void CloseOnTerminationRequests()
{
    // SIGTERM: asked to end (kill, a service manager, a shutdown). SIGHUP:
    // the session or terminal that started the manager has gone.
    for (int signal : {SIGTERM, SIGHUP})
        wxTheApp->SetSignalHandler(signal, CloseMainWindow);
}
