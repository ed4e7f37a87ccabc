#pragma once
// Opening a device's configuration page in the desktop's default browser.
// Tests put a recorder in place of the real launcher, so no browser starts.
#include <wx/string.h>

#include <functional>

namespace qde::discovery {

// Starts a browser on url without waiting for it; false when none could be started.
using BrowserLauncher = std::function<bool(const wxString& url)>;

// Starts the desktop's default browser on url (or the launcher put in its
// place); false when no browser could be started. The toolkit's own message
// about it is not shown: the caller says what to do instead.
bool LaunchBrowser(const wxString& url);

// Replaces the launcher; an empty function restores the default browser.
void SetBrowserLauncher(BrowserLauncher launcher);

}  // namespace qde::discovery
