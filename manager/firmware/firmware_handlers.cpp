// The "Firmware Update" page: picking the image, running qdeflash for the
// device in the page's fields, following its output from idle time, and the
// silence time-out. The child's command line, exit status and output lines
// are all that passes between the manager and qdeflash.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/firmware/flash_command.h"
#include "manager/firmware/firmware_process.h"
#include "manager/manager_dialog.h"
#include "platform/child_stop.h"
#include "platform/tied_child.h"

using namespace qde::firmware;

namespace {

// How long a child that was asked to stop may take before it is killed:
// qdeflash looks at its stop flag at least every half second.
constexpr std::chrono::milliseconds kStopGrace(2000);

std::string Utf8(const wxString& s)
{
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// qdeflash beside this program first, so a build tree and an installed tree
// each run their own, then along PATH.
std::string FindFlashProgram()
{
    const wxString exeDir = wxPathOnly(wxStandardPaths::Get().GetExecutablePath());
    const char* path = std::getenv("PATH");
    return find_flash_program(Utf8(exeDir), path ? path : "");
}

} // namespace

void QD_ETH_ManagerDialog::OnOpenClick(wxCommandEvent&)
{
    wxFileDialog* dialog = new wxFileDialog(this, _("Select file"), wxEmptyString, wxEmptyString,
                                            _("Firmware files [*.qdf] |*.qdf|All files [*.*] |*.*"),
                                            wxFD_OPEN, wxDefaultPosition, wxDefaultSize,
                                            wxFileDialogNameStr);
    if (dialog->ShowModal() == wxID_OK)
        TextCtrl4->SetValue(dialog->GetPath());
    dialog->Destroy();
}

void QD_ETH_ManagerDialog::OnFirmwareUpdateClick(wxCommandEvent&)
{
    // A row selected in the device table does not stop the update: a plain
    // click on a device selects its whole row and has already copied its
    // addresses into the page's fields, which are the update's only input.
    const std::string ip = Utf8(TextCtrl3->GetValue());
    const std::string mac = Utf8(TextCtrl2->GetValue());
    const std::string file = Utf8(TextCtrl4->GetValue());

    const wxString command = wxString::FromUTF8(flash_command_line(ip, mac, file));
    AppendLog(command);

    MyPipedProcess* process = new MyPipedProcess(this, command, firmwareTimeoutMs);
    // Read as qdeflash will read it; an unreadable file gets no summary.
    const wxULongLong imageSize = wxFileName::GetSize(TextCtrl4->GetValue());
    if (imageSize != wxInvalidSize) process->SetImageSize(imageSize.GetValue());
    // Registered and timed before the start: a child that has ended by the
    // time the start returns has its end handled inside the start, and the
    // process object is gone afterwards.
    RegisterRunningProcess(process);
    const bool timed = process->StartSilenceTimer();

    // qdeflash gets exactly the fields' texts as its arguments; no shell is
    // involved. It must not outlive the manager, however the manager ends:
    // it would go on broadcasting and holding ports 67 and 69.
    long pid = 0;
    const std::string program = FindFlashProgram();
    if (!program.empty()) {
        const std::vector<std::string> args = flash_arguments(program, ip, mac, file);
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        pid = qde::platform::start_tied_child([&] { return wxExecute(argv.data(), wxEXEC_ASYNC, process); });
    }

    if (pid == 0) {
        EndRunningProcess(process);
        AppendLog(wxString::Format("Execution of '%s' failed.", command));
        delete process;
        return;
    }
    if (!timed)
        AppendLog(_("Timer timeout could not be started"), wxColour(_("RED")));
}

void QD_ETH_ManagerDialog::RegisterRunningProcess(MyPipedProcess* process)
{
    // One update at a time: qdeflash needs ports 67 and 69 for itself, so a
    // second one could only fail.
    flashProcess = process;
    Button3->Disable();
    wakeupTimer.Start(100);
}

void QD_ETH_ManagerDialog::EndRunningProcess(MyPipedProcess* process)
{
    if (process != flashProcess)
        return;
    flashProcess = nullptr;
    wakeupTimer.Stop();
    Button3->Enable();
}

void QD_ETH_ManagerDialog::StopRunningProcesses()
{
    if (!flashProcess)
        return;
    wakeupTimer.Stop();
    qde::platform::stop_children({flashProcess->GetPid()}, kStopGrace);
    // The child is gone but its end is still to be delivered, after this
    // window: the process object then only frees itself.
    flashProcess->Orphan();
    flashProcess = nullptr;
}

void QD_ETH_ManagerDialog::OnIdle(wxIdleEvent& event)
{
    // Each call reads at most one line per stream; while lines keep coming,
    // ask for more idle time.
    if (flashProcess && flashProcess->PollOutput())
        event.RequestMore();
    event.Skip();
}

// Keeps idle events, and with them the poll in OnIdle, coming while the user
// does nothing.
void QD_ETH_ManagerDialog::OnWakeUpTimer(wxTimerEvent&)
{
    wxWakeUpIdle();
}
