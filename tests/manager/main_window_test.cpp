// The main window as it opens: its controls, ids, creation order, the device
// table's setup, and the selection rules of the Terminal page.
#include "tests/gui_support/gui_harness.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <vector>

using qde::gui::ManagerDialogTest;
using D = QD_ETH_ManagerDialog;

namespace {

// The class each listed control must be; Log stands for the program's LogControl.
enum class Kind { Panel, Button, Grid, Notebook, StaticBox, StaticText, Text, Log, Combo, Gauge, CheckBox };

// IsKindOf also accepts classes derived from the one named. The return after the switch is reached
// only for a value outside the enum.
bool IsKind(wxWindow& w, Kind kind)
{
    switch (kind) {
    case Kind::Panel: return w.IsKindOf(wxCLASSINFO(wxPanel));
    case Kind::Button: return w.IsKindOf(wxCLASSINFO(wxButton));
    case Kind::Grid: return w.IsKindOf(wxCLASSINFO(wxGrid));
    case Kind::Notebook: return w.IsKindOf(wxCLASSINFO(wxNotebook));
    case Kind::StaticBox: return w.IsKindOf(wxCLASSINFO(wxStaticBox));
    case Kind::StaticText: return w.IsKindOf(wxCLASSINFO(wxStaticText));
    case Kind::Text: return w.IsKindOf(wxCLASSINFO(wxTextCtrl));
    case Kind::Log: return w.IsKindOf(wxCLASSINFO(LogControl));
    case Kind::Combo: return w.IsKindOf(wxCLASSINFO(wxComboBox));
    case Kind::Gauge: return w.IsKindOf(wxCLASSINFO(wxGauge));
    case Kind::CheckBox: return w.IsKindOf(wxCLASSINFO(wxCheckBox));
    }
    return false;
}

// What the user sees in a control: a label, a field's text, a combo's choice.
wxString Shown(wxWindow& w)
{
    // Checked before the label fallback at the end, because a field's or combo box's text is its
    // value, not its label.
    if (auto* t = dynamic_cast<wxTextCtrl*>(&w)) return t->GetValue();
    if (auto* l = dynamic_cast<LogControl*>(&w)) return l->GetValue();
    if (auto* c = dynamic_cast<wxComboBox*>(&w)) return c->GetValue();
    // A gauge reads as value/range, so a fresh gauge of range 100 at 0 shows 0/100, as the
    // inventory lists it.
    if (auto* g = dynamic_cast<wxGauge*>(&w)) return wxString::Format("%d/%d", g->GetValue(), g->GetRange());
    // Containers show no text of their own, so they read as empty, matching the empty shown string
    // of grid, panels and notebook.
    if (dynamic_cast<wxGrid*>(&w) || dynamic_cast<wxPanel*>(&w) || dynamic_cast<wxNotebook*>(&w)) return "";
    return w.GetLabel();
}

// One row of the expected window. parent is the parent's window name, where the dialog itself is
// named wxID_ANY; style lists only flags that must be present, and others may be set too.
struct Control {
    const char* name;
    long id;
    Kind kind;
    const char* parent;
    const char* shown;
    wxPoint pos;      // wxDefaultPosition: placed by its parent
    wxSize size;      // -1: the toolkit's default in that coordinate
    long style;       // flags that must be set
    bool enabled;
};

// The window as it opens, in creation order. Three labels sit 2 to 9 px left
// of their original places, to leave room for GTK's wider text.
const std::vector<Control>& Inventory()
{
    // Built once. Within each parent the rows are in creation order, which the order test compares
    // against; the notebook's two pages have no position or size of their own to check.
    static const std::vector<Control> controls = {
        {"ID_PANEL4", D::ID_PANEL4, Kind::Panel, "wxID_ANY", "", {0, 0}, {617, 158}, wxTAB_TRAVERSAL, true},
        {"ID_BUTTON4", D::ID_BUTTON4, Kind::Button, "ID_PANEL4", "About", {504, 75}, {100, 25}, 0, true},
        {"ID_BUTTON2", D::ID_BUTTON2, Kind::Button, "ID_PANEL4", "Config", {504, 43}, {100, 25}, 0, true},
        {"ID_BUTTON1", D::ID_BUTTON1, Kind::Button, "ID_PANEL4", "Search", {504, 10}, {100, 25}, 0, true},
        {"ID_GRID1", D::ID_GRID1, Kind::Grid, "ID_PANEL4", "", {8, 8}, {490, 133}, 0, true},
        {"ID_BUTTON9", D::ID_BUTTON9, Kind::Button, "ID_PANEL4", "Clear Log", {504, 107}, {101, 23}, 0, true},
        {"ID_NOTEBOOK1", D::ID_NOTEBOOK1, Kind::Notebook, "wxID_ANY", "", {0, 160}, {616, 190}, 0, true},
        {"ID_PANEL2", D::ID_PANEL2, Kind::Panel, "ID_NOTEBOOK1", "", wxDefaultPosition, {-1, -1}, wxTAB_TRAVERSAL,
         true},
        {"ID_STATICBOX3", D::ID_STATICBOX3, Kind::StaticBox, "ID_PANEL2", "", {0, 0}, {608, 160}, 0, true},
        {"ID_BUTTON3", D::ID_BUTTON3, Kind::Button, "ID_PANEL2", "Firmware Update", {336, 19}, {144, 28}, 0, true},
        {"ID_STATICTEXT2", D::ID_STATICTEXT2, Kind::StaticText, "ID_PANEL2", "MAC:", {172, 27}, {-1, -1}, 0, true},
        {"ID_STATICTEXT3", D::ID_STATICTEXT3, Kind::StaticText, "ID_PANEL2", "IP:", {27, 27}, {16, 13}, 0, true},
        {"ID_TEXTCTRL2", D::ID_TEXTCTRL2, Kind::Text, "ID_PANEL2", "00:1a:2b:3c:4d:5e", {208, 24}, {120, 21},
         wxTE_RICH, true},
        {"ID_TEXTCTRL3", D::ID_TEXTCTRL3, Kind::Text, "ID_PANEL2", "192.168.0.53", {56, 24}, {-1, -1}, 0, true},
        {"ID_BUTTON5", D::ID_BUTTON5, Kind::Button, "ID_PANEL2", "Open...", {504, 64}, {74, 23}, 0, true},
        {"ID_STATICTEXT4", D::ID_STATICTEXT4, Kind::StaticText, "ID_PANEL2", "File:", {27, 68}, {-1, -1}, 0, true},
        {"ID_GAUGE1", D::ID_GAUGE1, Kind::Gauge, "ID_PANEL2", "0/100", {88, 104}, {496, 24}, 0, true},
        {"ID_STATICTEXT1", D::ID_STATICTEXT1, Kind::StaticText, "ID_PANEL2", "Progress", {27, 110}, {-1, -1}, 0,
         true},
        {"ID_TEXTCTRL4", D::ID_TEXTCTRL4, Kind::Text, "ID_PANEL2", "/opt/qdeth/firmware/qd-eth.qdf", {56, 64},
         {448, 21}, 0, true},
        {"ID_PANEL3", D::ID_PANEL3, Kind::Panel, "ID_NOTEBOOK1", "", wxDefaultPosition, {-1, -1}, wxTAB_TRAVERSAL,
         true},
        {"ID_STATICBOX2", D::ID_STATICBOX2, Kind::StaticBox, "ID_PANEL3", "Transmit", {0, 80}, {608, 80}, 0, true},
        {"ID_STATICBOX1", D::ID_STATICBOX1, Kind::StaticBox, "ID_PANEL3", "", {0, 0}, {608, 80}, 0, true},
        {"ID_TEXTCTRL5", D::ID_TEXTCTRL5, Kind::Text, "ID_PANEL3", "192.168.0.53", {32, 17}, {-1, -1}, 0, true},
        {"ID_STATICTEXT6", D::ID_STATICTEXT6, Kind::StaticText, "ID_PANEL3", "Port:", {138, 20}, {-1, -1}, 0, true},
        {"ID_TEXTCTRL6", D::ID_TEXTCTRL6, Kind::Text, "ID_PANEL3", "23", {170, 17}, {48, 21}, 0, true},
        {"ID_COMBOBOX1", D::ID_COMBOBOX1, Kind::Combo, "ID_PANEL3", "Telnet", {280, 17}, {120, 21}, wxCB_READONLY,
         true},
        {"ID_STATICTEXT7", D::ID_STATICTEXT7, Kind::StaticText, "ID_PANEL3", "Protocol:", {221, 20}, {-1, -1}, 0,
         true},
        {"ID_TEXTCTRL7", D::ID_TEXTCTRL7, Kind::Text, "ID_PANEL3", "12 34 56 78 90", {8, 104}, {512, 21}, 0, true},
        {"ID_STATICTEXT5", D::ID_STATICTEXT5, Kind::StaticText, "ID_PANEL3", "IP:", {8, 20}, {-1, -1}, 0, true},
        {"ID_BUTTON6", D::ID_BUTTON6, Kind::Button, "ID_PANEL3", "Send", {8, 130}, {91, 23}, 0, false},
        {"ID_COMBOBOX2", D::ID_COMBOBOX2, Kind::Combo, "ID_PANEL3", "HEX", {528, 104}, {64, 21}, wxCB_READONLY,
         true},
        {"ID_BUTTON7", D::ID_BUTTON7, Kind::Button, "ID_PANEL3", "Connect", {8, 48}, {100, -1}, 0, true},
        {"ID_BUTTON8", D::ID_BUTTON8, Kind::Button, "ID_PANEL3", "Disconnect", {120, 48}, {100, -1}, 0, false},
        {"ID_CHECKBOX2", D::ID_CHECKBOX2, Kind::CheckBox, "ID_PANEL3", "+LF", {470, 135}, {56, 13}, 0, true},
        {"ID_STATICTEXT8", D::ID_STATICTEXT8, Kind::StaticText, "ID_PANEL3", "Key:", {410, 20}, {-1, -1}, 0,
         false},
        {"ID_TEXTCTRL8", D::ID_TEXTCTRL8, Kind::Text, "ID_PANEL3", "7391046285173940", {440, 17}, {160, 21},
         wxTE_PASSWORD, false},
        {"ID_CHECKBOX1", D::ID_CHECKBOX1, Kind::CheckBox, "ID_PANEL3", "Clear the log before send", {120, 135},
         {-1, -1}, 0, true},
        {"ID_TEXTCTRL1", D::ID_TEXTCTRL1, Kind::Log, "wxID_ANY", "", {0, 352}, {616, 152},
         wxTE_MULTILINE | wxTE_READONLY, true},
    };
    return controls;
}

}  // namespace

