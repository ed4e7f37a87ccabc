/*
 * Runs the whole gtest suite inside a started wxWidgets application and gives tests helpers to
 * drive it. The helpers pump the event loop until a condition holds, find controls by name, send
 * them the events a user's action would raise, answer modal dialogs from queued answers and
 * collect what the toolkit logs. RunAllTestsUnderToolkit must run first: it stores in a shared
 * string why the toolkit could not start, which toolkit_problem returns and the fixture checks
 * before creating the manager dialog. Toolkit log records go to a shared vector that
 * TakeLogMessages drains, and toolkit assertions become test failures. The fixture's teardown
 * destroys the dialog and pumps until no top-level window remains.
 */
#include "tests/gui_support/gui_harness.h"

#include "manager/gtk_style.h"
#include "tests/support/require.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>

namespace qde::gui {

namespace {

// Keeps its default text until startup succeeds. An empty string means the toolkit is running.
std::string g_toolkitProblem = "the toolkit was not started";
std::vector<LogMessage> g_logMessages;

class HarnessApp : public wxApp {
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        ApplyCompactControlStyle();
        // Tests create and destroy windows freely; no last window ends anything.
        SetExitOnFrameDelete(false);
        return true;
    }
};

// Keeps what the toolkit logs for the tests to read, instead of showing it
// in message boxes that would wait for a click.
class CapturingLog : public wxLog {
protected:
    // Stores the level and text for TakeLogMessages and also echoes them to stderr so they appear
    // in the test output.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        g_logMessages.push_back({level, msg});
        std::fprintf(stderr, "[toolkit log] %s\n", static_cast<const char*>(msg.utf8_str()));
    }
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    // The failure is reported at the toolkit's file and line. It is non-fatal, so the test goes on
    // running.
    ADD_FAILURE_AT(static_cast<const char*>(file.utf8_str()), line)
        << "toolkit assertion failed in " << func << ": " << cond << (msg.empty() ? "" : " - ") << msg;
}

}  // namespace

std::string toolkit_problem()
{
    return g_toolkitProblem;
}

// Used by the harness's main.
int RunAllTestsUnderToolkit(int argc, char** argv)
{
    // The instance must be set before wxEntryStart so that wxTheApp is this application when
    // CallOnInit runs.
    wxApp::SetInstance(new HarnessApp);
    if (!wxEntryStart(argc, argv)) {
        g_toolkitProblem = "wxWidgets could not start (is DISPLAY a working X server?)";
    } else if (!wxTheApp->CallOnInit()) {
        g_toolkitProblem = "the test application did not initialise";
    } else {
        g_toolkitProblem.clear();
        // SetActiveTarget returns the previous log target, which is deleted here.
        delete wxLog::SetActiveTarget(new CapturingLog);
        wxSetAssertHandler(FailOnAssert);
    }
    // Tests run even if startup failed. Each one then fails in SetUp with the reason stored above.
    const int rc = RUN_ALL_TESTS();
    // Shutdown runs only when startup succeeded, so it never touches an application that was not
    // initialised.
    if (g_toolkitProblem.empty()) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return rc;
}

// ---- Event loop ---------------------------------------------------------------

bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit)
{
    // If the condition already holds, no nested loop is started.
    if (cond()) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    wxGUIEventLoop loop;
    bool met = false;
    auto check = [&] {
        // A timer or idle event still queued after ScheduleExit must not check again or schedule a
        // second exit.
        if (!loop.IsRunning()) return;
        if (cond()) {
            met = true;
            loop.ScheduleExit();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            loop.ScheduleExit();
        }
    };
    auto onIdle = [&](wxIdleEvent& event) {
        // Skip lets other idle handlers, such as the counter in Pump, see the same event.
        event.Skip();
        check();
    };
    // wx sends idle events only when the queue empties, so a 10 ms timer keeps checking the
    // condition and the deadline while nothing else happens.
    auto onTick = [&](wxTimerEvent&) { check(); };
    wxTimer tick;
    tick.Bind(wxEVT_TIMER, onTick);
    wxTheApp->Bind(wxEVT_IDLE, onIdle);
    tick.Start(10);
    wxWakeUpIdle();
    loop.Run();
    tick.Stop();
    wxTheApp->Unbind(wxEVT_IDLE, onIdle);
    // The condition is checked once more because it may have become true just as the deadline
    // ended the loop.
    return met || cond();
}

