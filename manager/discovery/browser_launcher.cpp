#include "manager/discovery/browser_launcher.h"

#include <wx/log.h>
#include <wx/utils.h>

namespace qde::discovery {
namespace {

BrowserLauncher& Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}

}  // namespace

bool LaunchBrowser(const wxString& url)
{
    if (Launcher())
        return Launcher()(url);
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(url);
}

void SetBrowserLauncher(BrowserLauncher launcher)
{
    Launcher() = std::move(launcher);
}

}  // namespace qde::discovery
