#include "manager/discovery/browser_launcher.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace qde::discovery {
namespace {

BrowserLauncher& Launcher()
{
    static BrowserLauncher launcher;
    return launcher;
}

// xdg-open, followed to its end: it returns at once, and it fails when it
// finds no browser to start.
class Opener : public wxProcess {
public:
    explicit Opener(std::function<void()> failed) : failed_(std::move(failed)) {}

    void OnTerminate(int, int status) override
    {
        if (status != 0) failed_();
        delete this;
    }

private:
    std::function<void()> failed_;
};

}  // namespace

void LaunchBrowser(const wxString& url, std::function<void()> failed)
{
    if (Launcher()) {
        if (!Launcher()(url)) failed();
        return;
    }
    wxPathList path;
    path.AddEnvList("PATH");
    const wxString program = path.FindAbsoluteValidPath("xdg-open");
    if (!program.empty()) {
        auto* opener = new Opener(failed);
        const wxScopedCharBuffer programBytes = program.utf8_str();
        const wxScopedCharBuffer urlBytes = url.utf8_str();
        const char* const argv[] = {programBytes.data(), urlBytes.data(), nullptr};
        if (wxExecute(argv, wxEXEC_ASYNC, opener) != 0) return;
        delete opener;
    }
    // No opener of the desktop's: the toolkit's own ways, quietly.
    wxLogNull quiet;
    if (!wxLaunchDefaultBrowser(url)) failed();
}

void SetBrowserLauncher(BrowserLauncher launcher)
{
    Launcher() = std::move(launcher);
}

}  // namespace qde::discovery
