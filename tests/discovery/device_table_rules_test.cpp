// The device table's pure rules: which selection names one device, and how
// wide the columns are.
#include <gtest/gtest.h>

#include <string>

#include "core/discovery/device_columns.h"
#include "core/discovery/device_selection.h"

namespace {

using qde::discovery::choose_config_row;
using qde::discovery::ColumnWidths;
using qde::discovery::fit_device_columns;

TEST(DeviceColumns, AddressesKeepWhatTheyNeedAndNameTakesTheRest)
{
    const ColumnWidths needed{50, 110, 135, 75};
    struct Case {
        int available;
        int name;
    };
    const Case cases[] = {
        {466, 146},   // the table as it opens
        {666, 346},   // a wider window: all of the extra goes to Name
        {370, 50},    // the rest (50) is just what Name's label needs
        {369, 50},    // one pixel less: Name keeps its label, the table scrolls
        {100, 50},    // narrower than the addresses alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const ColumnWidths w = fit_device_columns(c.available, needed);
        EXPECT_EQ(w, (ColumnWidths{c.name, 110, 135, 75}));
    }
}

// The grid reports a selection as whole rows, as blocks, or as both,
// depending on how the user made it; only the rows it covers decide.
TEST(DeviceSelection, OneRuleWhateverWayTheRowsWereSelected)
{
    const std::string one = "Please select only one device.";
    struct Case {
        const char* how;
        std::vector<int> rows;
        std::vector<std::pair<int, int>> blocks;
        int row;              // the candidate, or -1
        std::string text;     // when refused
        std::string caption;
    };
    const Case cases[] = {
        {"nothing", {}, {}, -1, "Please select device.", "No selection"},
        {"a cell click: a block of one row", {}, {{3, 3}}, 3, "", ""},
        {"a row label: the row, also as a block", {3}, {{3, 3}}, 3, "", ""},
        {"a whole row alone", {2}, {}, 2, "", ""},
        {"labels 1 and 2 (Ctrl)", {1, 2}, {{1, 1}, {2, 2}}, -1, one, "No selection"},
        {"two whole rows, no block", {1, 2}, {}, -1, one, "No selection"},
        {"a drag over rows 2 to 4", {}, {{2, 4}}, -1, one, "No selection"},
        {"Shift+click over rows 2 to 4", {}, {{2, 2}, {2, 4}}, -1, one, "No selection"},
        {"a block drawn upwards", {}, {{4, 2}}, -1, one, "No selection"},
        {"blocks that meet", {}, {{1, 2}, {3, 3}}, -1, one, "No selection"},
        {"rows 0 and 2 (Ctrl)", {0, 2}, {{0, 0}, {2, 2}}, -1, one, "Too many devices"},
        {"two separate blocks", {}, {{0, 0}, {2, 3}}, -1, one, "Too many devices"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto t = choose_config_row(c.rows, c.blocks);
        EXPECT_EQ(t.row, c.row);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.caption, c.caption);
    }
}

}  // namespace
