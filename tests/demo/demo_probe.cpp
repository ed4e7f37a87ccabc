// Stands in for the device manager in the demo's test: the real main window,
// driven like a user would drive it. It presses Search and prints the device
// table; with --flash it updates "Boiler room" with the demo's image and
// prints the outcome and what the device's page says about the image it
// received; with --terminal it sends bytes to the Telnet and the QD-VMPC-KSA
// device and prints whether they came back.
//
//   demo_probe [--flash] [--terminal]   (inside the demo's manager namespace;
//        the demo names its image and key in QDE_DEMO_FIRMWARE and QDE_DEMO_KEY)
//
// Output lines: "row: NAME | IP | MAC | FIRMWARE", "search: <outcome>",
// "flash: <outcome>", "gauge: N", "page: <label>: <value>",
// "terminal: ADDRESS PROTOCOL: <outcome>", "dialog: CAPTION: TEXT" for each
// message box the window showed (and that the probe answered); status 0 when every step it was
// asked for could be driven, 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "manager/gtk_style.h"
#include "manager/manager_dialog.h"
#include "tests/gui_support/gui_harness.h"

namespace {

using namespace std::chrono_literals;
using namespace qde::gui;

class ProbeApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// The last line of the log view.
std::string LastLogLine(wxWindow* dialog)
{
    const std::string text = Utf8(LogText(dialog));
    return text.substr(text.find_last_of('\n') + 1);
}

// Presses a button from inside a running event loop and waits until its
// handler has returned (a search keeps the loop turning while it waits).
bool Press(wxWindow* dialog, const wxString& name, std::chrono::milliseconds limit)
{
    bool done = false;
    dialog->CallAfter([&] {
        Click(dialog, name);
        done = true;
    });
    return PumpUntil([&] { return done; }, limit);
}

// GET / from the device's web server; the raw response.
std::string FetchPage(const char* ip)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(80);
    inet_pton(AF_INET, ip, &a.sin_addr);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 5000) > 0) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            response.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return response;
}

// Connects to address:23 with the protocol (index in the Protocol combo),
// sends six bytes in HEX and waits for the device to echo them.
std::string TalkTo(QD_ETH_ManagerDialog* dialog, const char* address, int protocol, const std::string& key)
{
    const wxString sent = "51 44 2D 45 54 48 ";  // "QD-ETH"
    Get<wxTextCtrl>(dialog, "ID_TEXTCTRL5").SetValue(address);
    Get<wxTextCtrl>(dialog, "ID_TEXTCTRL6").SetValue("23");
    SelectComboItem(dialog, "ID_COMBOBOX1", protocol);
    Get<wxTextCtrl>(dialog, "ID_TEXTCTRL8").SetValue(wxString::FromUTF8(key));
    Press(dialog, "ID_BUTTON7", 10s);
    if (!PumpUntil([&] { return Get<wxButton>(dialog, "ID_BUTTON6").IsEnabled(); }, 5s))
        return "not connected: " + LastLogLine(dialog);
    SelectComboItem(dialog, "ID_COMBOBOX2", 1);  // HEX
    Get<wxTextCtrl>(dialog, "ID_TEXTCTRL7").SetValue(sent);
    const size_t before = LogText(dialog).length();
    Press(dialog, "ID_BUTTON6", 5s);
    // The Telnet device also echoes what the manager answered to its Are-You-There.
    const bool echoed = PumpUntil([&] { return LogText(dialog).Mid(before).Contains(sent); }, 5s);
    const std::string outcome = echoed ? "echoed" : "no echo: " + LastLogLine(dialog);
    Press(dialog, "ID_BUTTON8", 5s);
    return outcome;
}

