/*
 * Builds the program's main dialog and holds the shell's own small handlers. The constructor
 * places controls at fixed pixel positions: a top panel with the device table and its buttons,
 * then a notebook with a Firmware Update page and a Terminal page. It then lets CreateLogView and
 * CreateTerminal add the log and the socket. After that it ties labels to their fields for
 * assistive technology, connects button, combo and grid events by id, and lets AnchorControls
 * record the opening layout that later resizing works from. The remaining methods clamp the
 * progress gauge and enable the key field or the +LF box to match the protocol and format choices.
 */
#include "manager/manager_dialog.h"

#include "manager/accessible_names.h"
#include "manager/window_icon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/socket.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// The ids are allocated here, at program start, before the event table below
// (which reads two of them) and before any window exists. Keep this order.
const long QD_ETH_ManagerDialog::ID_BUTTON4 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_GRID1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON9 = wxNewId();
const long QD_ETH_ManagerDialog::ID_PANEL4 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICBOX3 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON3 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT3 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL3 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON5 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT4 = wxNewId();
const long QD_ETH_ManagerDialog::ID_GAUGE1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL4 = wxNewId();
const long QD_ETH_ManagerDialog::ID_PANEL2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICBOX2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICBOX1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL5 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT6 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL6 = wxNewId();
const long QD_ETH_ManagerDialog::ID_COMBOBOX1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT7 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL7 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT5 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON6 = wxNewId();
const long QD_ETH_ManagerDialog::ID_COMBOBOX2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON7 = wxNewId();
const long QD_ETH_ManagerDialog::ID_BUTTON8 = wxNewId();
const long QD_ETH_ManagerDialog::ID_CHECKBOX2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_STATICTEXT8 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL8 = wxNewId();
const long QD_ETH_ManagerDialog::ID_CHECKBOX1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_PANEL3 = wxNewId();
const long QD_ETH_ManagerDialog::ID_NOTEBOOK1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TEXTCTRL1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TIMER1 = wxNewId();
const long QD_ETH_ManagerDialog::ID_TIMER2 = wxNewId();
const long QD_ETH_ManagerDialog::ID_SOCKET = wxNewId();

namespace {
// The layout was drawn for smaller metrics than GTK's. Two adjustments keep it
// legible: text fields of the default size get the 100 x 21 they were drawn
// with (GTK's default entry is narrower and cuts off an IP address), and the
// labels "MAC:", "Port:" and "Protocol:" sit a few pixels further left so their
// wider text ends before the field it names.
const wxSize kDefaultEntrySize(100, 21);
}  // namespace

// Only idle, wake-up timer and socket events are routed here; button, combo, text and grid events
// are connected by id in the constructor. ID_TIMER1 is the id the constructor gives wakeupTimer,
// and ID_SOCKET is the one CreateTerminal gives the terminal socket, so these two entries reach
// their handlers only while those ids match.
wxBEGIN_EVENT_TABLE(QD_ETH_ManagerDialog, wxDialog)
    EVT_IDLE(QD_ETH_ManagerDialog::OnIdle)
    EVT_TIMER(ID_TIMER1, QD_ETH_ManagerDialog::OnWakeUpTimer)
    EVT_SOCKET(ID_SOCKET, QD_ETH_ManagerDialog::OnSocketEvent)
wxEND_EVENT_TABLE()