// A missing window or parent stops the whole test through ASSERT; position and size are checked
// only where the row gives them.
TEST_F(ManagerDialogTest, EveryControlOpensAsListed)
{
    for (const Control& c : Inventory()) {
        SCOPED_TRACE(c.name);
        wxWindow* w = qde::gui::FindByName(dialog, c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetId(), c.id);
        EXPECT_TRUE(IsKind(*w, c.kind)) << "is a " << w->GetClassInfo()->GetClassName();
        ASSERT_NE(w->GetParent(), nullptr);
        EXPECT_EQ(w->GetParent()->GetName(), c.parent);
        EXPECT_EQ(Shown(*w), c.shown);
        // wxDefaultPosition marks a page the notebook places, so its position is not checked.
        if (c.pos != wxDefaultPosition) {
            EXPECT_EQ(w->GetPosition(), c.pos);
        }
        // A negative coordinate skips that check: ID_BUTTON7, listed as 100 by -1, has only its
        // width of 100 checked.
        if (c.size.x >= 0) {
            EXPECT_EQ(w->GetSize().x, c.size.x);
        }
        if (c.size.y >= 0) {
            EXPECT_EQ(w->GetSize().y, c.size.y);
        }
        // Masked, so extra flags pass; the log must have both wxTE_MULTILINE and wxTE_READONLY.
        EXPECT_EQ(w->GetWindowStyleFlag() & c.style, c.style);
        // IsThisEnabled reads the control's own flag, ignoring whether a parent is disabled, so
        // Send, Disconnect and the key field and its label must open disabled in their own right.
        EXPECT_EQ(w->IsThisEnabled(), c.enabled);
    }
}

