// The device table on the real main window: what a click copies into the
// Firmware Update and Terminal pages, and what Config and a double click do
// for each kind of selection. The browser is replaced by a recorder, or the
// desktop's opener by a script.
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "manager/discovery/browser_launcher.h"
#include "tests/gui_support/gui_harness.h"

namespace {

using qde::gui::CapturedDialog;
using qde::gui::ManagerDialogTest;

// Fills the first six grid rows with sample devices and presets the three address fields, so a
// test can tell whether a click overwrote them. It also swaps the browser launcher for a recorder
// that stores each URL and returns browserStarts.
class DeviceTableTest : public ManagerDialogTest {
protected:
    void SetUp() override
    {
        ManagerDialogTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // This lambda captures the fixture, so TearDown resets the launcher with an empty function
        // before the fixture goes away.
        qde::discovery::SetBrowserLauncher([this](const wxString& url) {
            urls.push_back(url);
            return browserStarts;
        });
        // Rows as the search writes them, with the odd cases of the rules.
        const char* rows[][4] = {
            {"Boiler", "192.168.0.20", "00:1a:b6:00:12:34", "258"},   // 0
            {"No ARP", "10.0.0.7", "00:00:00:00:00:00", "0"},          // 1: failed ARP lookup
            {"Short", "1.2.3.4", "00:1a:b6:00:00:02", "1"},            // 2: 7-character IP
            {"Shorter", "1.2.3.", "00:1a:b6:00:00:03", "1"},           // 3: 6-character IP
            {"Bad MAC", "10.0.0.9", "00:1a:b6:00:00:4", "1"},          // 4: 16-character MAC
            {"Nameless", "", "00:1a:b6:00:00:05", ""},                 // 5: no IP at all
        };
        auto& grid = Get<wxGrid>("ID_GRID1");
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c) grid.SetCellValue(r, c, rows[r][c]);
        // These marker values stay in place until a row is actually copied, which lets the first
        // uncopied case be told apart from a copy.
        Get<wxTextCtrl>("ID_TEXTCTRL2").SetValue("mac-before");
        Get<wxTextCtrl>("ID_TEXTCTRL3").SetValue("fw-ip-before");
        Get<wxTextCtrl>("ID_TEXTCTRL5").SetValue("term-ip-before");
    }

    void TearDown() override
    {
        qde::discovery::SetBrowserLauncher({});
        ManagerDialogTest::TearDown();
    }

    // A click of the real pointer on the grid, with Ctrl or Shift held if asked.
    void PointerClick(wxWindow& w, wxPoint point, int modifier = 0)
    {
        // The move and the click are pumped separately, so the pointer position is processed
        // before the press. The modifier key is held only around the click itself.
        wxUIActionSimulator input;
        input.MouseMove(w.ClientToScreen(point));
        qde::gui::Pump();
        if (modifier) input.KeyDown(modifier);
        input.MouseClick();
        if (modifier) input.KeyUp(modifier);
        qde::gui::Pump();
    }
    void ClickCell(int row, int modifier = 0)
    {
        auto& grid = Get<wxGrid>("ID_GRID1");
        // Column 1 with a 5-pixel inset puts the point inside the cell rather than on its top-left
        // edge.
        const wxRect cell = grid.CellToRect(row, 1);
        PointerClick(*grid.GetGridWindow(), cell.GetPosition() + wxPoint(5, 5), modifier);
    }
    void ClickRowLabel(int row, int modifier = 0)
    {
        auto& grid = Get<wxGrid>("ID_GRID1");
        // Clicks the middle of the row-label column, 5 pixels below the row's top, so the click
        // lands on that row's label rather than a cell.
        PointerClick(*grid.GetGridRowLabelWindow(),
                     wxPoint(grid.GetRowLabelSize() / 2, grid.CellToRect(row, 0).y + 5), modifier);
    }

    // Each URL the replaced launcher was asked to open, in order.
    std::vector<wxString> urls;
    // What the replaced launcher returns; false plays a desktop on which no browser starts.
    bool browserStarts = true;
};

