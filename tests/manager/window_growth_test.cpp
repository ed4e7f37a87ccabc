// The main window grows: what takes the extra room, what keeps its place,
// and the device table's columns at every width.
#include "tests/gui_support/gui_harness.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/notebook.h>

#include <string>

using qde::gui::ManagerDialogTest;

namespace {

class WindowGrowth : public ManagerDialogTest {
protected:
    // Resizes the window as a window manager would and waits for the layout.
    void ResizeClient(wxSize size)
    {
        dialog->SetClientSize(size);
        const wxSize expected(std::max(size.x, 617), std::max(size.y, 507));
        ASSERT_TRUE(qde::gui::PumpUntil([&] {
            return dialog->GetClientSize() == expected &&
                   Get<LogControl>("ID_TEXTCTRL1").GetSize().y == 152 + expected.y - 507;
        })) << "client size " << dialog->GetClientSize().x << "x" << dialog->GetClientSize().y;
        qde::gui::Pump();
    }

    wxRect Rect(const char* name) { return Get<wxWindow>(name).GetRect(); }

    int TextWidth(const wxString& text)
    {
        auto& grid = Get<wxGrid>("ID_GRID1");
        const wxFont font = grid.GetDefaultCellFont();
        int w = 0, h = 0;
        grid.GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
        return w;
    }

    // Each column shows what it must hold, and Name has the rest of the table.
    void ExpectColumnsFit()
    {
        auto& grid = Get<wxGrid>("ID_GRID1");
        // Every MAC address of 17 characters, in upper or lower case, fits.
        for (const char* digit = "0123456789abcdefABCDEF"; *digit; ++digit) {
            const std::string pair(2, *digit);
            const wxString mac = pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair + ":" + pair;
            EXPECT_LT(TextWidth(mac), grid.GetColSize(2)) << mac;
        }
        EXPECT_LT(TextWidth("255.255.255.255"), grid.GetColSize(1));
        int used = grid.GetRowLabelSize();
        for (int col = 0; col < 4; ++col) used += grid.GetColSize(col);
        EXPECT_EQ(used, grid.GetClientSize().x) << "the columns fill the table without scrolling";
    }
};

TEST_F(WindowGrowth, OpensAtItsSizeAndCanBeEnlargedButNotShrunk)
{
    EXPECT_EQ(dialog->GetClientSize(), wxSize(617, 507));
    EXPECT_TRUE(dialog->GetWindowStyleFlag() & wxRESIZE_BORDER);
    ExpectColumnsFit();

    struct Case {
        wxSize asked;
        int dx, dy;  // what the window grows by
    };
    const Case cases[] = {
        {{857, 687}, 240, 180},
        {{617, 900}, 0, 393},   // taller only
        {{1000, 507}, 383, 0},  // wider only
        {{500, 400}, 0, 0},     // smaller than it opens: held at its opening size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked.x << "x" << c.asked.y);
        ResizeClient(c.asked);
        EXPECT_EQ(dialog->GetClientSize(), wxSize(617 + c.dx, 507 + c.dy));
        // The table and the log take the extra width, the log the extra height.
        EXPECT_EQ(Rect("ID_PANEL4"), wxRect(0, 0, 617 + c.dx, 158));
        EXPECT_EQ(Rect("ID_GRID1"), wxRect(8, 8, 490 + c.dx, 133));
        EXPECT_EQ(Rect("ID_TEXTCTRL1"), wxRect(0, 352, 616 + c.dx, 152 + c.dy));
        // The notebook keeps its place and height; its page frames widen with it.
        EXPECT_EQ(Rect("ID_NOTEBOOK1"), wxRect(0, 160, 616 + c.dx, 190));
        EXPECT_EQ(Rect("ID_STATICBOX3").width, 608 + c.dx);
        EXPECT_EQ(Rect("ID_STATICBOX1").width, 608 + c.dx);
        EXPECT_EQ(Rect("ID_STATICBOX2").width, 608 + c.dx);
        // The buttons keep their distance from the right edge.
        EXPECT_EQ(Rect("ID_BUTTON1"), wxRect(504 + c.dx, 10, 100, 25));
        EXPECT_EQ(Rect("ID_BUTTON2"), wxRect(504 + c.dx, 43, 100, 25));
        EXPECT_EQ(Rect("ID_BUTTON4"), wxRect(504 + c.dx, 75, 100, 25));
        EXPECT_EQ(Rect("ID_BUTTON9"), wxRect(504 + c.dx, 107, 101, 23));
        // The page controls stay where they were.
        EXPECT_EQ(Rect("ID_BUTTON3"), wxRect(336, 19, 144, 28));
        EXPECT_EQ(Rect("ID_GAUGE1"), wxRect(88, 104, 496, 24));
        ExpectColumnsFit();
    }
}

TEST_F(WindowGrowth, ColumnsFollowTheTextsAndNameShowsTheLongestBoardNameOnceThereIsRoom)
{
    auto& grid = Get<wxGrid>("ID_GRID1");
    const wxString longestBoard = "Stellaris RDK-STEPPER";
    const wxString longFirmware = "-2147483648";  // the widest signed version
    grid.SetCellValue(0, 0, longestBoard);
    grid.SetCellValue(0, 1, "192.168.100.200");
    grid.SetCellValue(0, 2, "00:1A:B6:DD:DD:DD");
    grid.SetCellValue(0, 3, longFirmware);
    // A search writes the rows and then fits the columns; so does any resize.
    ResizeClient({700, 507});
    EXPECT_LT(TextWidth(longFirmware), grid.GetColSize(3));
    ExpectColumnsFit();

    ResizeClient({617 + 300, 507});
    EXPECT_LT(TextWidth(longestBoard), grid.GetColSize(0));
    ExpectColumnsFit();
}

}  // namespace
