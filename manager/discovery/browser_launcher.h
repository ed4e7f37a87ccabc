#pragma once
// Opening a device's configuration page in the desktop's default browser.
// Tests put a recorder in place of the real launcher, so no browser starts.
#include <wx/string.h>

#include <functional>

namespace qde::discovery {

// Starts a browser on url without waiting for it. failed runs (on the GUI
// thread) when no browser could be started: at once, or when the desktop's
// opener, xdg-open, ends with a failure. The toolkit's own message about it
// is not shown: the caller says what to do instead.
void LaunchBrowser(const wxString& url, std::function<void()> failed);

// A launcher in place of the desktop's: it starts a browser on url, or
// returns false when it cannot.
using BrowserLauncher = std::function<bool(const wxString& url)>;

// Replaces the launcher; an empty function restores the desktop's.
void SetBrowserLauncher(BrowserLauncher launcher);

}  // namespace qde::discovery