QD_ETH_ManagerDialog::QD_ETH_ManagerDialog(wxWindow* parent, wxWindowID)
    : wakeupTimer(this, ID_TIMER1)
{
    // The window id is always wxID_ANY, whatever the second constructor argument was. The style
    // lets the user resize the window, which the anchoring and the grid's size handler at the end
    // of the constructor deal with.
    Create(parent, wxID_ANY, _("QD-ETH Manager v 1.2.1"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER,
           _T("wxID_ANY"));
    // Every control below is positioned in pixels within this client area, and this is the opening
    // size that the anchoring treats as its reference.
    SetClientSize(wxSize(617, 507));
    SetIcons(ManagerIcons());

    // ---- The control inventory, in creation (and tab) order. ----

    // Top panel: device table and its buttons.
    Panel4 = new wxPanel(this, ID_PANEL4, wxPoint(0, 0), wxSize(617, 158),
                         wxBORDER_RAISED | wxTAB_TRAVERSAL, _T("ID_PANEL4"));
    Button4 = new wxButton(Panel4, ID_BUTTON4, _("About"), wxPoint(504, 75), wxSize(100, 25), 0,
                           wxDefaultValidator, _T("ID_BUTTON4"));
    Button2 = new wxButton(Panel4, ID_BUTTON2, _("Config"), wxPoint(504, 43), wxSize(100, 25), 0,
                           wxDefaultValidator, _T("ID_BUTTON2"));
    Button1 = new wxButton(Panel4, ID_BUTTON1, _("Search"), wxPoint(504, 10), wxSize(100, 25), 0,
                           wxDefaultValidator, _T("ID_BUTTON1"));
    Grid1 = new wxGrid(Panel4, ID_GRID1, wxPoint(8, 8), wxSize(490, 133), wxBORDER_STATIC,
                       _T("ID_GRID1"));
    // Ten empty rows and four columns. Selection starts in cell mode and is switched to whole rows
    // only after the click handlers are connected.
    Grid1->CreateGrid(10, 4, wxGrid::wxGridSelectCells);
    // The table is display-only; users cannot type into its cells.
    Grid1->EnableEditing(false);
    Grid1->EnableGridLines(true);
    Grid1->SetColLabelSize(22);
    Grid1->SetRowLabelSize(22);
    Grid1->SetDefaultRowSize(22, true);
    Grid1->SetDefaultColSize(110, true);
    Grid1->SetColLabelValue(0, _("Name"));
    Grid1->SetColLabelValue(1, _("IP"));
    Grid1->SetColLabelValue(2, _("MAC"));
    Grid1->SetColLabelValue(3, _("Firmware"));
    // Cells take the grid window's own font and text colour, so they match the rest of the table.
    Grid1->SetDefaultCellFont(Grid1->GetFont());
    Grid1->SetDefaultCellTextColour(Grid1->GetForegroundColour());
    Button9 = new wxButton(Panel4, ID_BUTTON9, _("Clear Log"), wxPoint(504, 107), wxSize(101, 23), 0,
                           wxDefaultValidator, _T("ID_BUTTON9"));

    // Notebook; its font reaches the pages and their controls by inheritance.
    Notebook1 = new wxNotebook(this, ID_NOTEBOOK1, wxPoint(0, 160), wxSize(616, 190), 0,
                               _T("ID_NOTEBOOK1"));
    // Set on the notebook before its pages exist, so both pages and all their controls inherit the
    // 9-point face.
    Notebook1->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                              _T("Arial"), wxFONTENCODING_DEFAULT));

    // Page "Firmware Update".
    Panel2 = new wxPanel(Notebook1, ID_PANEL2, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                         _T("ID_PANEL2"));
    // An unlabelled frame that covers the whole page (608 x 160) and surrounds all the firmware
    // controls.
    StaticBox3 = new wxStaticBox(Panel2, ID_STATICBOX3, wxEmptyString, wxPoint(0, 0), wxSize(608, 160), 0,
                                 _T("ID_STATICBOX3"));
    Button3 = new wxButton(Panel2, ID_BUTTON3, _("Firmware Update"), wxPoint(336, 19), wxSize(144, 28), 0,
                           wxDefaultValidator, _T("ID_BUTTON3"));
    StaticText2 = new wxStaticText(Panel2, ID_STATICTEXT2, _("MAC:"), wxPoint(172, 27), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT2"));
    StaticText3 = new wxStaticText(Panel2, ID_STATICTEXT3, _("IP:"), wxPoint(27, 27), wxSize(16, 13), 0,
                                   _T("ID_STATICTEXT3"));
    // Preset with a sample address; at 120 pixels the field is wider than the default entry, so
    // all 17 characters of a colon-separated MAC fit.
    TextCtrl2 = new wxTextCtrl(Panel2, ID_TEXTCTRL2, _("00:1a:2b:3c:4d:5e"), wxPoint(208, 24),
                               wxSize(120, 21), wxTE_RICH, wxDefaultValidator, _T("ID_TEXTCTRL2"));
    TextCtrl3 = new wxTextCtrl(Panel2, ID_TEXTCTRL3, _("192.168.0.53"), wxPoint(56, 24), kDefaultEntrySize, 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL3"));
    Button5 = new wxButton(Panel2, ID_BUTTON5, _("Open..."), wxPoint(504, 64), wxSize(74, 23), 0,
                           wxDefaultValidator, _T("ID_BUTTON5"));
    StaticText4 = new wxStaticText(Panel2, ID_STATICTEXT4, _("File:"), wxPoint(27, 68), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT4"));
    // The range is 100, which SetProgress clamps against. For example, a reported 130 shows as 100
    // and -5 shows as 0.
    Gauge1 = new wxGauge(Panel2, ID_GAUGE1, 100, wxPoint(88, 104), wxSize(496, 24), 0, wxDefaultValidator,
                         _T("ID_GAUGE1"));
    StaticText1 = new wxStaticText(Panel2, ID_STATICTEXT1, _("Progress"), wxPoint(27, 110), wxDefaultSize,
                                   0, _T("ID_STATICTEXT1"));
    TextCtrl4 = new wxTextCtrl(Panel2, ID_TEXTCTRL4, _("/opt/qdeth/firmware/qd-eth.qdf"), wxPoint(56, 64),
                               wxSize(448, 21), 0, wxDefaultValidator, _T("ID_TEXTCTRL4"));

    // Page "Terminal".
    Panel3 = new wxPanel(Notebook1, ID_PANEL3, wxDefaultPosition, wxSize(608, 114), wxTAB_TRAVERSAL,
                         _T("ID_PANEL3"));
    // The two frames stack on the page: the unlabelled one spans y 0 to 80 around the connection
    // fields, and "Transmit" spans y 80 to 160 around the data field and Send.
    StaticBox2 = new wxStaticBox(Panel3, ID_STATICBOX2, _("Transmit"), wxPoint(0, 80), wxSize(608, 80), 0,
                                 _T("ID_STATICBOX2"));
    StaticBox1 = new wxStaticBox(Panel3, ID_STATICBOX1, wxEmptyString, wxPoint(0, 0), wxSize(608, 80), 0,
                                 _T("ID_STATICBOX1"));
    TextCtrl5 = new wxTextCtrl(Panel3, ID_TEXTCTRL5, _("192.168.0.53"), wxPoint(32, 17), kDefaultEntrySize, 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL5"));
    StaticText6 = new wxStaticText(Panel3, ID_STATICTEXT6, _("Port:"), wxPoint(138, 20), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT6"));
    // Preset to 23, the standard Telnet port, to match Telnet as the preselected protocol.
    TextCtrl6 = new wxTextCtrl(Panel3, ID_TEXTCTRL6, _("23"), wxPoint(170, 17), wxSize(48, 21), 0,
                               wxDefaultValidator, _T("ID_TEXTCTRL6"));
    // The order of the Append calls fixes the indices 0 to 4 that OnProtocolSelect switches on.
    // Inserting or reordering an entry would make those cases enable the key field for the wrong
    // protocols.
    ComboBox1 = new wxComboBox(Panel3, ID_COMBOBOX1, wxEmptyString, wxPoint(280, 17), wxSize(120, 21), 0,
                               nullptr, wxCB_READONLY, wxDefaultValidator, _T("ID_COMBOBOX1"));
    // Append returns the new item's index, so Telnet (index 0) becomes the starting selection.
    ComboBox1->SetSelection(ComboBox1->Append(_("Telnet")));
    ComboBox1->Append(_("RAW"));
    ComboBox1->Append(_("QD-VMPC-NIV"));
    ComboBox1->Append(_("QD-VMPC-KSA"));
    ComboBox1->Append(_("QD-VMPC-KSA3"));
    StaticText7 = new wxStaticText(Panel3, ID_STATICTEXT7, _("Protocol:"), wxPoint(221, 20), wxDefaultSize,
                                   0, _T("ID_STATICTEXT7"));
    // With wxTE_PROCESS_ENTER, Enter raises wxEVT_TEXT_ENTER for this field instead of being taken
    // by the dialog; that event goes to OnDataEnter.
    TextCtrl7 = new wxTextCtrl(Panel3, ID_TEXTCTRL7, _("12 34 56 78 90"), wxPoint(8, 104), wxSize(512, 21),
                               wxTE_PROCESS_ENTER, wxDefaultValidator, _T("ID_TEXTCTRL7"));
    StaticText5 = new wxStaticText(Panel3, ID_STATICTEXT5, _("IP:"), wxPoint(8, 20), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT5"));
    Button6 = new wxButton(Panel3, ID_BUTTON6, _("Send"), wxPoint(8, 130), wxSize(91, 23), 0,
                           wxDefaultValidator, _T("ID_BUTTON6"));
    // Send stays disabled until a Connect succeeds. OnConnectClick enables it, and OnDataEnter
    // checks this same enabled state before sending.
    Button6->Disable();
    ComboBox2 = new wxComboBox(Panel3, ID_COMBOBOX2, wxEmptyString, wxPoint(528, 104), wxSize(64, 21), 0,
                               nullptr, wxCB_READONLY, wxDefaultValidator, _T("ID_COMBOBOX2"));
    ComboBox2->Append(_("ASCII"));
    // HEX (index 1) is the starting format, so the data field's preset text is read as a list of
    // bytes.
    ComboBox2->SetSelection(ComboBox2->Append(_("HEX")));
    ComboBox2->Append(_("DEC"));
    Button7 = new wxButton(Panel3, ID_BUTTON7, _("Connect"), wxPoint(8, 48), wxSize(100, -1), 0,
                           wxDefaultValidator, _T("ID_BUTTON7"));
    Button8 = new wxButton(Panel3, ID_BUTTON8, _("Disconnect"), wxPoint(120, 48), wxSize(100, -1), 0,
                           wxDefaultValidator, _T("ID_BUTTON8"));
    // Disconnect is enabled only while a connection is up; the connect, disconnect and loss
    // handlers switch it with Connect and Send.
    Button8->Disable();
    CheckBox2 = new wxCheckBox(Panel3, ID_CHECKBOX2, _("+LF"), wxPoint(470, 135), wxSize(56, 13), 0,
                               wxDefaultValidator, _T("ID_CHECKBOX2"));
    CheckBox2->SetValue(false);
    StaticText8 = new wxStaticText(Panel3, ID_STATICTEXT8, _("Key:"), wxPoint(410, 20), wxDefaultSize, 0,
                                   _T("ID_STATICTEXT8"));
    StaticText8->Disable();
    // The key is masked, limited to 16 characters and disabled until a protocol from index 2 to 4
    // is chosen. OnConnectClick reads it only for the VMPC protocols.
    TextCtrl8 = new wxTextCtrl(Panel3, ID_TEXTCTRL8, _("7391046285173940"), wxPoint(440, 17),
                               wxSize(160, 21), wxTE_PASSWORD, wxDefaultValidator, _T("ID_TEXTCTRL8"));
    TextCtrl8->SetMaxLength(16);
    TextCtrl8->Disable();
    CheckBox1 = new wxCheckBox(Panel3, ID_CHECKBOX1, _("Clear the log before send"), wxPoint(120, 135),
                               wxDefaultSize, 0, wxDefaultValidator, _T("ID_CHECKBOX1"));
    CheckBox1->SetValue(false);

    // Pages are added without being selected, so the first one added, Firmware Update, is the one
    // shown at opening.
    Notebook1->AddPage(Panel2, _("Firmware Update"), false);
    Notebook1->AddPage(Panel3, _("Terminal"), false);

    // The log must exist before the accessibility naming below refers to it. CreateTerminal
    // creates the socket and the drain timer, so no terminal handler can run before it.
    CreateLogView();
    CreateTerminal();

    // ---- What assistive technology announces: each field under its label. ----
    PrepareAccessibility(*this);
    LabelControl(*StaticText3, *TextCtrl3);  // Firmware Update: "IP:"
    LabelControl(*StaticText2, *TextCtrl2);  // "MAC:"
    LabelControl(*StaticText4, *TextCtrl4);  // "File:"
    LabelControl(*StaticText1, *Gauge1);     // "Progress"
    LabelControl(*StaticText5, *TextCtrl5);  // Terminal: "IP:"
    LabelControl(*StaticText6, *TextCtrl6);  // "Port:"
    LabelControl(*StaticText7, *ComboBox1);  // "Protocol:"
    LabelControl(*StaticText8, *TextCtrl8);  // "Key:"
    LabelControl(*StaticBox2, *TextCtrl7);   // the data to send, framed by "Transmit"
    // The table and the log have no visible label, so each gets an explicit accessible name.
    NameControl(*Grid1, _("Devices"));
    NameControl(*TextCtrl1, _("Log"));

    // ---- Dynamic wiring. ----
    Connect(ID_BUTTON4, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnAboutClick));
    Connect(ID_BUTTON2, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnConfigClick));
    Connect(ID_BUTTON1, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnSearchClick));
    Connect(ID_GRID1, wxEVT_GRID_CELL_LEFT_CLICK,
            wxGridEventHandler(QD_ETH_ManagerDialog::OnGridCellLeftClick));
    // Mouse events do not travel up to the dialog, so this one is connected on
    // the grid's own window with the dialog as the sink.
    Grid1->Connect(wxEVT_LEFT_DCLICK, wxMouseEventHandler(QD_ETH_ManagerDialog::OnGridLeftDClick), nullptr,
                   this);
    // The cells are drawn in a child window of the grid, which gets the double
    // clicks a user makes on a device's row; they open its page too.
    Grid1->GetGridWindow()->Connect(wxEVT_LEFT_DCLICK,
                                    wxMouseEventHandler(QD_ETH_ManagerDialog::OnGridLeftDClick), nullptr, this);
    Connect(ID_BUTTON9, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnClearLogClick));
    Connect(ID_BUTTON3, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnFirmwareUpdateClick));
    Connect(ID_BUTTON5, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnOpenClick));
    Connect(ID_COMBOBOX1, wxEVT_COMBOBOX, wxCommandEventHandler(QD_ETH_ManagerDialog::OnProtocolSelect));
    Connect(ID_BUTTON6, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnSendClick));
    Connect(ID_TEXTCTRL7, wxEVT_TEXT_ENTER, wxCommandEventHandler(QD_ETH_ManagerDialog::OnDataEnter));
    Connect(ID_COMBOBOX2, wxEVT_COMBOBOX, wxCommandEventHandler(QD_ETH_ManagerDialog::OnFormatSelect));
    Connect(ID_BUTTON7, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnConnectClick));
    Connect(ID_BUTTON8, wxEVT_BUTTON, wxCommandEventHandler(QD_ETH_ManagerDialog::OnDisconnectClick));

    // From here on, a click selects a whole row; CopySelectedDevice copies the selected device's
    // addresses into the two pages.
    Grid1->SetSelectionMode(wxGrid::wxGridSelectRows);

    // Called once every control exists and still has its opening position and size, because the
    // anchors record those rectangles.
    AnchorControls();
    // The columns follow the table's width and, after a search, its texts.
    Grid1->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the grid do its own size handling before the columns are refitted to the new
        // width.
        event.Skip();
        FitDeviceColumns();
    });
    // Sets the column widths for the opening size without waiting for a size event.
    FitDeviceColumns();
}

