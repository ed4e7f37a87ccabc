#pragma once
// The flash child as the main window sees it. MyProcess logs how the child
// ended; MyPipedProcess also follows its output: progress lines move the
// gauge, error lines go to the log in red, and a child silent for too long is
// killed. Both delete themselves once the child's end has been handled.
#include <wx/process.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/firmware/line_splitter.h"

class QD_ETH_ManagerDialog;
class wxInputStream;

class MyProcess : public wxProcess {
public:
    MyProcess(QD_ETH_ManagerDialog* parent, const wxString& cmd);

    void OnTerminate(int pid, int status) override;

    // The main window is going away while the child still runs: from now on
    // nothing of the child reaches it, and the child's end only frees this object.
    void Orphan();

    // The size of the image the child delivers: a successful end is then
    // followed by its summary (size, time since this object was made, rate).
    void SetImageSize(std::uint64_t bytes) { imageBytes = bytes; }

protected:
    QD_ETH_ManagerDialog* ownerDialog;  // not owned; null once orphaned
    wxString commandLine;
    std::optional<std::uint64_t> imageBytes;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

class MyPipedProcess : public MyProcess {
public:
    // silenceLimitMs: how long the child may write no line before it is killed.
    MyPipedProcess(QD_ETH_ManagerDialog* parent, const wxString& cmd, int silenceLimitMs);

    void OnTerminate(int pid, int status) override;

    // Handles at most one complete line of each of the child's streams; true
    // when it handled one, and then the silence time-out starts again. Never
    // blocks: a line still arriving waits for its end.
    virtual bool PollOutput();

    // Arms the silence time-out once the child runs; false if the timer
    // could not be started.
    bool StartSilenceTimer();

private:
    // The child's own time-out: kills it, whatever other child may come later.
    void OnSilenceTimeout(wxTimerEvent& event);

    // One pipe of the child, cut into lines.
    struct Stream {
        qde::firmware::LineSplitter lines;
        bool ended = false;
    };
    std::optional<std::string> NextLine(wxInputStream* in, Stream& stream);

    Stream out;
    Stream err;
    wxTimer silenceTimer;
    int silenceMs;
};
