// Caret moves and double-click words over the log's rows, without a display.
#include <gtest/gtest.h>

#include <string>

#include "core/log/log_caret.h"

namespace qde::log {
namespace {

// Every character one unit wide; tab stops every 4 units.
class FixedMetrics : public CharMetrics {
 public:
  // A tab runs to the next multiple of 4 after truncating x: from x 6 it advances 2, and from x 0
  // a whole 4.
  double advance(char32_t c, double x) const override {
    return c == U'\t' ? 4 - static_cast<int>(x) % 4 : 1;
  }
};

// Rows (no wrapping): 0 "ab cd" + "\r\n" at 5-6, 1 "xy" + "\n" at 9,
// 2 empty + "\n" at 10, 3 "__a1 ,\tz" from 11 to the end at 19.
class LogCaret : public ::testing::Test {
 protected:
  void SetUp() override {
    // So "__a1" spans 11 to 14, the blank is at 15, the comma at 16, the tab at 17 and z at 18.
    // The caret may also rest at 19, the end.
    const std::wstring s = L"ab cd\r\nxy\n\n__a1 ,\tz";
    text_.append(s.data(), s.size());
    layout_.extend(text_, metrics_);
    // Four rows confirms that the \r\n, the lone \n and the empty line each end a row.
    ASSERT_EQ(layout_.rows(), 4u);
  }
  // Two rows is the default page; only the clamping cases pass more.
  std::size_t move(std::size_t caret, CaretMove m, std::size_t page = 2) const {
    return move_caret(text_, layout_, metrics_, caret, m, page);
  }

  LogText text_;
  LogLayout layout_;
  FixedMetrics metrics_;
};

// Up and down keep the caret's x. From 8 (x 1 in row 1), up gives 1, and down enters empty row 2,
// whose only position is 10. Page up by 2 from 14 (x 3) lands in row 1, where "xy" ends at x 2, so
// the caret stops at 9, before its \n.
TEST_F(LogCaret, Moves) {
  struct Case {
    const char* what;
    std::size_t caret;
    CaretMove move;
    std::size_t page, to;
  } const cases[] = {
      {"left steps over \\r\\n as one", 7, CaretMove::Left, 2, 5},
      {"left stops at the start", 0, CaretMove::Left, 2, 0},
      {"left inside a row", 3, CaretMove::Left, 2, 2},
      {"right steps over \\r\\n as one", 5, CaretMove::Right, 2, 7},
      {"right over a lone \\n", 9, CaretMove::Right, 2, 10},
      {"right stops at the end", 19, CaretMove::Right, 2, 19},
      {"up keeps x", 8, CaretMove::Up, 2, 1},
      {"up from the first row stays in it", 1, CaretMove::Up, 2, 1},
      {"down keeps x", 1, CaretMove::Down, 2, 8},
      {"down into an empty row", 8, CaretMove::Down, 2, 10},
      {"down from the last row goes to the end", 14, CaretMove::Down, 2, 19},
      {"page up: x past a short row's end", 14, CaretMove::PageUp, 2, 9},
      {"page down clamped to the last row", 1, CaretMove::PageDown, 10, 12},
      {"page up clamped to the first row", 14, CaretMove::PageUp, 10, 3},
      {"row start", 14, CaretMove::RowStart, 2, 11},
      {"row end leaves the line end out", 1, CaretMove::RowEnd, 2, 5},
      {"row end of the last row", 12, CaretMove::RowEnd, 2, 19},
      {"text start", 14, CaretMove::TextStart, 2, 0},
      {"text end", 1, CaretMove::TextEnd, 2, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(move(c.caret, c.move, c.page), c.to) << c.what;
}

TEST_F(LogCaret, DoubleClickWords) {
  struct Case {
    const char* what;
    std::size_t pos, from, to;
  } const cases[] = {
      {"word at the row start", 0, 0, 2},
      {"underscores and digits are word characters", 12, 11, 15},
      {"a blank alone", 15, 15, 16},
      {"punctuation is one character", 16, 16, 17},
      {"a tab is a blank", 17, 17, 18},
      {"past the row's end takes its last word", 5, 3, 5},
      {"the last character of the text", 19, 18, 19},
  };
  for (const Case& c : cases) {
    Span span;
    // Position 5 is the \r after "cd", past row 0's text, so the word before it, 3 to 5, is taken.
    ASSERT_TRUE(word_at(text_, layout_, c.pos, &span)) << c.what;
    EXPECT_EQ(span.from, c.from) << c.what;
    EXPECT_EQ(span.to, c.to) << c.what;
  }
  Span span;
  // Row 2 holds only the \n at 10, so there is no character to take.
  EXPECT_FALSE(word_at(text_, layout_, 10, &span)) << "an empty row selects nothing";
}

TEST(LogCharClass, WordBlankOther) {
  EXPECT_EQ(char_class(U'a'), CharClass::Word);
  EXPECT_EQ(char_class(U'Z'), CharClass::Word);
  EXPECT_EQ(char_class(U'7'), CharClass::Word);
  EXPECT_EQ(char_class(U'_'), CharClass::Word);
  EXPECT_EQ(char_class(U' '), CharClass::Blank);
  EXPECT_EQ(char_class(U'\t'), CharClass::Blank);
  EXPECT_EQ(char_class(U'-'), CharClass::Other);
  // \r is Other, not Blank like the tab.
  EXPECT_EQ(char_class(U'\r'), CharClass::Other);
}

}  // namespace
}  // namespace qde::log
