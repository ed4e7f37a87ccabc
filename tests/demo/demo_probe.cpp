// Stands in for the device manager in the demo's test: the real main window,
// driven like a user would drive it. It presses Search and prints the device
// table, then (with --flash FILE) updates "Boiler room" with FILE and prints
// the outcome and what the device's page says about the image it received.
//
//   demo_probe [--flash]      (inside the demo's manager namespace; the image
//                              is the demo's, named by QDE_DEMO_FIRMWARE)
//
// Output lines: "row: NAME | IP | MAC | FIRMWARE", "search: <outcome>",
// "flash: <outcome>", "gauge: N", "page: <label>: <value>"; status 0 when
// every step it was asked for could be driven, 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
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

#include "gtk_style.h"
#include "gui_support/gui_harness.h"
#include "manager_dialog.h"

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

int Probe(QD_ETH_ManagerDialog* dialog, const std::string& image)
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
    std::printf("flash: %s\n", ended ? LastLogLine(dialog).c_str() : "did not end");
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
    if (argc == 2 && std::string(argv[1]) == "--flash" && std::getenv("QDE_DEMO_FIRMWARE")) {
        image = std::getenv("QDE_DEMO_FIRMWARE");
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: QDE_DEMO_FIRMWARE=FILE demo_probe [--flash]\n");
        return 2;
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
        try {
            status = Probe(dialog, image);
        } catch (const std::exception& e) {
            std::printf("probe: %s\n", e.what());
        }
        std::fflush(stdout);
        dialog->Destroy();
        Pump();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