TEST_F(ManagerDialogTest, ControlsAreCreatedInInventoryOrderOnEachParent)
{
    // Creation order is the keyboard's tab order within each parent.
    for (const char* parentName : {"wxID_ANY", "ID_PANEL4", "ID_NOTEBOOK1", "ID_PANEL2", "ID_PANEL3"}) {
        SCOPED_TRACE(parentName);
        std::vector<wxString> expected, actual;
        for (const Control& c : Inventory())
            if (wxString(c.parent) == parentName) expected.push_back(c.name);
        for (wxWindow* child : qde::gui::FindByName(dialog, parentName)->GetChildren())
            if (child->GetName().StartsWith("ID_")) actual.push_back(child->GetName());
        EXPECT_EQ(actual, expected);
    }
}

// Each id must be exactly one more than the one before it, which also makes them distinct; this
// order differs from creation order, with each panel after its children and the notebook after its
// pages.
TEST_F(ManagerDialogTest, IdsAreDistinctAndAllocatedInTheirFixedOrder)
{
    const std::vector<long> order = {
        D::ID_BUTTON4,     D::ID_BUTTON2,     D::ID_BUTTON1,    D::ID_GRID1,       D::ID_BUTTON9,
        D::ID_PANEL4,      D::ID_STATICBOX3,  D::ID_BUTTON3,    D::ID_STATICTEXT2, D::ID_STATICTEXT3,
        D::ID_TEXTCTRL2,   D::ID_TEXTCTRL3,   D::ID_BUTTON5,    D::ID_STATICTEXT4, D::ID_GAUGE1,
        D::ID_STATICTEXT1, D::ID_TEXTCTRL4,   D::ID_PANEL2,     D::ID_STATICBOX2,  D::ID_STATICBOX1,
        D::ID_TEXTCTRL5,   D::ID_STATICTEXT6, D::ID_TEXTCTRL6,  D::ID_COMBOBOX1,   D::ID_STATICTEXT7,
        D::ID_TEXTCTRL7,   D::ID_STATICTEXT5, D::ID_BUTTON6,    D::ID_COMBOBOX2,   D::ID_BUTTON7,
        D::ID_BUTTON8,     D::ID_CHECKBOX2,   D::ID_STATICTEXT8, D::ID_TEXTCTRL8,  D::ID_CHECKBOX1,
        D::ID_PANEL3,      D::ID_NOTEBOOK1,   D::ID_TEXTCTRL1,  D::ID_TIMER1,      D::ID_TIMER2,
        D::ID_SOCKET,
    };
    // Fixes the list at 41 ids, so dropping one from it also fails.
    ASSERT_EQ(order.size(), 41u);
    // For example ID_BUTTON2 must equal ID_BUTTON4 + 1, and ID_SOCKET must equal ID_TIMER2 + 1.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i], order[i - 1] + 1) << "id number " << i;
}

