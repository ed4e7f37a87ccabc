// The Terminal page: one TCP connection to a device, what it sends shown in
// the log, what the user types sent through the selected link protocol. The
// protocol work is done by the terminal engine; these handlers are the glue
// between it, the controls and the socket.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <chrono>

#include "core/terminal/connection.h"
#include "core/terminal/receive_path.h"
#include "core/terminal/send_path.h"
#include "core/terminal/vmpc.h"
#include "core/terminal/write_all.h"
#include "manager/manager_dialog.h"
#include "platform/wait_writable.h"

using namespace qde::terminal;

namespace {

constexpr wxSocketEventFlags kTerminalNotify =
    wxSOCKET_INPUT_FLAG | wxSOCKET_CONNECTION_FLAG | wxSOCKET_LOST_FLAG;
constexpr int kConnectSeconds = 10;
constexpr wxUint32 kReadChunk = 1024;
// A device that sends without pause would keep the drain loop reading for as
// long as it sends. After a slice of this long the loop stops and goes on
// shortly after from a timer, so the window repaints and takes input in
// between. (Queued calls would not do: the toolkit runs every queued call,
// new ones included, before it returns to the window system.)
constexpr auto kDrainSlice = std::chrono::milliseconds(30);
constexpr int kDrainPauseMs = 3;
// How long a Send waits for a device that does not take its data.
constexpr auto kWriteLimit = std::chrono::seconds(10);

void Alert(const wxString& message) {
    wxMessageBox(message, _("Alert !"), wxOK | wxCENTRE);
}

std::u32string CodePoints(const wxString& text) {
    std::u32string out;
    out.reserve(text.length());
    for (wxUniChar c : text) out.push_back(static_cast<char32_t>(c.GetValue()));
    return out;
}

std::uint32_t LocalMillis() {
    return static_cast<std::uint32_t>(wxGetLocalTimeMillis().GetValue());
}

}  // namespace

void QD_ETH_ManagerDialog::SocketDestroyer::operator()(wxSocketBase* s) const {
    s->Destroy();
}

void QD_ETH_ManagerDialog::CreateTerminal()
{
    set_iv_clock(LocalMillis);
    terminalDrainTimer.SetOwner(this, wxWindow::NewControlId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DrainTerminalInput(); }, terminalDrainTimer.GetId());
    socket.reset(new wxSocketClient(wxSOCKET_NONE));
    socket->SetEventHandler(*this, ID_SOCKET);
    socket->SetNotify(kTerminalNotify);
    socket->Notify(true);
    // Telnet replies are a few bytes; like every terminal write they go out
    // without waiting, and a reply the socket cannot take is dropped.
    wxSocketClient* s = socket.get();
    telnetFilter = c_telnet_filter([s](const std::uint8_t* data, std::size_t n) {
        s->Write(data, static_cast<wxUint32>(n));
    });
}

void QD_ETH_ManagerDialog::OnConnectClick(wxCommandEvent&)
{
    if (terminalConnecting) return;
    const int protocol = ComboBox1->GetSelection();
    switch (protocol) {
    case PROTOCOL_VMPC_NIV: active_protocol = &vmpcNoivProtocol; break;
    case PROTOCOL_VMPC_KSA: active_protocol = &vmpcKsaProtocol; break;
    case PROTOCOL_VMPC_KSA3: active_protocol = &vmpcKsa3Protocol; break;
    default: break;
    }

    wxIPV4address address;
    // An empty or unresolvable name leaves the address at 0.0.0.0, which
    // would connect to this machine: such an attempt fails instead. (The
    // toolkit would also log a warning of its own for an empty name.)
    const wxString host = TextCtrl5->GetValue();
    const bool resolved = !host.empty() && address.Hostname(host);
    address.Service(port_from_text(TextCtrl6->GetValue().ToStdWstring()));

    if (is_vmpc_protocol(protocol)) {
        if (!take_key(CodePoints(TextCtrl8->GetValue()), *active_protocol)) {
            Alert(_("Key length is not correct."));
            return;
        }
        telnetFilter.reset();
        active_protocol->reset();
    }

    TextCtrl1->AppendText(_("\nTrying to connect (timeout = 10 sec) ... "));
    bool connected = false;
    if (resolved) {
        terminalConnecting = true;
        terminalHeldEvents = 0;
        socket->Connect(address, false);
        socket->WaitOnConnect(kConnectSeconds, 0);
        terminalConnecting = false;
        connected = socket->IsConnected();
    }

    terminalLinked = connected;
    if (connected) {
        TextCtrl1->AppendText(_(" succeeded"));
        Button8->Enable();
        Button7->Disable();
        Button6->Enable();
        // What the device sent or did while the result was pending.
        const int held = terminalHeldEvents;
        terminalHeldEvents = 0;
        if (held & wxSOCKET_INPUT_FLAG) DrainTerminalInput();
        if (held & wxSOCKET_LOST_FLAG) {
            wxSocketEvent lost(ID_SOCKET);
            lost.m_event = wxSOCKET_LOST;
            OnSocketEvent(lost);
        }
    } else {
        socket->Close();
        TextCtrl1->AppendText(_(" failed"));
        Alert(_("Can't connect to the specified host"));
        Button8->Disable();
        Button7->Enable();
        Button6->Disable();
    }
}

