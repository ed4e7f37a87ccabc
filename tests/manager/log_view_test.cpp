// The log: where AppendLog puts its line breaks, which text carries a colour,
// and Clear Log.
#include "tests/gui_support/gui_harness.h"

#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <string>

using qde::gui::ManagerDialogTest;

namespace {
// Appends text straight to the log control instead of through AppendLog, so no break is put before
// it and no colour is set: the text continues whatever line the log ends with.
void Plain(QD_ETH_ManagerDialog* dialog, const wxString& text)
{
    qde::gui::Get<LogControl>(dialog, "ID_TEXTCTRL1").AppendText(text);
}
}  // namespace

// AppendLog puts its break before each message, not after, so the log begins with an empty line.
TEST_F(ManagerDialogTest, AppendLogStartsEachMessageOnANewLine)
{
    EXPECT_EQ(LogText(), "");
    dialog->AppendLog("first");
    EXPECT_EQ(LogText(), "\nfirst");  // an empty first line, never a trailing break
    dialog->AppendLog("second");
    EXPECT_EQ(LogText(), "\nfirst\nsecond");
    // Even an empty message gets its leading break, which is the only way the log comes to end
    // with one.
    dialog->AppendLog("");
    EXPECT_EQ(LogText(), "\nfirst\nsecond\n");
}

TEST_F(ManagerDialogTest, PlainAppendsContinueTheCurrentLine)
{
    // Plain supplies its own leading break here; the second call continues the line, leaving two
    // spaces between the dots and the word.
    Plain(dialog, "\nTrying to connect (timeout = 10 sec) ... ");
    Plain(dialog, " succeeded");
    // A coloured message still starts a new line, while the plain tail after it stays on that
    // message's line.
    dialog->AppendLog("Update firmware: failed", wxColour("RED"));
    Plain(dialog, " (plain tail)");
    EXPECT_EQ(LogText(), "\nTrying to connect (timeout = 10 sec) ...  succeeded\nUpdate firmware: failed (plain tail)");
}

TEST_F(ManagerDialogTest, OnlyTheMessageCarriesItsColour)
{
    const wxColour red("RED");
    Plain(dialog, "\nplain before");
    dialog->AppendLog("in red", red);
    Plain(dialog, " plain after");
    dialog->AppendLog("default colour");

    const wxString text = LogText();
    // The colour of plain text serves as the default; it must differ from red, or the checks below
    // prove nothing.
    const wxColour normal = LogColourAt(text.find("plain before"));
    EXPECT_NE(normal, red);
    EXPECT_EQ(LogColourAt(text.find("in red")), red);
    EXPECT_EQ(LogColourAt(text.find("in red") + 5), red);  // the last character of the message
    EXPECT_EQ(LogColourAt(text.find("plain after") + 1), normal);
    // A message given without a colour does not reuse the last colour given.
    EXPECT_EQ(LogColourAt(text.find("default colour")), normal);
}

TEST_F(ManagerDialogTest, ClearLogEmptiesTheLogAndTheNextMessageStartsAfresh)
{
    Click("ID_BUTTON9");  // on an empty log: nothing happens
    EXPECT_EQ(LogText(), "");

    // Coloured text followed by plain text, so clearing has to drop both the text and its colour.
    dialog->AppendLog("old", wxColour("RED"));
    Plain(dialog, "\nmore");
    Click("ID_BUTTON9");
    EXPECT_EQ(LogText(), "");

    // After a clear the log behaves as new: the message starts with its own break, and offset 1,
    // its first letter, must not keep the red of the cleared text.
    dialog->AppendLog("new");
    EXPECT_EQ(LogText(), "\nnew");
    EXPECT_NE(LogColourAt(1), wxColour("RED"));
}

TEST_F(ManagerDialogTest, LogCannotBeTypedInto)
{
    auto& log = Get<LogControl>("ID_TEXTCTRL1");
    EXPECT_FALSE(log.IsEditable());
    EXPECT_TRUE(log.IsMultiLine());
}

namespace {

// The log's context menu and its keyboard: saving the log, and Ctrl+L.
class LogMenu : public ManagerDialogTest {
protected:
    // Gives each test a directory of its own: CreateTempFileName makes a unique empty file, which
    // is removed so that its path can be made into the directory.
    void SetUp() override
    {
        ManagerDialogTest::SetUp();
        // If the base setup failed or skipped, dir_ stays empty and TearDown removes nothing.
        if (HasFatalFailure() || IsSkipped()) return;
        dir_ = wxFileName::CreateTempFileName("qde-log");
        wxRemoveFile(dir_);
        ASSERT_TRUE(wxFileName::Mkdir(dir_));
    }
    void TearDown() override
    {
        if (!dir_.empty()) wxFileName::Rmdir(dir_, wxPATH_RMDIR_RECURSIVE);
        ManagerDialogTest::TearDown();
    }