TEST_F(ManagerDialogTest, WindowHasItsTitleAndSize)
{
    EXPECT_EQ(dialog->GetTitle(), "QD-ETH Manager v 1.2.1");
    EXPECT_EQ(dialog->GetName(), "wxID_ANY");
    // The inventory fills this: the top panel is 158 high, the notebook runs from 160 to 350 and
    // the log from 352 to 504, within 507.
    EXPECT_EQ(dialog->GetClientSize(), wxSize(617, 507));
    const long style = dialog->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxMINIMIZE_BOX);
    EXPECT_TRUE(style & wxCLOSE_BOX);
    EXPECT_TRUE(style & wxCAPTION);
}

TEST_F(ManagerDialogTest, NotebookOpensOnFirmwareUpdateAndLendsItsFontToThePages)
{
    auto& notebook = Get<wxNotebook>("ID_NOTEBOOK1");
    ASSERT_EQ(notebook.GetPageCount(), 2u);
    EXPECT_EQ(notebook.GetPageText(0), "Firmware Update");
    EXPECT_EQ(notebook.GetPageText(1), "Terminal");
    EXPECT_EQ(notebook.GetPage(0)->GetName(), "ID_PANEL2");
    EXPECT_EQ(notebook.GetSelection(), 0);

    // Controls on the pages inherit the notebook's 9-point Arial, while the log, outside the
    // notebook, carries its own 10-point Arial.
    EXPECT_EQ(notebook.GetFont().GetPointSize(), 9);
    EXPECT_EQ(notebook.GetFont().GetFaceName(), "Arial");
    for (const char* inherits : {"ID_BUTTON3", "ID_TEXTCTRL4", "ID_COMBOBOX1", "ID_CHECKBOX1"}) {
        SCOPED_TRACE(inherits);
        EXPECT_EQ(qde::gui::FindByName(dialog, inherits)->GetFont().GetPointSize(), 9);
    }
    const wxFont log = Get<LogControl>("ID_TEXTCTRL1").GetFont();
    EXPECT_EQ(log.GetPointSize(), 10);
    EXPECT_EQ(log.GetFaceName(), "Arial");
}

