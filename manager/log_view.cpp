// The log: the read-only multi-line text control ID_TEXTCTRL1 at the bottom of
// the main window, shared by every area of the manager.
#include "manager/manager_dialog.h"

#include <wx/filedlg.h>
#include <wx/font.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "platform/write_file.h"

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
    // Bound after the log's own menu handler, so it runs instead of it.
    TextCtrl1->Bind(wxEVT_CONTEXT_MENU, &QD_ETH_ManagerDialog::OnLogContextMenu, this);
    Bind(wxEVT_MENU, &QD_ETH_ManagerDialog::OnSaveLogAsClick, this, wxID_SAVEAS);
    Bind(wxEVT_CHAR_HOOK, &QD_ETH_ManagerDialog::OnCharHook, this);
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

void QD_ETH_ManagerDialog::OnLogContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(TextCtrl1->CreateContextMenu());
    menu->AppendSeparator();
    menu->Append(wxID_SAVEAS, _("Save Log As..."));
    TextCtrl1->PopupMenu(menu.get());
}

void QD_ETH_ManagerDialog::OnSaveLogAsClick(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Save Log As"), wxEmptyString, _("qdemanager.log"),
                        _("Log files [*.log] |*.log|Text files [*.txt] |*.txt|All files [*.*] |*.*"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxString path = dialog.GetPath();
    // The log's whole text as it shows it, byte for byte in UTF-8. (The
    // strings are held: a converted buffer may point into its string.)
    const wxString shown = TextCtrl1->GetValue();
    const wxScopedCharBuffer text = shown.utf8_str();
    const wxScopedCharBuffer file = path.utf8_str();
    std::string reason;
    if (!qde::platform::write_file(std::string(file.data(), file.length()),
                                        std::string(text.data(), text.length()), &reason)) {
        wxMessageBox(wxString::Format(_("The log could not be saved to %s:\n%s"), path,
                                      wxString::FromUTF8(reason)),
                     _("Save Log As"), wxOK | wxICON_ERROR, this);
    }
}

void QD_ETH_ManagerDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'L') {
        wxCommandEvent clear;
        OnClearLogClick(clear);
        return;
    }
    event.Skip();
}
