// The harness's own promises: modal dialogs are captured and answered, the
// pump is bounded, real pointer clicks reach the toolkit, misuse is reported.
#include "tests/gui_support/gui_harness.h"

#include <gtest/gtest-spi.h>
#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>

using qde::gui::CapturedDialog;
using qde::gui::ManagerDialogTest;

TEST_F(ManagerDialogTest, MessageBoxesAreRecordedAndAnsweredAsTold)
{
    // The queued wxID_NO answers only this box, and wxMessageBox turns it into wxNO.
    modals.AnswerNextMessage(wxID_NO);
    EXPECT_EQ(wxMessageBox("Too many devices selected", "Alert !", wxYES_NO | wxICON_WARNING, dialog), wxNO);
    // Unqueued answers default to OK.
    EXPECT_EQ(wxMessageBox("Second", "Caption 2", wxOK, dialog), wxOK);

    ASSERT_EQ(modals.seen().size(), 2u);
    EXPECT_EQ(modals.seen()[0].kind, CapturedDialog::Kind::Message);
    EXPECT_EQ(modals.seen()[0].caption, "Alert !");
    EXPECT_EQ(modals.seen()[0].message, "Too many devices selected");
    // Style is tested by its bit, since wxICON_WARNING is set as well.
    EXPECT_TRUE(modals.seen()[0].style & wxYES_NO);
    EXPECT_EQ(modals.seen()[1].caption, "Caption 2");
}

TEST_F(ManagerDialogTest, FileDialogsReturnTheGivenPathOrCancel)
{
    // The temporary file only reserves a unique name. It is removed so that a directory with a
    // space in its name can take that name.
    const wxString dir = wxFileName::CreateTempFileName("qde-harness");
    wxRemoveFile(dir);
    ASSERT_TRUE(wxFileName::Mkdir(dir + " with space"));
    const wxString path = dir + " with space/image.qdf";
    wxFFile(path, "w").Write("x");
    modals.AnswerNextFileDialog(path);
    {
        wxFileDialog open(dialog, "Open firmware", "", "", "Firmware files [*.qdf] |*.qdf", wxFD_OPEN);
        ASSERT_EQ(open.ShowModal(), wxID_OK);
        EXPECT_EQ(open.GetPath(), path);
    }
    // With no path queued, the second dialog takes the file dialogs' default, wxID_CANCEL.
    wxFileName::Rmdir(dir + " with space", wxPATH_RMDIR_RECURSIVE);
    {
        wxFileDialog open(dialog, "Open again", "", "", "*.*", wxFD_OPEN);
        EXPECT_EQ(open.ShowModal(), wxID_CANCEL);
    }
    ASSERT_EQ(modals.seen().size(), 2u);
    EXPECT_EQ(modals.seen()[0].kind, CapturedDialog::Kind::File);
    // For a file dialog, message holds the prompt given to its constructor.
    EXPECT_EQ(modals.seen()[0].message, "Open firmware");
    EXPECT_EQ(modals.seen()[1].answer, wxID_CANCEL);
}

TEST_F(ManagerDialogTest, PumpUntilIsBoundedAndSeesDeferredWork)
{
    bool done = false;
    // CallAfter defers the lambda to the event loop, so done turns true only while PumpUntil
    // pumps.
    dialog->CallAfter([&] { done = true; });
    EXPECT_TRUE(qde::gui::PumpUntil([&] { return done; }));
    // A condition that never holds gives false once the 50 ms limit passes.
    EXPECT_FALSE(qde::gui::PumpUntil([] { return false; }, std::chrono::milliseconds(50)));
}

TEST_F(ManagerDialogTest, RealPointerClickOnACellReachesTheGrid)
{
    auto& grid = Get<wxGrid>("ID_GRID1");
    int clickedRow = -1, clickedCol = -1;
    grid.Bind(wxEVT_GRID_CELL_LEFT_CLICK, [&](wxGridEvent& event) {
        clickedRow = event.GetRow();
        clickedCol = event.GetCol();
        event.Skip();
    });
    const wxRect cell = grid.CellToRect(2, 1);  // in the cell area's own coordinates
    // The rectangle is in the grid window's coordinates, so the click goes to that window and not
    // the grid. The 5, 5 offset keeps the point off the cell's border.
    qde::gui::MouseClick(*grid.GetGridWindow(), cell.GetPosition() + wxPoint(5, 5));
    // The real pointer click arrives through the display server, so the test waits until the
    // handler has run.
    ASSERT_TRUE(qde::gui::PumpUntil([&] { return clickedRow >= 0; }));
    EXPECT_EQ(clickedRow, 2);
    EXPECT_EQ(clickedCol, 1);
}

TEST_F(ManagerDialogTest, DisabledControlsCannotBeOperated)
{
    ASSERT_FALSE(Get<wxButton>("ID_BUTTON6").IsEnabled());
    EXPECT_THROW(Click("ID_BUTTON6"), std::runtime_error);
    EXPECT_THROW(Click("ID_NO_SUCH_CONTROL"), std::runtime_error);
    // The window exists but is no wxButton, so the dynamic_cast in Get fails.
    EXPECT_THROW(Get<wxButton>("ID_GRID1"), std::runtime_error);
}

TEST_F(ManagerDialogTest, FailedToolkitAssertionsFailTheTest)
{
    // This passes only if the statement records a nonfatal failure whose message contains
    // "deliberate".
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate"), "deliberate");
}