TEST_F(ManagerDialogTest, DeviceTableIsAnEmptyReadOnlyTenByFourRowSelector)
{
    auto& grid = Get<wxGrid>("ID_GRID1");
    // ASSERT, so the loops below never index past the grid's real size.
    ASSERT_EQ(grid.GetNumberRows(), 10);
    ASSERT_EQ(grid.GetNumberCols(), 4);
    const char* labels[] = {"Name", "IP", "MAC", "Firmware"};
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(grid.GetColLabelValue(col), labels[col]);
    }
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(grid.GetRowSize(row), 22);
        for (int col = 0; col < 4; ++col) EXPECT_EQ(grid.GetCellValue(row, col), "");
    }
    // Both label areas are 22 px, the same as each row.
    EXPECT_EQ(grid.GetColLabelSize(), 22);
    EXPECT_EQ(grid.GetRowLabelSize(), 22);
    EXPECT_FALSE(grid.IsEditable());
    EXPECT_TRUE(grid.GridLinesEnabled());
    EXPECT_EQ(grid.GetSelectionMode(), wxGrid::wxGridSelectRows);

    // A click on a cell selects its whole row.
    ClickGridCell(3, 2);
    // Clicking cell (3, 2) must select row 3 from its first column to its last, and nothing in the
    // row above.
    EXPECT_TRUE(grid.IsInSelection(3, 0));
    EXPECT_TRUE(grid.IsInSelection(3, 3));
    EXPECT_FALSE(grid.IsInSelection(2, 2));
}

TEST_F(ManagerDialogTest, ComboBoxesHoldTheirItemsInIndexOrder)
{
    auto& protocol = Get<wxComboBox>("ID_COMBOBOX1");
    const std::vector<wxString> protocols = {"Telnet", "RAW", "QD-VMPC-NIV", "QD-VMPC-KSA", "QD-VMPC-KSA3"};
    ASSERT_EQ(protocol.GetCount(), protocols.size());
    for (unsigned i = 0; i < protocols.size(); ++i) EXPECT_EQ(protocol.GetString(i), protocols[i]);
    // The protocol opens on index 0, Telnet, and the format on index 1, HEX, matching the
    // inventory's shown values.
    EXPECT_EQ(protocol.GetSelection(), 0);

    auto& format = Get<wxComboBox>("ID_COMBOBOX2");
    const std::vector<wxString> formats = {"ASCII", "HEX", "DEC"};
    ASSERT_EQ(format.GetCount(), formats.size());
    for (unsigned i = 0; i < formats.size(); ++i) EXPECT_EQ(format.GetString(i), formats[i]);
    EXPECT_EQ(format.GetSelection(), 1);
}

TEST_F(ManagerDialogTest, ProtocolChoiceEnablesTheKeyOnlyForTheCipherProtocols)
{
    auto& key = Get<wxTextCtrl>("ID_TEXTCTRL8");
    auto& keyLabel = Get<wxStaticText>("ID_STATICTEXT8");
    struct Step {
        int protocol;
        bool keyEnabled;
    };
    // Each step starts from the state the previous one left.
    const Step steps[] = {
        {2, true},   // QD-VMPC-NIV
        {1, false},  // RAW after a cipher protocol
        {3, true},   // QD-VMPC-KSA
        {4, true},   // QD-VMPC-KSA3 after another cipher protocol
        {0, false},  // Telnet
        {0, false},  // the same choice again
    };
    // Both the key field and its label follow the choice: indices 2 to 4, the QD-VMPC protocols,
    // enable them, while 0 and 1 disable them.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "protocol " << s.protocol);
        SelectComboItem("ID_COMBOBOX1", s.protocol);
        EXPECT_EQ(key.IsThisEnabled(), s.keyEnabled);
        EXPECT_EQ(keyLabel.IsThisEnabled(), s.keyEnabled);
    }
}

