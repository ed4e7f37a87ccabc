#pragma once
// The About dialog: the logo picture, the version and a copyright line.
#include <wx/dialog.h>

class wxStaticBitmap;
class wxStaticText;

class AboutDialog : public wxDialog {
public:
    AboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~AboutDialog() override;

    // The dialog's own ids, independent of the main window's ids of the same names.
    static const long ID_STATICBITMAP1;
    static const long ID_STATICTEXT1;
    static const long ID_STATICTEXT2;

private:
    wxStaticBitmap* StaticBitmap1;
    wxStaticText* StaticText1;
    wxStaticText* StaticText2;

    wxDECLARE_EVENT_TABLE();
};

// Where the logo "qdep.qdp" is read from: the working directory when it holds
// the file, else beside the program (as in the build tree), else the data
// directory of an installed manager (share/qdeth next to the program's bin
// directory), else the bare name, whose load then fails and is reported by
// the toolkit. programDir: the folder of the running program by default.
wxString AboutLogoPath();
wxString AboutLogoPath(const wxString& programDir);
