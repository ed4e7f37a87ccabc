// The summary line after a delivered image.
#include <gtest/gtest.h>

#include "core/firmware/update_summary.h"

namespace {

using std::chrono::milliseconds;

TEST(UpdateSummary, SizeTimeAndRate)
{
    struct Case {
        std::uint64_t bytes;
        long long ms;
        const char* line;
    };
    const Case cases[] = {
        {1048576, 1400, "1048576 bytes in 1.4 s (731 KiB/s)"},
        {1048576, 1449, "1048576 bytes in 1.4 s (707 KiB/s)"},  // time rounded down, rate from the exact time
        {1048576, 1450, "1048576 bytes in 1.5 s (706 KiB/s)"},  // time rounded up
        {204877, 9960, "204877 bytes in 10.0 s (20 KiB/s)"},    // a carry into the whole seconds
        {512, 1000, "512 bytes in 1.0 s (1 KiB/s)"},            // half a KiB/s rounds up
        {0, 700, "0 bytes in 0.7 s (0 KiB/s)"},                  // an empty image
        {1024, 0, "1024 bytes in 0.0 s (1000 KiB/s)"},          // under a millisecond: no division by zero
        {4294967296ull * 3, 60000, "12884901888 bytes in 60.0 s (209715 KiB/s)"},  // past 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(qde::firmware::update_summary(c.bytes, milliseconds(c.ms)), c.line);
    }
}

}  // namespace
