// The About dialog: its logo from "qdep.qdp" in whatever image format, or
// none, and its texts.
#include "tests/gui_support/gui_harness.h"

#include "manager/about_dialog.h"

#include <wx/dialog.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

using qde::gui::ManagerDialogTest;

namespace {

// Runs the test in a fresh, empty working directory, since that is where
// the About dialog looks for its logo.
class AboutTest : public ManagerDialogTest {
protected:
    void SetUp() override
    {
        ManagerDialogTest::SetUp();
        previous_ = wxGetCwd();
        dir_ = wxFileName::CreateTempFileName("qde-about");
        wxRemoveFile(dir_);
        ASSERT_TRUE(wxFileName::Mkdir(dir_));
        ASSERT_TRUE(wxSetWorkingDirectory(dir_));
    }
    void TearDown() override
    {
        if (!previous_.empty()) wxSetWorkingDirectory(previous_);
        if (!dir_.empty()) wxFileName::Rmdir(dir_, wxPATH_RMDIR_RECURSIVE);
        ManagerDialogTest::TearDown();
    }

    struct Seen {
        bool opened = false;
        wxString title;
        wxSize clientSize;
        bool hasPicture = false;
        wxSize pictureSize;
        wxString version, copyright;
        wxPoint versionPos, copyrightPos;
        int copyrightRight = 0;
        wxPoint centre;
    };

    // Presses About and reads the dialog while it is up.
    Seen PressAbout()
    {
        Seen seen;
        modals.OnNextDialog([&](wxDialog& about) {
            seen.opened = true;
            seen.title = about.GetTitle();
            seen.clientSize = about.GetClientSize();
            auto& bitmap = qde::gui::Get<wxStaticBitmap>(&about, "ID_STATICBITMAP1");
            seen.hasPicture = bitmap.GetBitmap().IsOk();
            EXPECT_EQ(bitmap.IsShown(), seen.hasPicture) << "an empty picture is not shown";
            if (seen.hasPicture) seen.pictureSize = bitmap.GetBitmap().GetSize();
            auto& version = qde::gui::Get<wxStaticText>(&about, "ID_STATICTEXT1");
            auto& copyright = qde::gui::Get<wxStaticText>(&about, "ID_STATICTEXT2");
            seen.version = version.GetLabel();
            seen.copyright = copyright.GetLabel();
            seen.versionPos = version.GetPosition();
            seen.copyrightPos = copyright.GetPosition();
            seen.copyrightRight = copyright.GetRect().GetRight();
            const wxRect r = about.GetRect();
            seen.centre = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
            return wxID_CANCEL;
        });
        Click("ID_BUTTON4");
        return seen;
    }

    void ExpectTexts(const Seen& seen)
    {
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.title, "About");
        EXPECT_EQ(seen.clientSize, wxSize(397, 204));
        EXPECT_EQ(seen.version, "Version 1.2.1");
        EXPECT_TRUE(seen.copyright.StartsWith("Copyright")) << seen.copyright;
        EXPECT_TRUE(seen.copyright.Contains("MIT License")) << seen.copyright;
        EXPECT_LT(seen.copyrightRight, seen.clientSize.GetWidth()) << "the copyright line is cut off";
        EXPECT_EQ(seen.versionPos, wxPoint(16, 152));
        EXPECT_EQ(seen.copyrightPos, wxPoint(16, 176));
    }

    wxString previous_, dir_;
};

bool LoggedAnError()
{
    for (const auto& m : qde::gui::TakeLogMessages())
        if (m.level == wxLOG_Error) return true;
    return false;
}

}  // namespace

TEST_F(AboutTest, ShowsTheShippedLogo)
{
    ASSERT_TRUE(wxCopyFile(QDE_LOGO_FILE, "qdep.qdp"));
    const Seen seen = PressAbout();
    ExpectTexts(seen);
    ASSERT_TRUE(seen.hasPicture);
    // The logo fits above the texts.
    EXPECT_LE(seen.pictureSize.x, 397);
    EXPECT_LE(seen.pictureSize.y, 150);
    EXPECT_FALSE(LoggedAnError());
}

