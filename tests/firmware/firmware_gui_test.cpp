// The Firmware Update page driven through the real main window, against
// small scripts standing in for qdeflash: what reaches the gauge and the log,
// how the child is started, time-outs, and the end of children on close.
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/grid.h>

#include <thread>

#include "tests/firmware/firmware_fixture.h"

namespace qde::firmware_test {
namespace {

using namespace std::chrono_literals;
using qde::gui::CapturedDialog;
using qde::gui::PumpUntil;

const std::string kCommand = "qdeflash -i 10.9.0.2 -m 00:1a:b6:00:00:01 \"/fw/image.qdf\"";

class FirmwareUpdate : public FirmwareTest {
protected:
    void StartUpdate()
    {
        SetFields("10.9.0.2", "00:1a:b6:00:00:01", "/fw/image.qdf");
        Click("ID_BUTTON3");
    }
};

TEST_F(FirmwareUpdate, ProgressLinesMoveTheGaugeErrorLinesGoToTheLogInRed)
{
    FakeFlash("echo 'QD-ETH Flash Utility Version: 100'\n"
              "echo 'Complete: 0'\n"
              "echo 'Complete: 12.5'\n"   // a fraction is cut off
              "echo 'something went wrong' >&2\n"
              "echo 'a line that is not progress'\n"
              "exit 0");
    StartUpdate();
    ASSERT_TRUE(WaitForOutcome());

    EXPECT_EQ(Gauge(), 12);
    const std::vector<std::string> expected = {"", kCommand, "something went wrong",
                                            "Firmware upgraded successfully"};
    ASSERT_EQ(LogLines(), expected);
    EXPECT_FALSE(LineIsRed(1));
    EXPECT_TRUE(LineIsRed(2));
    EXPECT_FALSE(LineIsRed(3));
}

TEST_F(FirmwareUpdate, EachFieldReachesTheChildAsExactlyOneArgument)
{
    FakeFlash("for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (dir / "args").string() + "\"");
    const wxString file = "/tmp/my fw/\"new\" $(id).qdf";
    SetFields("10.9.0.2 7", "00:1a:b6;00:00:01", file);
    Click("ID_BUTTON3");
    ASSERT_TRUE(WaitForOutcome());

    EXPECT_EQ(ReadFile(dir / "args"), (dir / "qdeflash").string() +
                                          "\n-i\n10.9.0.2 7\n-m\n00:1a:b6;00:00:01\n"
                                          "/tmp/my fw/\"new\" $(id).qdf\n");
    // The log shows the command line as qdeflash's users know it.
    ASSERT_GE(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[1], "qdeflash -i 10.9.0.2 7 -m 00:1a:b6;00:00:01 \"" + file.utf8_string() + "\"");
}

TEST_F(FirmwareUpdate, LinesArrivingInPiecesAreHandledOnceComplete)
{
    FakeFlash("printf 'Comp'; sleep 0.3; printf 'lete: 40\\n'\n"
              "printf 'Error Proc' >&2; sleep 0.3; printf 'essing IP 3\\r\\n' >&2\n"
              "printf 'File /x.qdf not found' >&2\n"  // the last line has no end
              "exit 1");
    StartUpdate();
    ASSERT_TRUE(WaitForOutcome());

    EXPECT_EQ(Gauge(), 40);
    const std::vector<std::string> expected = {"", kCommand, "Error Processing IP 3", "File /x.qdf not found",
                                            "Update firmware: failed"};
    ASSERT_EQ(LogLines(), expected);
    EXPECT_TRUE(LineIsRed(2));
    EXPECT_TRUE(LineIsRed(3));
    EXPECT_TRUE(LineIsRed(4));
}

TEST_F(FirmwareUpdate, LinesLeftInThePipesAreHandledBeforeTheOutcome)
{
    // Everything is written at once and the child ends at once, so most lines
    // are still unread when its end is reported.
    FakeFlash("i=0; while [ $i -le 100 ]; do echo \"Complete: $i\"; i=$((i+1)); done\n"
              "echo 'last words' >&2\n"
              "exit 0");
    int gaugeAtOutcome = -1;
    Get<LogControl>("ID_TEXTCTRL1").Bind(wxEVT_TEXT, [&](wxCommandEvent& event) {
        if (gaugeAtOutcome < 0 && LogHas("Firmware upgraded successfully")) gaugeAtOutcome = Gauge();
        event.Skip();
    });
    StartUpdate();
    ASSERT_TRUE(WaitForOutcome());

    EXPECT_EQ(gaugeAtOutcome, 100);
    const std::vector<std::string> expected = {"", kCommand, "last words", "Firmware upgraded successfully"};
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(FirmwareUpdate, AMissingQdeflashIsReportedAndNothingRuns)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"no qdeflash anywhere", [&] { setenv("PATH", dir.c_str(), 1); }},
        {"a qdeflash that is not executable",
         [&] {
             FakeFlash("exit 0");
             chmod((dir / "qdeflash").c_str(), 0644);
         }},
    };
    for (const Case& c : cases) {
        Get<LogControl>("ID_TEXTCTRL1").Clear();
        dialog->SetProgress(37);
        c.prepare();
        StartUpdate();
        ASSERT_TRUE(qde::gui::Pump());
        const std::vector<std::string> expected = {"", kCommand, "Execution of '" + kCommand + "' failed."};
        EXPECT_EQ(LogLines(), expected) << c.what;
        EXPECT_FALSE(LineIsRed(2)) << c.what;
        EXPECT_EQ(Gauge(), 37) << c.what;
    }
}

