#pragma once
// GUI test harness: drives the real main window under Xvfb.
//
// Link it and bring no main of your own; the harness's main starts the
// toolkit and runs GoogleTest:
//   qde_add_test(my_gui_test LABEL gui NO_MAIN SOURCES my_gui_test.cpp LIBS qde_gui_harness)
//
// A test derives from ManagerDialogTest, which builds a fresh
// QD_ETH_ManagerDialog (shown modeless, so the test keeps control), captures
// every modal dialog for the test's lifetime and destroys the window after it:
//
//   TEST_F(ManagerDialogTest, ClearLogEmptiesTheLog) {
//     dialog->AppendLog("hello");
//     Click("ID_BUTTON9");                       // a real wxEVT_BUTTON from the button
//     EXPECT_EQ(LogText(), "");
//   }
//
// Controls are found by window name (the name of their id, "ID_BUTTON1").
// Click/SelectComboItem/ClickGridCell send the event the control itself would
// send; a click on a disabled control fails the test, as a user could not make
// it. MouseClick moves the real pointer (XTest) for what only the toolkit's own
// mouse handling shows. Pump() runs the event loop until it is idle;
// PumpUntil() until a condition holds, bounded in time.
//
// Modal dialogs never block: `modals` records each one (kind, caption, text)
// and answers it without showing it. By default message boxes answer wxID_OK,
// file dialogs and other dialogs wxID_CANCEL. Queue other answers first:
//   modals.AnswerNextFileDialog("/tmp/image.qdf");   // OK with that path
//   modals.AnswerNextMessage(wxID_NO);
//   modals.OnNextDialog([](wxDialog& d) { ...inspect d...; return wxID_CANCEL; });
//
// Messages of the toolkit's log (wxLogError and friends) are captured, not
// shown: TakeLogMessages(). Failed wxASSERTs fail the running test.
#include "manager/manager_dialog.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/window.h>

#include <chrono>
#include <deque>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Readable failure messages for the toolkit's value types.
inline void PrintTo(const wxString& s, std::ostream* os) { *os << '"' << s.utf8_str() << '"'; }
inline void PrintTo(const wxColour& c, std::ostream* os)
{
    if (c.IsOk())
        *os << c.GetAsString(wxC2S_HTML_SYNTAX).utf8_str();
    else
        *os << "(no colour)";
}
inline void PrintTo(const wxPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const wxSize& s, std::ostream* os) { *os << s.x << " x " << s.y; }

namespace qde::gui {

// ---- Toolkit and event loop --------------------------------------------------

// Empty when the toolkit runs, otherwise why it does not.
std::string toolkit_problem();

// Runs the event loop until every pending event has been handled and the loop
// goes idle (idle handlers included). Bounded by 10 s; returns false if the
// loop never went idle in that time.
bool Pump();

// Runs the event loop until cond() holds; checks after every batch of events
// and at least every 10 ms. Returns false if it still does not hold after limit.
bool PumpUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// ---- Finding controls ----------------------------------------------------------

// The window called name among top's descendants (or top itself), or nullptr.
wxWindow* FindByName(wxWindow* top, const wxString& name);

// The control called name, of kind T. Fails the test (by throwing, which
// GoogleTest reports with the message) when it is missing or of another kind.
template <class T>
T& Get(wxWindow* top, const wxString& name)
{
    wxWindow* w = FindByName(top, name);
    if (!w) throw std::runtime_error("no window named " + name.ToStdString());
    T* t = dynamic_cast<T*>(w);
    if (!t)
        throw std::runtime_error("window " + name.ToStdString() + " is a " +
                                 wxString(w->GetClassInfo()->GetClassName()).ToStdString());
    return *t;
}

// ---- Real events ----------------------------------------------------------------

// wxEVT_BUTTON from the button, as a mouse click would send it.
void Click(wxWindow* top, const wxString& name);
// Selects item index in a combo box and sends its wxEVT_COMBOBOX.
void SelectComboItem(wxWindow* top, const wxString& name, int index);
// wxEVT_GRID_CELL_LEFT_CLICK for the cell; when no handler takes it (or one
// skips it) the grid's own reaction follows: cursor to the cell, row selected.
void ClickGridCell(wxWindow* top, const wxString& name, int row, int col);
// wxEVT_LEFT_DCLICK on the named window itself (for a grid: the grid, not its cell area).
void DoubleClickWindow(wxWindow* top, const wxString& name);
// Moves the real pointer to point (client coordinates of w), clicks (or double
// clicks) the left button and pumps until the toolkit has handled it.
void MouseClick(wxWindow& w, wxPoint point, bool dclick = false);

// ---- Modal dialogs ------------------------------------------------------------

struct CapturedDialog {
    enum class Kind { Message, File, Other };
    Kind kind;
    wxString caption;  // the dialog's title
    wxString message;  // message text (message boxes), prompt (file dialogs)
    long style;        // the dialog's window style (wxYES_NO, wxFD_OPEN, ...)
    int answer;        // what ShowModal returned
};

class ModalCapture : public wxModalDialogHook {
public:
    ModalCapture();
    ~ModalCapture() override;

    // Answers for the next dialogs of each kind, first in first out.
    void AnswerNextMessage(int id);
    void AnswerNextFileDialog(const wxString& path);
    // The next dialog of any kind goes to fn (it is fully built, not shown);
    // fn's result is what ShowModal returns. wxID_NONE lets the dialog show
    // for real; the test must then end it itself (CallAfter + Close/EndModal).
    void OnNextDialog(std::function<int(wxDialog&)> fn);

    const std::vector<CapturedDialog>& seen() const { return seen_; }
    void clear() { seen_.clear(); }

protected:
    int Enter(wxDialog* dialog) override;

private:
    std::deque<int> messageAnswers_;
    std::deque<wxString> filePaths_;
    std::deque<std::function<int(wxDialog&)>> custom_;
    std::vector<CapturedDialog> seen_;
};

// ---- Toolkit log ----------------------------------------------------------------

struct LogMessage {
    unsigned long level;  // wxLOG_Error, wxLOG_Warning, ...
    wxString text;
};
// Messages logged since the last call, oldest first.
std::vector<LogMessage> TakeLogMessages();

// ---- The log view -------------------------------------------------------------

// Everything the log shows, and the colour of the character at pos.
wxString LogText(wxWindow* top);
wxColour LogColourAt(wxWindow* top, long pos);

// ---- Fixture ----------------------------------------------------------------

class ManagerDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T& Get(const wxString& name) { return qde::gui::Get<T>(dialog, name); }
    void Click(const wxString& name) { qde::gui::Click(dialog, name); }
    void SelectComboItem(const wxString& name, int index) { qde::gui::SelectComboItem(dialog, name, index); }
    void ClickGridCell(int row, int col) { qde::gui::ClickGridCell(dialog, "ID_GRID1", row, col); }
    wxString LogText() { return qde::gui::LogText(dialog); }
    wxColour LogColourAt(long pos) { return qde::gui::LogColourAt(dialog, pos); }

    QD_ETH_ManagerDialog* dialog = nullptr;
    ModalCapture modals;
};

}  // namespace qde::gui