TEST_F(DeviceTableTest, ClickCopiesTheAddressesOfADevice)
{
    struct Case {
        int row;
        bool copied;
        const char* ip;
        const char* mac;
    };
    // Rows 3, 4, 5 and 7 fail the copy for different reasons: a 6-character IP, a 16-character
    // MAC, no IP at all, and a row beyond the six filled ones.
    const Case cases[] = {
        {0, true, "192.168.0.20", "00:1a:b6:00:12:34"},
        {1, true, "10.0.0.7", "00:00:00:00:00:00"},  // an all-zero MAC is still a MAC text
        {2, true, "1.2.3.4", "00:1a:b6:00:00:02"},
        {3, false, "", ""},  // IP of 6 characters
        {4, false, "", ""},  // MAC of 16 characters
        {5, false, "", ""},
        {7, false, "", ""},  // an empty row
    };
    auto& grid = Get<wxGrid>("ID_GRID1");
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        // The fields keep the last device copied when a row is not one.
        const wxString mac = Get<wxTextCtrl>("ID_TEXTCTRL2").GetValue();
        const wxString ip = Get<wxTextCtrl>("ID_TEXTCTRL3").GetValue();
        const wxString terminalIp = Get<wxTextCtrl>("ID_TEXTCTRL5").GetValue();
        ClickGridCell(c.row, 3);
        ASSERT_TRUE(qde::gui::Pump());
        EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL2").GetValue(), c.copied ? wxString(c.mac) : mac);
        EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL3").GetValue(), c.copied ? wxString(c.ip) : ip);
        EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL5").GetValue(), c.copied ? wxString(c.ip) : terminalIp);
        // The clicked row is the one selection, whatever it holds.
        EXPECT_TRUE(grid.IsInSelection(c.row, 0));
        // A single block means the click replaced the previous case's selection instead of
        // extending it.
        EXPECT_EQ(grid.GetSelectionBlockTopLeft().size(), 1u);
    }
    EXPECT_TRUE(modals.seen().empty());
    EXPECT_TRUE(urls.empty());
}

TEST_F(DeviceTableTest, ConfigActsOnExactlyOneSelectedDevice)
{
    struct Case {
        const char* what;
        std::function<void(wxGrid&)> select;
        bool double_click;
        const char* url;      // nullptr: refused
        const char* text;
        const char* caption;
    };
    // click(row) builds a selector that clicks column 1 of that row, capturing the row by value so
    // each case keeps its own.
    auto click = [this](int row) { return [this, row](wxGrid&) { ClickGridCell(row, 1); }; };
    // A nullptr url means Config must refuse with the given text and caption. The caption depends
    // on the selection's shape: adjacent rows or one block spanning rows give "No selection",
    // while separate blocks give "Too many devices".
    const Case cases[] = {
        {"cell click, then Config", click(0), false, "http://192.168.0.20", "", ""},
        {"cell click, then double click", click(0), true, "http://192.168.0.20", "", ""},
        {"device without ARP", click(1), false, "http://10.0.0.7", "", ""},
        // Config looks only for a non-empty IP text.
        {"IP of 6 characters", click(3), false, "http://1.2.3.", "", ""},
        {"row without IP", click(5), false, nullptr, "Please select device.", "No selection"},
        {"empty row", click(8), false, nullptr, "Please select device.", "No selection"},
        {"nothing selected", [](wxGrid&) {}, false, nullptr, "Please select device.", "No selection"},
        {"nothing selected, double click", [](wxGrid&) {}, true, nullptr, "Please select device.",
         "No selection"},
        {"one whole row", [](wxGrid& g) { g.SelectRow(2); }, false, "http://1.2.3.4", "", ""},
        // The grid keeps rows chosen one by one as separate blocks.
        {"two whole rows",
         [](wxGrid& g) {
             g.SelectRow(0);
             g.SelectRow(2, true);
         },
         false, nullptr, "Please select only one device.", "Too many devices"},
        {"two adjacent whole rows",
         [](wxGrid& g) {
             g.SelectRow(1);
             g.SelectRow(2, true);
         },
         false, nullptr, "Please select only one device.", "No selection"},
        {"block over rows 2 to 4", [](wxGrid& g) { g.SelectBlock(2, 0, 4, 3); }, false, nullptr,
         "Please select only one device.", "No selection"},
        {"two separate blocks",
         [](wxGrid& g) {
             g.SelectBlock(0, 0, 0, 3);
             g.SelectBlock(2, 0, 2, 3, true);
         },
         false, nullptr, "Please select only one device.", "Too many devices"},
    };
    auto& grid = Get<wxGrid>("ID_GRID1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a cleared selection, log, message capture and URL list, so nothing
        // carries over from the previous case.
        grid.ClearSelection();
        Get<LogControl>("ID_TEXTCTRL1").Clear();
        modals.clear();
        urls.clear();
        c.select(grid);
        // Pumped before the action so the selection changes are handled before Config or the
        // double click reads them.
        ASSERT_TRUE(qde::gui::Pump());
        if (c.double_click)
            qde::gui::DoubleClickWindow(dialog, "ID_GRID1");
        else
            Click("ID_BUTTON2");
        ASSERT_TRUE(qde::gui::Pump());
        if (c.url) {
            EXPECT_TRUE(modals.seen().empty());
            // A successful open logs one line naming the URL, preceded by a newline.
            EXPECT_EQ(LogText(), wxString("\nConfiguration webpage ") + c.url);
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_EQ(urls[0], c.url);
        } else {
            EXPECT_EQ(LogText(), "");
            EXPECT_TRUE(urls.empty());
            ASSERT_EQ(modals.seen().size(), 1u);
            EXPECT_EQ(modals.seen()[0].kind, CapturedDialog::Kind::Message);
            EXPECT_EQ(modals.seen()[0].message, c.text);
            EXPECT_EQ(modals.seen()[0].caption, c.caption);
            // The refusal is a plain message box with neither Cancel nor Yes/No buttons.
            EXPECT_FALSE(modals.seen()[0].style & (wxCANCEL | wxYES_NO));
        }
    }
}

}  // namespace

