#include "manager/discovery/browser_launcher.h"

#include <wx/utils.h>

namespace qde::discovery {
namespace {

BrowserLauncher& Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}

}  // namespace

void LaunchBrowser(const wxString& url)
{
    if (Launcher())
        Launcher()(url);
    else
        wxLaunchDefaultBrowser(url);
}

void SetBrowserLauncher(BrowserLauncher launcher)
{
    Launcher() = std::move(launcher);
}

}  // namespace qde::discovery