int Probe(QD_ETH_ManagerDialog* dialog, const std::string& image, bool terminal)
{
    if (!Press(dialog, "ID_BUTTON1", 60s)) {
        std::printf("search: did not end\n");
        return 1;
    }
    std::printf("search: %s\n", LastLogLine(dialog).c_str());
    auto& grid = Get<wxGrid>(dialog, "ID_GRID1");
    int boiler = -1;
    for (int r = 0; r < grid.GetNumberRows(); ++r) {
        if (grid.GetCellValue(r, 0).empty()) continue;
        std::printf("row: %s | %s | %s | %s\n", Utf8(grid.GetCellValue(r, 0)).c_str(),
                    Utf8(grid.GetCellValue(r, 1)).c_str(), Utf8(grid.GetCellValue(r, 2)).c_str(),
                    Utf8(grid.GetCellValue(r, 3)).c_str());
        if (grid.GetCellValue(r, 0) == "Boiler room") boiler = r;
    }
    if (terminal) {
        const char* key = std::getenv("QDE_DEMO_KEY");
        std::printf("terminal: 10.77.0.12 Telnet: %s\n", TalkTo(dialog, "10.77.0.12", 0, "").c_str());
        std::printf("terminal: 10.77.0.13 QD-VMPC-KSA: %s\n",
                    TalkTo(dialog, "10.77.0.13", 3, key ? key : "").c_str());
        std::fflush(stdout);
    }
    if (image.empty()) return 0;
    if (boiler < 0) {
        std::printf("flash: no Boiler room in the table\n");
        return 1;
    }

    ClickGridCell(dialog, "ID_GRID1", boiler, 0);  // copies its IP and MAC to the Firmware Update page
    Get<wxTextCtrl>(dialog, "ID_TEXTCTRL4").SetValue(wxString::FromUTF8(image));
    Press(dialog, "ID_BUTTON3", 10s);
    const bool ended = PumpUntil(
        [&] {
            const wxString log = LogText(dialog);
            return log.Contains("Firmware upgraded successfully") || log.Contains("Update firmware: failed");
        },
        90s);
    if (ended) {
        // The outcome, and after a success the line with size, time and rate.
        const std::string log = Utf8(LogText(dialog));
        size_t at = log.find("Firmware upgraded successfully");
        if (at == std::string::npos) at = log.find("Update firmware: failed");
        const size_t end = log.find('\n', at);
        std::printf("flash: %s\n", log.substr(at, end - at).c_str());
        if (end != std::string::npos) std::printf("flash summary: %s\n", log.substr(end + 1).c_str());
    } else {
        std::printf("flash: did not end\n");
    }
    std::printf("gauge: %d\n", Get<wxGauge>(dialog, "ID_GAUGE1").GetValue());
    std::fflush(stdout);

    const std::string page = FetchPage(Utf8(grid.GetCellValue(boiler, 1)).c_str());
    static const std::regex row("<tr><th>([^<]*)</th><td>([^<]*)</td></tr>");
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
        std::printf("page: %s: %s\n", (*it)[1].str().c_str(), (*it)[2].str().c_str());
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string image;
    bool terminal = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--flash" && std::getenv("QDE_DEMO_FIRMWARE")) {
            image = std::getenv("QDE_DEMO_FIRMWARE");
        } else if (arg == "--terminal") {
            terminal = true;
        } else {
            std::fprintf(stderr, "usage: QDE_DEMO_FIRMWARE=FILE QDE_DEMO_KEY=KEY demo_probe [--flash] [--terminal]\n");
            return 2;
        }
    }
    wxApp::SetInstance(new ProbeApp);
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "demo_probe: wxWidgets could not start (DISPLAY?)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    ApplyCompactControlStyle();
    int status = 1;
    {
        auto* dialog = new QD_ETH_ManagerDialog(nullptr);
        dialog->Show();
        Pump();
        ModalCapture modals;  // a message box answers at once instead of waiting for a user
        try {
            status = Probe(dialog, image, terminal);
        } catch (const std::exception& e) {
            std::printf("probe: %s\n", e.what());
        }
        for (const auto& seen : modals.seen())
            std::printf("dialog: %s: %s\n", Utf8(seen.caption).c_str(), Utf8(seen.message).c_str());
        std::fflush(stdout);
        dialog->Destroy();
        Pump();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