bool Pump()
{
    // Two idle rounds: what the first round's idle handlers post or schedule
    // (deferred calls, pending deletions) is handled in the second.
    int idleRounds = 0;
    auto countIdle = [&](wxIdleEvent& event) {
        event.Skip();
        ++idleRounds;
    };
    wxTheApp->Bind(wxEVT_IDLE, countIdle);
    // This returns false if two idle rounds do not happen within PumpUntil's default limit.
    const bool idle = PumpUntil([&] { return idleRounds >= 2; });
    wxTheApp->Unbind(wxEVT_IDLE, countIdle);
    return idle;
}

// ---- Finding controls ------------------------------------------------------------

wxWindow* FindByName(wxWindow* top, const wxString& name)
{
    if (!top) return nullptr;
    // The top window itself is checked first, then the search covers the windows beneath it.
    if (top->GetName() == name) return top;
    return wxWindow::FindWindowByName(name, top);
}

// ---- Real events --------------------------------------------------------------

namespace {
void RequireEnabled(wxWindow& w, const wxString& name)
{
    if (!w.IsEnabled())
        throw std::runtime_error(name.ToStdString() + " is disabled; a user could not operate it");
}
}  // namespace

// The button event is sent straight to the button's handlers, so no pointer position or focus is
// involved. A disabled button throws instead of being clicked.
void Click(wxWindow* top, const wxString& name)
{
    auto& button = Get<wxButton>(top, name);
    RequireEnabled(button, name);
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.HandleWindowEvent(event);
}

void SelectComboItem(wxWindow* top, const wxString& name, int index)
{
    auto& combo = Get<wxComboBox>(top, name);
    RequireEnabled(combo, name);
    if (index < 0 || static_cast<unsigned>(index) >= combo.GetCount())
        throw std::runtime_error(name.ToStdString() + " has no item " + std::to_string(index));
    // The selection is set before the event is sent so handlers that read the combo see the new
    // item. The event then carries the same index and text.
    combo.SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo.GetId());
    event.SetInt(index);
    event.SetString(combo.GetString(index));
    event.SetEventObject(&combo);
    combo.HandleWindowEvent(event);
}

void ClickGridCell(wxWindow* top, const wxString& name, int row, int col)
{
    auto& grid = Get<wxGrid>(top, name);
    RequireEnabled(grid, name);
    if (row < 0 || row >= grid.GetNumberRows() || col < 0 || col >= grid.GetNumberCols())
        throw std::runtime_error(name.ToStdString() + " has no cell " + std::to_string(row) + "," +
                                 std::to_string(col));
    wxGridEvent event(grid.GetId(), wxEVT_GRID_CELL_LEFT_CLICK, &grid, row, col, -1, -1, true);
    // If no handler processed the click, its usual effect is applied by hand: the cursor moves to
    // the cell and, in row-selection mode, the row is selected.
    if (!grid.HandleWindowEvent(event)) {
        grid.ClearSelection();
        grid.SetGridCursor(row, col);
        if (grid.GetSelectionMode() == wxGrid::wxGridSelectRows) grid.SelectRow(row);
    }
}

void DoubleClickWindow(wxWindow* top, const wxString& name)
{
    wxWindow* w = FindByName(top, name);
    if (!w) throw std::runtime_error("no window named " + name.ToStdString());
    RequireEnabled(*w, name);
    wxMouseEvent event(wxEVT_LEFT_DCLICK);
    event.SetEventObject(w);
    event.SetId(w->GetId());
    // Marks the left button as down for handlers that query the button state.
    event.m_leftDown = true;
    w->HandleWindowEvent(event);
}

// Unlike the helpers above, this simulates real pointer input at a screen position. Pumping after
// the move and after the click lets each be handled before the next step and before the caller
// checks results.
void MouseClick(wxWindow& w, wxPoint point, bool dclick)
{
    wxUIActionSimulator sim;
    sim.MouseMove(w.ClientToScreen(point));
    Pump();
    if (dclick)
        sim.MouseDblClick();
    else
        sim.MouseClick();
    Pump();
}

// ---- Modal dialogs ------------------------------------------------------------

ModalCapture::ModalCapture()
{
    Register();
}

ModalCapture::~ModalCapture() = default;

void ModalCapture::AnswerNextMessage(int id)
{
    // Answers are used one per message dialog, in the order the dialogs appear.
    messageAnswers_.push_back(id);
}

void ModalCapture::AnswerNextFileDialog(const wxString& path)
{
    // Paths are used one per file dialog, in the order the dialogs appear.
    filePaths_.push_back(path);
}

void ModalCapture::OnNextDialog(std::function<int(wxDialog&)> fn)
{
    // Handlers are used one per dialog of any kind, ahead of the queued answers.
    custom_.push_back(std::move(fn));
}

