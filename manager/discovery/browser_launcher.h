#pragma once
// Opening a device's configuration page in the desktop's default browser.
// Tests put a recorder in place of the real launcher, so no browser starts.
#include <wx/string.h>

#include <functional>

namespace qde::discovery {

using BrowserLauncher = std::function<void(const wxString& url)>;

// Starts the browser on url without waiting for it; the result is not looked at.
void LaunchBrowser(const wxString& url);

// Replaces the launcher; an empty function restores the default browser.
void SetBrowserLauncher(BrowserLauncher launcher);

}  // namespace qde::discovery