TEST_F(AboutTest, ReadsTheLogoInAnyFormatWhateverTheName)
{
    const struct {
        wxBitmapType type;
        const char* what;
    } formats[] = {{wxBITMAP_TYPE_PNG, "PNG"}, {wxBITMAP_TYPE_BMP, "BMP"}, {wxBITMAP_TYPE_JPEG, "JPEG"},
                   {wxBITMAP_TYPE_PNM, "PNM"}};
    // Every build reads BMP and PNM on its own; PNG and JPEG need libraries
    // that the Windows build goes without.
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_BMP), nullptr);
    EXPECT_NE(wxImage::FindHandler(wxBITMAP_TYPE_PNM), nullptr);
    for (const auto& f : formats) {
        SCOPED_TRACE(f.what);
        if (!wxImage::FindHandler(f.type)) continue;
        wxImage picture(120, 40);
        picture.SetRGB(wxRect(0, 0, 120, 40), 30, 90, 200);
        ASSERT_TRUE(picture.SaveFile("qdep.qdp", f.type));
        const Seen seen = PressAbout();
        ExpectTexts(seen);
        ASSERT_TRUE(seen.hasPicture);
        EXPECT_EQ(seen.pictureSize, wxSize(120, 40));
        EXPECT_FALSE(LoggedAnError());
    }
}

TEST_F(AboutTest, WithoutAReadableLogoOpensWithItsTextsAndReportsTheFailure)
{
    // No file at all, then a file that is no picture.
    Seen seen = PressAbout();
    ExpectTexts(seen);
    EXPECT_FALSE(seen.hasPicture);
    EXPECT_TRUE(LoggedAnError());

    wxFFile("qdep.qdp", "w").Write("not a picture\n");
    seen = PressAbout();
    ExpectTexts(seen);
    EXPECT_FALSE(seen.hasPicture);
    EXPECT_TRUE(LoggedAnError());
}

TEST_F(AboutTest, EachPressBuildsANewDialogCentredOnTheMainWindow)
{
    ASSERT_TRUE(wxCopyFile(QDE_LOGO_FILE, "qdep.qdp"));
    const wxRect main = dialog->GetRect();
    const wxPoint mainCentre(main.x + main.width / 2, main.y + main.height / 2);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        const Seen seen = PressAbout();
        EXPECT_TRUE(seen.opened);
        EXPECT_NEAR(seen.centre.x, mainCentre.x, 1);
        EXPECT_NEAR(seen.centre.y, mainCentre.y, 1);
    }
    // Each dialog is gone once its modal loop ends (the fixture checks that no window is left).
    EXPECT_EQ(modals.seen().size(), 2u);
}

TEST_F(AboutTest, EscapeClosesIt)
{
    bool shown = false, forced = false;
    wxTimer guard;
    modals.OnNextDialog([&](wxDialog& about) {
        // Once it is up: the pointer over it, and Escape on the keyboard.
        about.CallAfter([&] {
            shown = about.IsShown();
            wxUIActionSimulator keyboard;
            keyboard.MouseMove(about.GetScreenRect().GetPosition() + wxPoint(20, 20));
            qde::gui::Pump();
            keyboard.Char(WXK_ESCAPE);
        });
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            forced = true;
            about.EndModal(wxID_ABORT);
        });
        guard.StartOnce(10000);
        return wxID_NONE;  // shows it for real
    });
    Click("ID_BUTTON4");
    guard.Stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(forced) << "Escape did not close the About dialog";
}

TEST(AboutLogoPath, WorkingDirectoryThenBesideTheProgramThenItsShareFolder)
{
    // The same file, whatever separator the path is written with (Windows gives backslashes).
    const auto same = [](const wxString& a, const wxString& b) { return wxFileName(a).SameAs(wxFileName(b)); };
    const wxString previous = wxGetCwd();
    const wxString root = wxFileName::CreateTempFileName("qde-logo");
    wxRemoveFile(root);
    for (const char* sub : {"/work", "/bin", "/share/qdeth"})
        ASSERT_TRUE(wxFileName::Mkdir(root + sub, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxSetWorkingDirectory(root + "/work"));
    const wxString program = root + "/bin";

    EXPECT_EQ(AboutLogoPath(program), "qdep.qdp");  // nothing anywhere: the bare name, whose load then fails
    wxFFile(root + "/share/qdeth/qdep.qdp", "w").Write("x");
    EXPECT_PRED2(same, AboutLogoPath(program), root + "/share/qdeth/qdep.qdp");  // installed
    wxFFile(root + "/bin/qdep.qdp", "w").Write("x");
    EXPECT_PRED2(same, AboutLogoPath(program), root + "/bin/qdep.qdp");  // beside the program
    wxFFile("qdep.qdp", "w").Write("x");
    EXPECT_EQ(AboutLogoPath(program), "qdep.qdp");  // the working directory first

    // The manager of the build tree has its logo beside it.
    wxRemoveFile("qdep.qdp");
    EXPECT_PRED2(same, AboutLogoPath(QDEMANAGER_DIR), wxString(QDEMANAGER_DIR) + "/qdep.qdp");
    wxSetWorkingDirectory(previous);
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}