int ModalCapture::Enter(wxDialog* dialog)
{
    // A dialog that is neither a message nor a file dialog is recorded as Other and answered with
    // cancel.
    CapturedDialog seen{CapturedDialog::Kind::Other, dialog->GetTitle(), wxString(), dialog->GetWindowStyle(),
                        wxID_CANCEL};
    if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        seen.kind = CapturedDialog::Kind::Message;
        seen.message = message->GetMessage();
        // The extended message is appended after a blank line so tests can match the whole text
        // the user would read.
        if (!message->GetExtendedMessage().empty()) seen.message += "\n\n" + message->GetExtendedMessage();
        seen.style = message->GetMessageDialogStyle();
        // With no queued answer, a message dialog is answered OK.
        seen.answer = wxID_OK;
    } else if (auto* file = dynamic_cast<wxFileDialogBase*>(dialog)) {
        seen.kind = CapturedDialog::Kind::File;
        seen.message = file->GetMessage();
    }

    // A custom handler's result is returned as it is, even wxID_NONE, and no queued answer is used
    // for that dialog.
    if (!custom_.empty()) {
        auto fn = std::move(custom_.front());
        custom_.pop_front();
        seen.answer = fn(*dialog);
        seen_.push_back(seen);
        return seen.answer;  // wxID_NONE shows the dialog, as the test asked
    }
    // Message answers apply only to message dialogs, so a file dialog in between does not use one
    // up.
    if (seen.kind == CapturedDialog::Kind::Message && !messageAnswers_.empty()) {
        seen.answer = messageAnswers_.front();
        messageAnswers_.pop_front();
    } else if (seen.kind == CapturedDialog::Kind::File && !filePaths_.empty()) {
        // GTK's chooser selects a file asynchronously and only one that exists.
        auto* file = static_cast<wxFileDialogBase*>(dialog);
        const wxString path = filePaths_.front();
        filePaths_.pop_front();
        file->SetPath(path);
        // Waits up to 5 s for the dialog to report the path. If it never does, the answer stays
        // cancel and the test fails.
        if (PumpUntil([&] { return file->GetPath() == path; }, std::chrono::seconds(5))) {
            seen.answer = wxID_OK;
        } else {
            ADD_FAILURE() << "the file dialog \"" << seen.caption << "\" would not select " << path
                          << " (GTK selects only files that exist)";
        }
    }
    seen_.push_back(seen);
    // wxID_NONE would let the dialog show and wait for a click that never comes.
    return seen.answer == wxID_NONE ? wxID_CANCEL : seen.answer;
}

// ---- Toolkit log ----------------------------------------------------------------

std::vector<LogMessage> TakeLogMessages()
{
    // Flushing first makes buffered records reach DoLogRecord. The swap then empties the shared
    // vector for the next caller.
    if (wxLog* log = wxLog::GetActiveTarget()) log->Flush();
    std::vector<LogMessage> out;
    out.swap(g_logMessages);
    return out;
}

// ---- The log view -------------------------------------------------------------

wxString LogText(wxWindow* top)
{
    // The log view is the LogControl named ID_TEXTCTRL1.
    return Get<LogControl>(top, "ID_TEXTCTRL1").GetValue();
}

wxColour LogColourAt(wxWindow* top, long pos)
{
    wxTextAttr attr;
    // If the control reports no style at the position, this throws rather than returning a default
    // colour.
    if (!Get<LogControl>(top, "ID_TEXTCTRL1").GetStyle(pos, attr))
        throw std::runtime_error("the log reports no style at " + std::to_string(pos));
    return attr.GetTextColour();
}

// ---- Fixture ----------------------------------------------------------------

void ManagerDialogTest::SetUp()
{
    QDE_REQUIRE_DISPLAY();
    ASSERT_EQ(toolkit_problem(), "");
    // Drops what earlier tests logged so this test sees only its own messages.
    TakeLogMessages();
    dialog = new QD_ETH_ManagerDialog(nullptr);
    dialog->Show();
    // Pumps so the dialog's startup events are handled before the test starts.
    ASSERT_TRUE(Pump());
}

void ManagerDialogTest::TearDown()
{
    // If SetUp stopped before creating the dialog, there is nothing to destroy.
    if (!dialog) return;
    // Destroy only schedules deletion, which happens at idle time during the pumping below.
    dialog->Destroy();
    dialog = nullptr;
    // Windows are deleted at idle time; anything a test left open (a dialog
    // that was never deleted, say) shows up here.
    EXPECT_TRUE(PumpUntil([] { return wxTopLevelWindows.IsEmpty(); }))
        << wxTopLevelWindows.GetCount() << " top-level window(s) still exist after the test, the first titled \""
        << wxTopLevelWindows.GetFirst()->GetData()->GetLabel() << "\"";
}

}  // namespace qde::gui