TEST_F(ManagerDialogTest, FormatChoiceEnablesLineFeedOnlyForAsciiAndKeepsItsTick)
{
    auto& lineFeed = Get<wxCheckBox>("ID_CHECKBOX2");
    SelectComboItem("ID_COMBOBOX2", 0);  // ASCII
    EXPECT_TRUE(lineFeed.IsThisEnabled());
    // Ticked once; each step checks that the tick survives being disabled and enabled again.
    lineFeed.SetValue(true);
    struct Step {
        int format;
        bool enabled;
    };
    // Only index 0, ASCII, enables the box; 2 is chosen twice in a row to cover repeating a
    // choice.
    const Step steps[] = {{1, false}, {0, true}, {2, false}, {2, false}, {0, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "format " << s.format);
        SelectComboItem("ID_COMBOBOX2", s.format);
        EXPECT_EQ(lineFeed.IsThisEnabled(), s.enabled);
        EXPECT_TRUE(lineFeed.GetValue());
    }
}

TEST_F(ManagerDialogTest, KeyFieldTakesAtMostSixteenTypedCharactersMasked)
{
    auto& notebook = Get<wxNotebook>("ID_NOTEBOOK1");
    // The Terminal page is shown and index 3 chosen, so the key field is visible and enabled to
    // take keys.
    notebook.SetSelection(1);
    SelectComboItem("ID_COMBOBOX1", 3);
    auto& key = Get<wxTextCtrl>("ID_TEXTCTRL8");
    EXPECT_TRUE(key.HasFlag(wxTE_PASSWORD));
    // The preset key is cleared so only typed characters count.
    key.Clear();
    key.SetFocus();
    ASSERT_TRUE(qde::gui::PumpUntil([&] { return key.HasFocus(); }));
    // 26 letters are typed; once 16 have arrived, one more pump lets any beyond the limit show up
    // before the check.
    wxUIActionSimulator().Text("abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(qde::gui::PumpUntil([&] { return key.GetValue().length() >= 16; }));
    qde::gui::Pump();
    EXPECT_EQ(key.GetValue(), "abcdefghijklmnop");
}

TEST_F(ManagerDialogTest, ProgressGaugeFollowsSetProgressWithinItsRange)
{
    auto& gauge = Get<wxGauge>("ID_GAUGE1");
    struct Case {
        int value;
        int shown;
    };
    // Values come from a child's output; out-of-range ones are held at the ends.
    const Case cases[] = {{0, 0}, {1, 1}, {57, 57}, {100, 100}, {101, 100}, {-1, 0}, {250000, 100}};
    // SetProgress holds values to the gauge's 0 to 100 range: 101 shows 100, -1 shows 0 and 250000
    // shows 100.
    for (const Case& c : cases) {
        dialog->SetProgress(c.value);
        EXPECT_EQ(gauge.GetValue(), c.shown) << "SetProgress(" << c.value << ")";
    }
}

TEST_F(ManagerDialogTest, ClosingTheModalWindowEndsItsLoop)
{
    // The program's only event loop is the main window's modal one; closing
    // the window must end it whatever runs.
    QD_ETH_ManagerDialog modal(nullptr);
    modals.OnNextDialog([](wxDialog&) { return wxID_NONE; });
    // Close is queued with CallAfter so it runs inside the loop that ShowModal starts.
    modal.CallAfter([&] { modal.Close(); });
    bool forced = false;
    wxTimer guard;
    // After 10 s the guard ends the loop by force and records it, so a loop that Close fails to
    // end fails the test instead of hanging it.
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        forced = true;
        modal.EndModal(wxID_ABORT);
    });
    guard.StartOnce(10000);
    modal.ShowModal();
    // Stopped so the guard cannot fire after ShowModal has returned.
    guard.Stop();
    EXPECT_FALSE(forced) << "closing the window did not end its modal loop";
}