TEST_F(FirmwareUpdate, SteadyOutputKeepsTheSilenceTimeOutAway)
{
    // 40 lines, one every 0.1 s: the whole run lasts twice the time-out, but
    // the child is never silent for long.
    dialog->SetFirmwareTimeout(2000);
    FakeFlash("i=0; while [ $i -lt 40 ]; do echo \"Complete: $i\"; i=$((i+1)); sleep 0.1; done\n"
              "exit 0");
    StartUpdate();
    ASSERT_TRUE(WaitForOutcome(30s));
    EXPECT_FALSE(LogHas("Time out"));
    EXPECT_TRUE(LogHas("Firmware upgraded successfully"));
    EXPECT_EQ(Gauge(), 39);
}

TEST_F(FirmwareUpdate, ASilentChildIsKilledAtTheTimeOut)
{
    dialog->SetFirmwareTimeout(500);
    FakeFlash("echo \"$$\" > \"" + (dir / "pid").string() + "\"\n"
              "echo 'Complete: 0'\n"
              "exec sleep 60");
    StartUpdate();
    ASSERT_TRUE(WaitForOutcome());
    const std::vector<std::string> expected = {"", kCommand, "Update firmware: Time out", "Update firmware: failed"};
    ASSERT_EQ(LogLines(), expected);
    EXPECT_TRUE(LineIsRed(2));
    EXPECT_TRUE(LineIsRed(3));
    const pid_t pid = std::stoi(ReadFile(dir / "pid"));
    EXPECT_TRUE(PumpUntil([&] { return ProcessGone(pid); }));
}

TEST_F(FirmwareUpdate, OneUpdateRunsAtATimeWithATimeOutOfItsOwn)
{
    // The first child runs until the test lets it end; the second one falls
    // silent and must be killed at its own time-out.
    dialog->SetFirmwareTimeout(1500);
    FakeFlash("echo \"$$\" >> \"" + (dir / "pids").string() + "\"\n"
              "echo 'Complete: 1'\n"
              "if [ \"$2\" = second ]; then exec sleep 60; fi\n"
              "while [ ! -e \"" + (dir / "go").string() + "\" ]; do sleep 0.05; done\n"
              "exit 0");
    auto& update = Get<wxButton>("ID_BUTTON3");
    SetFields("first", "00:1a:b6:00:00:01", "/fw/image.qdf");
    Click("ID_BUTTON3");
    ASSERT_TRUE(PumpUntil([&] { return Gauge() == 1; }));
    // Ports 67 and 69 are the running child's: no second one may start.
    EXPECT_FALSE(update.IsEnabled());
    std::ofstream(dir / "go").close();
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_TRUE(update.IsEnabled());

    SetFields("second", "00:1a:b6:00:00:01", "/fw/image.qdf");
    Click("ID_BUTTON3");
    EXPECT_FALSE(update.IsEnabled());
    ASSERT_TRUE(WaitForLog("Update firmware: failed"));
    EXPECT_TRUE(update.IsEnabled());
    const std::vector<std::string> expected = {
        "", "qdeflash -i first -m 00:1a:b6:00:00:01 \"/fw/image.qdf\"", "Firmware upgraded successfully",
        "qdeflash -i second -m 00:1a:b6:00:00:01 \"/fw/image.qdf\"", "Update firmware: Time out",
        "Update firmware: failed"};
    EXPECT_EQ(LogLines(), expected);
    std::istringstream pids(ReadFile(dir / "pids"));
    for (pid_t pid; pids >> pid;) EXPECT_TRUE(PumpUntil([&] { return ProcessGone(pid); })) << pid;
}