namespace {

TEST_F(DeviceTableTest, ConfigWithoutABrowserGivesTheAddressToOpenByHand)
{
    // The recorder still records the URL but reports that no browser started.
    browserStarts = false;
    // Drains earlier toolkit log messages, so the final check sees only those this test causes.
    qde::gui::TakeLogMessages();
    ClickGridCell(0, 1);
    Click("ID_BUTTON2");
    ASSERT_TRUE(qde::gui::Pump());
    EXPECT_EQ(urls, std::vector<wxString>{"http://192.168.0.20"});
    ASSERT_EQ(modals.seen().size(), 1u);
    EXPECT_EQ(modals.seen()[0].message,
              "No web browser could be started.\nOpen this address in a browser:\nhttp://192.168.0.20");
    EXPECT_EQ(LogText(),
              "\nConfiguration webpage http://192.168.0.20"
              "\nNo web browser could be started: open http://192.168.0.20 by hand");
    EXPECT_TRUE(qde::gui::TakeLogMessages().empty()) << "the toolkit's own message came too";
}

// The desktop's opener, xdg-open, here a script that records its arguments
// and succeeds, or fails as it does on a desktop without a browser.
TEST_F(DeviceTableTest, TheDesktopsOpenerGetsTheAddressAndItsFailureIsReported)
{
    // With the recorder removed, the dialog falls back to its default opener, which the PATH
    // change below steers to the script.
    qde::discovery::SetBrowserLauncher({});
    char tmpl[] = "/tmp/qde_opener_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    // The temporary directory comes first so its xdg-open is found before any installed one.
    // /usr/bin and /bin stay available for the script's sh and printf.
    setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    // Rereads the call file on every use: one line per xdg-open run, each argument followed by
    // "|".
    auto calls = [&] {
        std::ifstream in(dir + "/calls");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    // Exit status 0 plays a working opener and 3 a failing one; the same script file is rewritten
    // on each pass.
    for (int status : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "xdg-open exits with " << status);
        std::ofstream(dir + "/xdg-open") << "#!/bin/sh\nprintf '%s|' \"$@\" >> " << dir << "/calls\necho >> " << dir
                                        << "/calls\nexit " << status << "\n";
        chmod((dir + "/xdg-open").c_str(), 0755);
        Get<LogControl>("ID_TEXTCTRL1").Clear();
        modals.clear();
        const size_t before = calls().size();
        ClickGridCell(0, 1);
        Click("ID_BUTTON2");
        // The opener may run after Click returns, so the test pumps until the call file has grown
        // past its earlier length.
        ASSERT_TRUE(qde::gui::PumpUntil([&] { return calls().size() > before; }));
        EXPECT_EQ(calls().back(), "http://192.168.0.20|");  // the address, as one argument
        if (status == 0) {
            // Pumps a full 500 ms with a condition that never holds, giving a late failure report
            // time to appear before checking that none came.
            qde::gui::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_TRUE(modals.seen().empty());
            EXPECT_EQ(LogText(), "\nConfiguration webpage http://192.168.0.20");
        } else {
            ASSERT_TRUE(qde::gui::PumpUntil([&] { return !modals.seen().empty(); }));
            EXPECT_EQ(modals.seen()[0].message,
                      "No web browser could be started.\nOpen this address in a browser:\nhttp://192.168.0.20");
            EXPECT_EQ(LogText(),
                      "\nConfiguration webpage http://192.168.0.20"
                      "\nNo web browser could be started: open http://192.168.0.20 by hand");
        }
    }
    setenv("PATH", savedPath.c_str(), 1);
    std::filesystem::remove_all(dir);
}

// Rows picked with the real pointer, in each way the grid offers: Config
// follows one rule, and the addresses copied are those of what is selected.
TEST_F(DeviceTableTest, PointerSelectionsFollowOneRule)
{
    struct Case {
        const char* how;
        std::function<void()> select;
        const char* caption;
    };
    // Descriptions count rows from 1 as the grid's labels do, while ClickRowLabel and ClickCell
    // take 0-based indices. Adjacent rows or a Shift range give "No selection", and rows 1 and 3
    // give "Too many devices", matching the programmatic cases.
    const Case cases[] = {
        {"row labels 2 and 3, the second with Ctrl",
         [&] {
             ClickRowLabel(1);
             ClickRowLabel(2, WXK_CONTROL);
         },
         "No selection"},
        {"cells of rows 2 to 4, the last with Shift",
         [&] {
             ClickCell(1);
             ClickCell(3, WXK_SHIFT);
         },
         "No selection"},
        {"row labels 1 and 3, the second with Ctrl",
         [&] {
             ClickRowLabel(0);
             ClickRowLabel(2, WXK_CONTROL);
         },
         "Too many devices"},
    };
    auto& grid = Get<wxGrid>("ID_GRID1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        grid.ClearSelection();
        modals.clear();
        c.select();
        Click("ID_BUTTON2");
        ASSERT_EQ(modals.seen().size(), 1u);
        EXPECT_EQ(modals.seen()[0].message, "Please select only one device.");
        EXPECT_EQ(modals.seen()[0].caption, c.caption);
        EXPECT_TRUE(urls.empty());
    }

    // Ctrl+click on a second device: the fields show the device that is
    // selected afterwards, or keep the first one when none is.
    grid.ClearSelection();
    ClickCell(0);
    ASSERT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL3").GetValue(), "192.168.0.20");
    ClickCell(2, WXK_CONTROL);
    // The expectation follows the outcome: if row 2 ended up selected without row 0, its addresses
    // were copied; otherwise the fields keep row 0's.
    const bool second = grid.IsInSelection(2, 0) && !grid.IsInSelection(0, 0);
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL3").GetValue(), second ? "1.2.3.4" : "192.168.0.20");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL2").GetValue(), second ? "00:1a:b6:00:00:02" : "00:1a:b6:00:12:34");
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL5").GetValue(), second ? "1.2.3.4" : "192.168.0.20");
}

// A user double-clicks the device's row itself, not the grid's frame.
TEST_F(DeviceTableTest, PointerDoubleClickOnADeviceCellOpensItsPage)
{
    auto& grid = Get<wxGrid>("ID_GRID1");
    const wxRect cell = grid.CellToRect(0, 1);
    // Passing true here requests a double click on the cell, so the test also checks that the
    // row's addresses are copied as well as its page opened.
    qde::gui::MouseClick(*grid.GetGridWindow(), wxPoint(cell.x + 5, cell.y + 5), true);
    ASSERT_TRUE(qde::gui::PumpUntil([&] { return !urls.empty(); }));
    EXPECT_EQ(urls, std::vector<wxString>{"http://192.168.0.20"});
    // The double click leaves the row's IP in the Firmware Update field, as a single click would.
    EXPECT_EQ(Get<wxTextCtrl>("ID_TEXTCTRL3").GetValue(), "192.168.0.20");
    EXPECT_TRUE(modals.seen().empty());
}

}  // namespace
