#include "core/firmware/progress_line.h"

#include <gtest/gtest.h>

#include <string>

using namespace qde::firmware;

namespace {

struct Case {
  std::string line;
  std::optional<int> gauge;
};

TEST(ProgressLine, ReadsTheGaugeValueOrNothing) {
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"Complete: 0", 0},
      {"Complete: 37", 37},
      {"Complete: 100", 100},
      {"Complete: 12.5", 12},              // a fraction is cut off, not rounded
      {"Complete: 99.99", 99},
      {"Complete: 0042", 42},              // leading zeros
      {"Complete: 1/2", 1},                // '/' belongs to the run, digits stop at it
      {"Complete: .5", 0},                 // a run without leading digits reads as 0
      {"Complete: /", 0},
      {"Complete: 7 of 10", 7},            // the run ends at the blank
      {"Complete: 55xyz", 55},
      {"[12:00] Complete: 63", 63},        // not anchored: anywhere in the line
      {"Complete: x Complete: 9", 9},      // the first place that matches counts
      {"Complete: 101", 100},              // held to the gauge's range
      {"Complete: 99999999999999999999", 100},
      {"abc\0Complete: 9"s, 9},            // a NUL byte does not end the line
      {"Complete: 8\0"s, 8},
      {"Complete:5", std::nullopt},        // the blank is part of the marker
      {"Complete:  5", std::nullopt},      // and exactly one blank
      {"complete: 5", std::nullopt},       // case matters
      {"Complete: ", std::nullopt},
      {"Complete: -5", std::nullopt},
      {"QD-ETH Flash Utility Version: 100", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_progress_line(c.line), c.gauge) << "line: " << c.line;
  }
}

}  // namespace