void QD_ETH_ManagerDialog::OnDisconnectClick(wxCommandEvent&)
{
    if (!socket->IsConnected()) return;
    socket->Close();
    terminalLinked = false;
    Button8->Disable();
    Button7->Enable();
    TextCtrl1->AppendText(_("\nDisconnect"));
    Button6->Disable();
}

void QD_ETH_ManagerDialog::OnSocketEvent(wxSocketEvent& event)
{
    switch (event.GetSocketEvent()) {
    case wxSOCKET_LOST:
        if (terminalConnecting) {
            terminalHeldEvents |= wxSOCKET_LOST_FLAG;
            return;
        }
        if (!terminalLinked) return;  // a failed Connect's socket, or one already closed
        terminalLinked = false;
        Button8->Disable();
        Button7->Enable();
        Button6->Disable();
        TextCtrl1->AppendText(_("\nDisconnect"));
        break;
    case wxSOCKET_INPUT:
        if (terminalConnecting) {
            terminalHeldEvents |= wxSOCKET_INPUT_FLAG;
            return;
        }
        DrainTerminalInput();
        break;
    default:
        break;
    }
}

void QD_ETH_ManagerDialog::DrainTerminalInput()
{
    if (terminalConnecting) {  // a continuation that met a new Connect
        terminalHeldEvents |= wxSOCKET_INPUT_FLAG;
        return;
    }
    if (!socket->IsConnected()) return;  // a continuation after Disconnect
    socket->SetNotify(wxSOCKET_LOST_FLAG);
    socket->SetFlags(wxSOCKET_NOWAIT);
    const auto slice_end = std::chrono::steady_clock::now() + kDrainSlice;
    bool more = false;
    std::uint8_t buffer[kReadChunk];
    ByteList shown;
    for (;;) {
        socket->Read(buffer, kReadChunk);
        const wxUint32 n = socket->LastCount();
        if (n == 0) break;
        // The selections are read per read: nothing can change them while
        // this handler runs.
        shown.clear();
        decode_received(ComboBox1->GetSelection(), telnetFilter, active_protocol, buffer, n, shown);
        if (!shown.empty()) {
            // One append per read, not one per byte: each append costs the log
            // a layout step and a change event.
            TextCtrl1->AppendText(
                wxString(format_received(ComboBox2->GetSelection(), shown.data(), shown.size())));
        }
        if (n != kReadChunk) break;
        if (std::chrono::steady_clock::now() >= slice_end) {
            more = true;
            break;
        }
    }
    socket->SetNotify(kTerminalNotify);
    if (more) terminalDrainTimer.StartOnce(kDrainPauseMs);
}

bool QD_ETH_ManagerDialog::WriteTerminal(const ByteList& bytes)
{
    // Written without letting the event loop run, so nothing else (a Telnet
    // reply) can land in the middle of the frame; the socket's own flags are
    // put back afterwards.
    const wxSocketFlags flags = socket->GetFlags();
    socket->SetFlags(wxSOCKET_NOWAIT);
    wxSocketClient* s = socket.get();
    WriteChannel channel;
    channel.write_some = [s](const std::uint8_t* data, std::size_t n) -> long {
        s->Write(data, static_cast<wxUint32>(n));
        if (s->Error() && s->LastError() != wxSOCKET_WOULDBLOCK) return -1;
        return static_cast<long>(s->LastCount());
    };
    channel.wait_writable = [s](std::chrono::milliseconds limit) {
        return qde::platform::wait_writable(static_cast<qde::platform::Socket>(s->GetSocket()), limit);
    };
    channel.now = [] { return std::chrono::steady_clock::now(); };
    std::size_t written = 0;
    const WriteResult result = write_all(bytes.data(), bytes.size(), channel,
                                         std::chrono::duration_cast<std::chrono::milliseconds>(kWriteLimit),
                                         &written);
    socket->SetFlags(flags);
    return result == WriteResult::Complete;
}

void QD_ETH_ManagerDialog::OnSendClick(wxCommandEvent&)
{
    const wxString text = TextCtrl7->GetValue();
    if (CheckBox1->GetValue()) {
        wxCommandEvent clear;
        OnClearLogClick(clear);
    }
    ByteList bytes;
    switch (prepare_send(ComboBox2->GetSelection(), ComboBox1->GetSelection(), CheckBox2->GetValue(),
                         CodePoints(text), active_protocol, bytes)) {
    case SendStatus::InvalidHex:
        Alert(_("Data is not correct. \nExample data: 02 56 3F 4A"));
        return;
    case SendStatus::InvalidDec:
        Alert(_("Data is not correct. \nExample data: 002 255 123 044"));
        return;
    case SendStatus::NoFormat:
        return;
    case SendStatus::NoProtocolObject:
        Alert(_("No key has been taken for this protocol yet.\nConnect with it selected first."));
        return;
    case SendStatus::Ready:
        break;
    }
    if (!WriteTerminal(bytes))
        Alert(_("The data could not be sent: the device does not take it or the connection is broken."));
}

void QD_ETH_ManagerDialog::OnDataEnter(wxCommandEvent& event)
{
    // Sending needs a connection, as the Send button does.
    if (Button6->IsEnabled()) OnSendClick(event);
}
