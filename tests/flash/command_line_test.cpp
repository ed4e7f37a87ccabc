// qdeflash's command line against the real program.
#include <gtest/gtest.h>

#include "tests/flash/command_line_cases.h"
#include "tests/support/child.h"

namespace {

using namespace std::chrono_literals;

TEST(CommandLine, Table) {
  for (const auto& c : qde::testing::command_line_cases()) {
    std::vector<std::string> argv{QDEFLASH_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = qde::testing::run_to_end(argv, 10s);
    ASSERT_TRUE(r.finished) << c.what;
    EXPECT_EQ(r.exit_code, c.status & 0xFF) << c.what;  // the process shows the low 8 bits
    EXPECT_EQ(r.out, c.out) << c.what;
    if (c.err_contains) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
      // The parser's line names the program first.
      EXPECT_EQ(r.err.rfind(std::string(QDEFLASH_PATH) + ": ", 0), 0u) << c.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << c.what;
    }
  }
}

}  // namespace
