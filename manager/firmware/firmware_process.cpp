#include "manager/firmware/firmware_process.h"

#include <wx/colour.h>
#include <wx/intl.h>
#include <wx/stream.h>

#include "core/firmware/progress_line.h"
#include "core/firmware/update_summary.h"
#include "manager/manager_dialog.h"

using namespace qde::firmware;

namespace {

// The child's bytes as text: UTF-8 when they are, else Latin-1, so that no
// line is ever lost to its encoding.
wxString ToText(const std::string& bytes)
{
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!utf8.empty() || bytes.empty())
        return utf8;
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

} // namespace

MyProcess::MyProcess(QD_ETH_ManagerDialog* parent, const wxString& cmd)
    : wxProcess(parent, wxID_ANY), ownerDialog(parent), commandLine(cmd)
{
}

void MyProcess::OnTerminate(int, int status)
{
    if (ownerDialog) {
        if (status == 0) {
            ownerDialog->AppendLog(_("Firmware upgraded successfully"));
            if (imageBytes) {
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started);
                ownerDialog->AppendLog(wxString::FromUTF8(update_summary(*imageBytes, elapsed)));
            }
        } else
            ownerDialog->AppendLog(_("Update firmware: failed"), wxColour(_("RED")));
    }
    delete this;
}

void MyProcess::Orphan()
{
    ownerDialog = nullptr;
    Detach();  // the window is also this object's next event handler
}

MyPipedProcess::MyPipedProcess(QD_ETH_ManagerDialog* parent, const wxString& cmd, int silenceLimitMs)
    : MyProcess(parent, cmd), silenceTimer(this, QD_ETH_ManagerDialog::ID_TIMER2), silenceMs(silenceLimitMs)
{
    Redirect();
    Bind(wxEVT_TIMER, &MyPipedProcess::OnSilenceTimeout, this, QD_ETH_ManagerDialog::ID_TIMER2);
}

bool MyPipedProcess::StartSilenceTimer()
{
    return silenceTimer.StartOnce(silenceMs);
}

void MyPipedProcess::OnSilenceTimeout(wxTimerEvent&)
{
    if (!ownerDialog)
        return;  // the window has already stopped the child
    // The child's end has not been handled yet, so its process id is still its own.
    const int pid = GetPid();
    if (pid > 0 && wxProcess::Exists(pid)) {
        const wxKillError result = wxProcess::Kill(pid, wxSIGKILL);
        if (result != wxKILL_OK)
            ownerDialog->AppendLog(wxString::Format(_("Update firmware. Kill error: %i"), static_cast<int>(result)),
                                   wxColour(_("RED")));
    }
    ownerDialog->AppendLog(_("Update firmware: Time out"), wxColour(_("RED")));
}

void MyPipedProcess::OnTerminate(int pid, int status)
{
    if (ownerDialog) {
        // Lines written just before the end are still in the pipes: the last
        // progress line must reach the gauge before the outcome is logged.
        while (PollOutput()) {
        }
        silenceTimer.Stop();
        ownerDialog->EndRunningProcess(this);
    }
    MyProcess::OnTerminate(pid, status);
}

std::optional<std::string> MyPipedProcess::NextLine(wxInputStream* in, Stream& stream)
{
    char buf[4096];
    while (!stream.lines.has_line() && !stream.ended && in && in->CanRead()) {
        in->Read(buf, sizeof buf);
        const size_t got = in->LastRead();
        stream.lines.feed(buf, got);
        if (got == 0 || in->GetLastError() != wxSTREAM_NO_ERROR) {
            // End of the pipe (or a read error, which ends it just the same):
            // an unended last line still counts.
            stream.ended = true;
            stream.lines.finish();
        }
    }
    return stream.lines.next_line();
}

bool MyPipedProcess::PollOutput()
{
    if (!ownerDialog)
        return false;
    bool handled = false;
    if (std::optional<std::string> line = NextLine(GetInputStream(), out)) {
        // Only progress lines matter on standard output; the rest is dropped.
        if (std::optional<int> percent = parse_progress_line(*line))
            ownerDialog->SetProgress(*percent);
        handled = true;
    }
    if (std::optional<std::string> line = NextLine(GetErrorStream(), err)) {
        ownerDialog->AppendLog(ToText(*line), wxColour(_("RED")));
        handled = true;
    }
    if (handled)
        silenceTimer.StartOnce(silenceMs);
    return handled;
}
