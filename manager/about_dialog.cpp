#include "manager/about_dialog.h"

#include "manager/manager_dialog.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <memory>

const long AboutDialog::ID_STATICBITMAP1 = wxNewId();
const long AboutDialog::ID_STATICTEXT1 = wxNewId();
const long AboutDialog::ID_STATICTEXT2 = wxNewId();

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
wxEND_EVENT_TABLE()

namespace {
const wxString kLogoName = _T("qdep.qdp");
}

wxString AboutLogoPath()
{
    return AboutLogoPath(wxPathOnly(wxStandardPaths::Get().GetExecutablePath()));
}

wxString AboutLogoPath(const wxString& programDir)
{
    if (wxFileName::FileExists(kLogoName)) return kLogoName;
    const wxFileName beside(programDir, kLogoName);
    if (beside.FileExists()) return beside.GetFullPath();
    wxFileName installed(programDir, kLogoName);
    installed.RemoveLastDir();
    installed.AppendDir(_T("share"));
    installed.AppendDir(_T("qdeth"));
    if (installed.FileExists()) return installed.GetFullPath();
    return kLogoName;
}

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
{
    Create(parent, id, _("About"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, _T("id"));
    SetClientSize(wxSize(397, 204));

    // The handler is chosen from the file's content, not its name. A missing or
    // unreadable file is reported by the toolkit's log and leaves the picture empty.
    wxImage logo(AboutLogoPath(), wxBITMAP_TYPE_ANY);
    const wxBitmap picture = logo.IsOk() ? wxBitmap(logo) : wxNullBitmap;

    StaticBitmap1 = new wxStaticBitmap(this, ID_STATICBITMAP1, picture, wxPoint(0, 0), wxDefaultSize, 0,
                                       _T("ID_STATICBITMAP1"));
    // Nothing to draw: Windows without themed controls would paint the empty picture itself, and fail.
    if (!picture.IsOk()) StaticBitmap1->Hide();
    StaticText1 = new wxStaticText(this, ID_STATICTEXT1, _("Version 1.2.1"), wxPoint(16, 152), wxDefaultSize,
                                   0, _T("ID_STATICTEXT1"));
    StaticText2 = new wxStaticText(this, ID_STATICTEXT2, _("Copyright (c) 2026 the QD-ETH developers. MIT License."),
                                   wxPoint(16, 176), wxDefaultSize, 0, _T("ID_STATICTEXT2"));
    CentreOnParent(wxBOTH);

    // The dialog has no button that Escape could press for it.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
}

AboutDialog::~AboutDialog() = default;

void QD_ETH_ManagerDialog::OnAboutClick(wxCommandEvent&)
{
    // A new dialog (and a fresh look at the logo file) for every press.
    auto about = std::make_unique<AboutDialog>(this, wxID_ANY, wxDefaultPosition, wxDefaultSize);
    about->ShowModal();
}
