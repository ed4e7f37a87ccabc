#pragma once
// The main window of qdemanager: every control of the program, their ids, and
// the routing of every user, timer, idle and socket event to its handler.
// The handlers of each area live in that area's folder (discovery/, firmware/,
// terminal/); the shell's own ones (selection rules, log, About) live here.
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <memory>

#include "core/terminal/qd_protocol.h"
#include "core/terminal/telnet_filter.h"
#include "manager/log_control.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxGauge;
class wxGrid;
class wxGridEvent;
class wxNotebook;
class wxPanel;
class wxSocketBase;
class wxSocketClient;
class wxSocketEvent;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class MyPipedProcess;

class QD_ETH_ManagerDialog : public wxDialog {
public:
    // The id argument is accepted for the toolkit's usual signature and ignored:
    // the window is always created with wxID_ANY.
    explicit QD_ETH_ManagerDialog(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~QD_ETH_ManagerDialog() override;

    // Moves the progress gauge ID_GAUGE1 (range 0 to 100).
    void SetProgress(int value);
    // Writes a line break, then text in the given colour (wxNullColour: the
    // log's own colour), and leaves the log's default style empty again.
    void AppendLog(const wxString& text, const wxColour& colour = wxNullColour);

    // The running flash child (firmware/firmware_handlers.cpp); one at a
    // time. While it runs, the 100 ms wake-up timer keeps its output polled
    // and Firmware Update is disabled.
    void RegisterRunningProcess(MyPipedProcess* process);
    void EndRunningProcess(MyPipedProcess* process);
    // Asks the running child to stop (SIGINT), kills it if it does not within
    // a short grace time, and lets go of it: called as the window closes.
    void StopRunningProcesses();
    // How long a flash child may stay silent before it is killed (60 s). Each
    // Firmware Update click takes this value; tests shorten it.
    static constexpr int kFirmwareTimeoutMs = 60000;
    void SetFirmwareTimeout(int ms) { firmwareTimeoutMs = ms; }

    // Control ids, allocated from wxNewId at program start in this order.
    static const long ID_BUTTON4;
    static const long ID_BUTTON2;
    static const long ID_BUTTON1;
    static const long ID_GRID1;
    static const long ID_BUTTON9;
    static const long ID_PANEL4;
    static const long ID_STATICBOX3;
    static const long ID_BUTTON3;
    static const long ID_STATICTEXT2;
    static const long ID_STATICTEXT3;
    static const long ID_TEXTCTRL2;
    static const long ID_TEXTCTRL3;
    static const long ID_BUTTON5;
    static const long ID_STATICTEXT4;
    static const long ID_GAUGE1;
    static const long ID_STATICTEXT1;
    static const long ID_TEXTCTRL4;
    static const long ID_PANEL2;
    static const long ID_STATICBOX2;
    static const long ID_STATICBOX1;
    static const long ID_TEXTCTRL5;
    static const long ID_STATICTEXT6;
    static const long ID_TEXTCTRL6;
    static const long ID_COMBOBOX1;
    static const long ID_STATICTEXT7;
    static const long ID_TEXTCTRL7;
    static const long ID_STATICTEXT5;
    static const long ID_BUTTON6;
    static const long ID_COMBOBOX2;
    static const long ID_BUTTON7;
    static const long ID_BUTTON8;
    static const long ID_CHECKBOX2;
    static const long ID_STATICTEXT8;
    static const long ID_TEXTCTRL8;
    static const long ID_CHECKBOX1;
    static const long ID_PANEL3;
    static const long ID_NOTEBOOK1;
    static const long ID_TEXTCTRL1;
    static const long ID_TIMER1;
    static const long ID_TIMER2;
    static const long ID_SOCKET;

private:
    // Shell (manager_dialog.cpp, log_view.cpp, about_dialog.cpp)
    void OnAboutClick(wxCommandEvent& event);
    void OnClearLogClick(wxCommandEvent& event);
    // The log's context menu adds "Save Log As..." to Copy and Select All;
    // Ctrl+L anywhere in the window clears the log.
    void OnLogContextMenu(wxContextMenuEvent& event);
    void OnSaveLogAsClick(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnProtocolSelect(wxCommandEvent& event);
    void OnFormatSelect(wxCommandEvent& event);
    void CreateLogView();

    // The window grows (window_layout.cpp): the device table and the log take
    // the extra width, the log the extra height; never smaller than it opens.
    void AnchorControls();
    void OnWindowSize(wxSizeEvent& event);

    // Device search and table (discovery/search_handlers.cpp)
    void OnSearchClick(wxCommandEvent& event);
    void OnConfigClick(wxCommandEvent& event);
    void OnGridCellLeftClick(wxGridEvent& event);
    void OnGridLeftDClick(wxMouseEvent& event);
    // Copies the one selected device's addresses into the two pages.
    void CopySelectedDevice();
    // Sizes the table's columns to their texts; Name takes the rest.
    void FitDeviceColumns();

    // Firmware update and the child-process poll (firmware/firmware_handlers.cpp)
    void OnOpenClick(wxCommandEvent& event);
    void OnFirmwareUpdateClick(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnWakeUpTimer(wxTimerEvent& event);

    // Terminal (terminal/terminal_handlers.cpp)
    void OnConnectClick(wxCommandEvent& event);
    void OnDisconnectClick(wxCommandEvent& event);
    void OnSendClick(wxCommandEvent& event);
    // Enter in the data field sends, as the Send button does.
    void OnDataEnter(wxCommandEvent& event);
    void OnSocketEvent(wxSocketEvent& event);
    void CreateTerminal();
    void DrainTerminalInput();
    bool WriteTerminal(const qde::terminal::ByteList& bytes);

    wxTextCtrl* TextCtrl6;
    wxButton* Button5;
    wxNotebook* Notebook1;
    wxButton* Button6;
    wxComboBox* ComboBox2;
    wxStaticText* StaticText4;
    wxPanel* Panel4;
    wxStaticText* StaticText2;
    wxTextCtrl* TextCtrl7;
    wxButton* Button4;
    wxStaticText* StaticText8;
    wxComboBox* ComboBox1;
    LogControl* TextCtrl1;
    wxButton* Button8;
    wxStaticText* StaticText1;
    wxTextCtrl* TextCtrl5;
    wxStaticText* StaticText5;
    wxStaticBox* StaticBox1;
    wxButton* Button2;
    wxPanel* Panel3;
    wxStaticBox* StaticBox2;
    wxGrid* Grid1;
    wxButton* Button9;
    wxButton* Button7;
    wxButton* Button3;
    wxStaticText* StaticText7;
    wxTextCtrl* TextCtrl4;
    wxTextCtrl* TextCtrl8;
    wxStaticBox* StaticBox3;
    wxGauge* Gauge1;
    wxStaticText* StaticText3;
    wxPanel* Panel2;
    wxCheckBox* CheckBox1;
    wxStaticText* StaticText6;
    wxCheckBox* CheckBox2;
    wxTextCtrl* TextCtrl2;
    wxButton* Button1;
    wxTextCtrl* TextCtrl3;
    wxTimer wakeupTimer;
    MyPipedProcess* flashProcess = nullptr;
    int firmwareTimeoutMs = kFirmwareTimeoutMs;

    // What each control does when the window grows, from its place at the
    // opening size.
    struct Anchor {
        wxWindow* window;
        wxRect opening;
        bool growX, growY, followRight;
    };
    std::vector<Anchor> anchors;
    wxSize openingClientSize;

    // Terminal: one socket reused for every connection, the Telnet filter
    // bound to it, one object of each VMPC link protocol, and the one that the
    // last VMPC Connect chose (none before the first).
    struct SocketDestroyer {
        void operator()(wxSocketBase* socket) const;
    };
    std::unique_ptr<wxSocketClient, SocketDestroyer> socket;
    qde::terminal::c_telnet_filter telnetFilter{nullptr};
    qde::terminal::QD_vmpc_noiv_prot vmpcNoivProtocol;
    qde::terminal::QD_vmpc_prot vmpcKsaProtocol;
    qde::terminal::QD_vmpc_ksa3_prot vmpcKsa3Protocol;
    qde::terminal::c_QD_protocol* active_protocol = nullptr;
    // Brings a long drain back after the event loop has had a turn.
    wxTimer terminalDrainTimer;
    // Set while Connect waits for the connection, which runs the event loop:
    // a second Connect is refused then, and socket events are held back until
    // the result is logged.
    bool terminalConnecting = false;
    // Set from a Connect that succeeded to its Disconnect or loss: the toolkit
    // also reports a connection that failed as lost, after Connect is done.
    bool terminalLinked = false;
    int terminalHeldEvents = 0;  // wxSOCKET_*_FLAG bits

    wxDECLARE_EVENT_TABLE();
};