TEST_F(FirmwareUpdate, ClosingTheWindowEndsTheRunningChild)
{
    // One child stops on SIGINT as qdeflash does; another ignores it and
    // must be killed.
    struct Case {
        const char* kind;
        const char* says;  // what the child leaves in its file on the interrupt
    } cases[] = {{"polite", "interrupted\n"}, {"stubborn", ""}};
    FakeFlash("echo \"$$\" > \"" + (dir / "pid").string() + "\"\n"
              "if [ \"$2\" = polite ]; then\n"
              "  trap 'echo interrupted > \"" + (dir / "said").string() + "\"; exit 2' INT\n"
              "  echo 'Complete: 1'\n"
              "  while :; do sleep 0.05; done\n"
              "fi\n"
              "trap '' INT\n"
              "echo 'Complete: 1'\n"
              "exec sleep 60");
    for (const Case& c : cases) {
        if (!dialog) ManagerDialogTest::SetUp();
        fs::remove(dir / "pid");
        fs::remove(dir / "said");
        SetFields(c.kind, "00:1a:b6:00:00:01", "/fw/image.qdf");
        Click("ID_BUTTON3");
        ASSERT_TRUE(PumpUntil([&] { return Gauge() == 1 && fs::exists(dir / "pid"); })) << c.kind;
        const pid_t pid = std::stoi(ReadFile(dir / "pid"));

        CloseWindow();
        EXPECT_TRUE(PumpUntil([&] { return ProcessGone(pid); })) << c.kind;
        EXPECT_EQ(ReadFile(dir / "said"), c.says) << c.kind;
    }
}

TEST_F(FirmwareUpdate, AClickedDeviceRowIsUpdatedFromThePageFields)
{
    // A plain click on a device selects its whole row (the table selects rows
    // only) and copies its addresses into the page; the update must then run
    // rather than end silently on the selected row.
    FakeFlash("exit 0");
    auto& grid = Get<wxGrid>("ID_GRID1");
    grid.SetCellValue(0, 0, "QD-ETH");
    grid.SetCellValue(0, 1, "10.9.0.77");
    grid.SetCellValue(0, 2, "00:1a:b6:00:00:77");
    Get<wxTextCtrl>("ID_TEXTCTRL4").SetValue("/fw/image.qdf");
    ClickGridCell(0, 1);
    ASSERT_EQ(grid.GetSelectedRows().size(), 1u);

    Click("ID_BUTTON3");
    ASSERT_TRUE(WaitForOutcome());
    const std::vector<std::string> expected = {"", "qdeflash -i 10.9.0.77 -m 00:1a:b6:00:00:77 \"/fw/image.qdf\"",
                                               "Firmware upgraded successfully"};
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(FirmwareUpdate, OpenPicksTheImageFile)
{
    auto& file = Get<wxTextCtrl>("ID_TEXTCTRL4");
    const wxString before = file.GetValue();
    modals.OnNextDialog([](wxDialog& d) {
        auto& fd = dynamic_cast<wxFileDialog&>(d);
        EXPECT_EQ(fd.GetWildcard(), "Firmware files [*.qdf] |*.qdf|All files [*.*] |*.*");
        EXPECT_EQ(fd.GetFilterIndex(), 0);
        EXPECT_EQ(fd.GetDirectory(), "");
        EXPECT_EQ(fd.GetFilename(), "");
        return wxID_CANCEL;
    });
    Click("ID_BUTTON5");
    EXPECT_EQ(file.GetValue(), before);  // cancelled: the field keeps its text

    fs::create_directory(dir / "fw dir");
    const fs::path image = dir / "fw dir" / "new image.qdf";
    std::ofstream(image) << "image";
    modals.AnswerNextFileDialog(image.string());
    Click("ID_BUTTON5");
    EXPECT_EQ(file.GetValue(), image.string());

    ASSERT_EQ(modals.seen().size(), 2u);
    for (const CapturedDialog& seen : modals.seen()) {
        EXPECT_EQ(seen.kind, CapturedDialog::Kind::File);
        EXPECT_EQ(seen.message, "Select file");
        EXPECT_TRUE(seen.style & wxFD_OPEN);
    }
}

}  // namespace
}  // namespace qde::firmware_test