    // A right click on the log opens its menu; Up picks its last item, "Save
    // Log As...", and Return chooses it. The file dialog is answered with path.
    void SaveLogAs(const wxString& path)
    {
        // The path is set before the click, as the file dialog opens during the pumping below.
        modals.AnswerNextFileDialog(path);
        auto& log = Get<LogControl>("ID_TEXTCTRL1");
        wxUIActionSimulator input;
        wxString itemLabel;
        wxTimer pick;
        pick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            input.Char(WXK_UP);
            input.Char(WXK_RETURN);
        });
        // The menu runs a loop of its own, in which the timer fires.
        auto onOpen = [&](wxMenuEvent& event) {
            event.Skip();
            if (event.GetMenu() && event.GetMenu()->GetMenuItemCount() > 0) {
                // The last item's label is kept so the test can check that Up and Return chose
                // Save Log As and not another entry.
                wxMenuItem* last = event.GetMenu()->FindItemByPosition(event.GetMenu()->GetMenuItemCount() - 1);
                itemLabel = last->GetItemLabelText();
            }
            // The 200 ms delay lets the menu finish showing before the keys arrive.
            pick.StartOnce(200);
        };
        log.Bind(wxEVT_MENU_OPEN, onOpen);
        // The pointer is moved into the log and the move pumped first, so the right click lands on
        // the log.
        input.MouseMove(log.ClientToScreen(wxPoint(40, 20)));
        qde::gui::Pump();
        // Dialogs seen so far; one more means the menu item opened the file dialog.
        const size_t seen = modals.seen().size();
        input.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(qde::gui::PumpUntil([&] { return modals.seen().size() > seen; }))
            << "no file dialog came from the log's menu";
        log.Unbind(wxEVT_MENU_OPEN, onOpen);
        EXPECT_EQ(itemLabel, "Save Log As...");
        qde::gui::Pump();
    }

    // Reads the whole file as bytes, 4096 at a time, until Read returns 0.
    static std::string Read(const wxString& path)
    {
        wxFFile file(path, "rb");
        std::string bytes;
        char chunk[4096];
        size_t n;
        while ((n = file.Read(chunk, sizeof chunk)) > 0) bytes.append(chunk, n);
        return bytes;
    }

    wxString dir_;
};

TEST_F(LogMenu, SaveLogAsWritesTheWholeTextExactlyAsUtf8)
{
    const wxString path = dir_ + "/session.log";
    // An older, longer file of that name is replaced, not overwritten in part.
    wxFFile(path, "wb").Write(std::string(10000, 'x').c_str(), 10000);
    Plain(dialog, "\nTrying to connect (timeout = 10 sec) ... ");
    Plain(dialog, " succeeded");
    dialog->AppendLog("Update firmware: failed", wxColour("RED"));
    // Text beyond ASCII, a tab and a CR LF pair, so any encoding other than UTF-8 or any change of
    // line ends shows in the bytes.
    Plain(dialog, wxString::FromUTF8("\nGr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9D\x84\x9E\tTab\r\nCR LF"));
    const wxString shown = Get<LogControl>("ID_TEXTCTRL1").GetValue();

    SaveLogAs(path);
    ASSERT_FALSE(modals.seen().empty());
    EXPECT_EQ(modals.seen().back().kind, qde::gui::CapturedDialog::Kind::File);
    EXPECT_TRUE(modals.seen().back().style & wxFD_SAVE);
    const wxScopedCharBuffer expected = shown.utf8_str();
    EXPECT_EQ(Read(path), std::string(expected.data(), expected.length()));
    // A successful save shows no message box, so only the file dialog is counted.
    EXPECT_EQ(modals.seen().size(), 1u) << "a message box came after the save";
}

TEST_F(LogMenu, AWriteErrorIsReportedWithItsReason)
{
    Plain(dialog, "\nsomething to save");
    // /dev/full opens, but every write to it fails for lack of space, so the save's error path
    // runs.
    SaveLogAs("/dev/full");
    ASSERT_EQ(modals.seen().size(), 2u);
    EXPECT_EQ(modals.seen()[1].kind, qde::gui::CapturedDialog::Kind::Message);
    // The system's words for a full disk: Linux's, or Windows's under Wine.
    const wxString message = modals.seen()[1].message;
    EXPECT_TRUE(message == "The log could not be saved to /dev/full:\nNo space left on device" ||
                message == "The log could not be saved to /dev/full:\nDisk full")
        << message;
    EXPECT_EQ(LogText(), "\nsomething to save");
}

TEST_F(LogMenu, CtrlLClearsTheLogFromAnyField)
{
    Plain(dialog, "\nsomething");
    auto& field = Get<wxTextCtrl>("ID_TEXTCTRL3");
    const wxString before = field.GetValue();
    field.SetFocus();
    // Waits for focus so that Ctrl+L is pressed in that field.
    ASSERT_TRUE(qde::gui::PumpUntil([&] { return field.HasFocus(); }));
    wxUIActionSimulator().Char('l', wxMOD_CONTROL);
    EXPECT_TRUE(qde::gui::PumpUntil([&] { return LogText().empty(); }));
    EXPECT_EQ(field.GetValue(), before);
}

}  // namespace
