// Appends terminal-like text to the log and reports how long it takes.
//
//   bench_logview CONTROL KIND KIB MODE
//     CONTROL  log (the manager's log control) or textctrl (GTK's wxTextCtrl)
//     KIND     hex (each byte shown as "41 "), ascii (no line ends),
//              ascii-lines (a line end every 16 bytes)
//     KIB      received bytes, in KiB; one append per 1024-byte read
//     MODE     every or frame, see Run
//
// Prints one line: total seconds until everything is shown, the longest
// single append plus repaint, paints, and the memory the text took.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

#include "manager/log_control.h"

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The display text of each 1024-byte read.
std::vector<wxString> Chunks(const std::string& kind, int count) {
  std::vector<wxString> chunks;
  for (int index = 0; index < count; ++index) {
    std::wstring s;
    for (int i = 0; i < 1024; ++i) {
      if (kind == "hex")
        s += L"41 ";
      else if (kind == "ascii-lines" && i % 16 == 15)
        s += L'\n';
      else
        s += static_cast<wchar_t>(L'a' + (index + i) % 26);
    }
    chunks.emplace_back(s);
  }
  return chunks;
}

void Pump() {
  for (int i = 0; i < 100 && (wxTheApp->Pending() || wxTheApp->ProcessIdle()); ++i)
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
  wxTheApp->Yield(true);
}

// every: each append is followed by a repaint (Update), the worst case.
// frame: the window is repainted at most once per 16 ms, as the toolkit's
// frame clock does while data streams in.
template <class Control>
int Run(Control* control, wxFrame* frame, const std::string& kind, int kib, bool every) {
  int paints = 0;
  control->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  frame->Show();
  Pump();
  const std::vector<wxString> chunks = Chunks(kind, kib);
  const long rss_before = ResidentKiB();
  const double cpu_before = CpuSeconds();

  double longest = 0, appending = 0;
  const auto start = Clock::now();
  auto last_paint = Clock::now();
  for (int i = 0; i < kib; ++i) {
    const auto t0 = Clock::now();
    control->AppendText(chunks[i]);
    const auto t1 = Clock::now();
    if (every || t1 - last_paint >= std::chrono::milliseconds(16)) {
      control->Update();
      last_paint = Clock::now();
    }
    appending += std::chrono::duration<double>(t1 - t0).count();
    longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  control->Update();
  Pump();
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  const long rss_after = ResidentKiB();
  const std::size_t chars = control->GetValue().length();
  std::printf("%-8s %-11s %-6s %5d KiB  total %7.3f s  longest append+paint %8.2f ms  "
              "appends alone %6.3f s  cpu %6.3f s  paints %5d  memory %+7ld KiB (%.1f x the %zu KiB of text)\n",
              std::is_same<Control, LogControl>::value ? "log" : "textctrl", kind.c_str(),
              every ? "every" : "frame", kib, total, longest * 1000, appending,
              CpuSeconds() - cpu_before, paints, rss_after - rss_before,
              static_cast<double>(rss_after - rss_before) / (chars / 1024.0), chars / 1024);
  return chars == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s log|textctrl hex|ascii|ascii-lines KIB every|frame\n", argv[0]);
    return 2;
  }
  const std::string control = argv[1], kind = argv[2];
  const int kib = std::atoi(argv[3]);
  const bool every = std::string(argv[4]) == "every";
  wxApp::SetInstance(new wxApp);
  int wx_argc = 1;
  if (!wxEntryStart(wx_argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
    return 1;
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "log bench", wxDefaultPosition, wxSize(640, 200));
  const wxFont arial(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                     "Arial");
  const long style = wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL;
  int rc;
  if (control == "textctrl") {
    auto* c = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(616, 152), style);
    c->SetFont(arial);
    rc = Run(c, frame, kind, kib, every);
  } else {
    auto* c = new LogControl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(616, 152), style);
    c->SetFont(arial);
    rc = Run(c, frame, kind, kib, every);
  }
  frame->Destroy();
  wxEntryCleanup();
  return rc;
}
