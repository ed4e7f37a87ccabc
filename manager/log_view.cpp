// The log: the read-only multi-line text control ID_TEXTCTRL1 at the bottom of
// the main window, shared by every area of the manager.
#include "manager/manager_dialog.h"

#include <wx/font.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

// The one place where the log control is made; the other areas only use
// AppendText, SetDefaultStyle, Clear and GetValue on it. It is a LogControl,
// not GTK's text control, which slows down with every append to a long line.
void QD_ETH_ManagerDialog::CreateLogView()
{
    TextCtrl1 = new LogControl(this, ID_TEXTCTRL1, wxEmptyString, wxPoint(0, 352), wxSize(616, 152),
                               wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL, wxDefaultValidator,
                               _T("ID_TEXTCTRL1"));
    TextCtrl1->SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                              _T("Arial"), wxFONTENCODING_DEFAULT));
}

void QD_ETH_ManagerDialog::AppendLog(const wxString& text, const wxColour& colour)
{
    // The line break goes first, so a message never leaves an open line behind
    // and writers that continue a line (" succeeded") can follow any message.
    TextCtrl1->AppendText(_("\n"));
    TextCtrl1->SetDefaultStyle(wxTextAttr(colour, wxNullColour, wxNullFont));
    TextCtrl1->AppendText(text);
    // An empty attribute resets the default style, so later plain appends
    // are shown in the log's own colour.
    TextCtrl1->SetDefaultStyle(wxTextAttr());
}

void QD_ETH_ManagerDialog::OnClearLogClick(wxCommandEvent&)
{
    TextCtrl1->Clear();
}
