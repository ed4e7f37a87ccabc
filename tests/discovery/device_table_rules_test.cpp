// The device table's pure rules: how wide its columns are.
#include <gtest/gtest.h>

#include "core/discovery/device_columns.h"

namespace {

using qde::discovery::ColumnWidths;
using qde::discovery::FitDeviceColumns;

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
        const ColumnWidths w = FitDeviceColumns(c.available, needed);
        EXPECT_EQ(w, (ColumnWidths{c.name, 110, 135, 75}));
    }
}

}  // namespace