// After this body, the socket member is released through SocketDestroyer, which calls Destroy on
// it instead of deleting it directly.
QD_ETH_ManagerDialog::~QD_ETH_ManagerDialog()
{
    // A flash child left running would go on broadcasting and holding ports 67 and 69.
    StopRunningProcesses();
}

// The gauge's range is 100 from its creation. For example, 150 becomes 100 and -3 becomes 0, so
// std::clamp always gets a lower bound no greater than its upper one.
void QD_ETH_ManagerDialog::SetProgress(int value)
{
    // The value comes from a child's output line; keep it inside the gauge's range.
    Gauge1->SetValue(std::clamp(value, 0, Gauge1->GetRange()));
}

// The key label and field are enabled together, so the label's greyed state always matches whether
// a key can be typed. A selection of -1 (none) leaves both unchanged.
void QD_ETH_ManagerDialog::OnProtocolSelect(wxCommandEvent&)
{
    switch (ComboBox1->GetSelection()) {
    case 0:  // Telnet
    case 1:  // RAW
        TextCtrl8->Disable();
        StaticText8->Disable();
        break;
    case 2:  // the three link-cipher protocols take a key
    case 3:
    case 4:
        TextCtrl8->Enable();
        StaticText8->Enable();
        break;
    default:
        break;
    }
}

// Disabling only greys the box. GetValue still returns the old tick, and OnSendClick passes it to
// prepare_send for every format.
void QD_ETH_ManagerDialog::OnFormatSelect(wxCommandEvent&)
{
    switch (ComboBox2->GetSelection()) {
    case 0:  // ASCII: a line feed may be appended to typed text
        CheckBox2->Enable();
        break;
    case 1:  // HEX and DEC are byte lists; the tick stays as it was
    case 2:
        CheckBox2->Disable();
        break;
    default:
        break;
    }
}
