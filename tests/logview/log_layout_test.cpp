// The log's text store and wrapping, with characters of fixed widths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/log/log_layout.h"
#include "core/log/log_text.h"

namespace {

using qde::log::CharMetrics;
using qde::log::LogLayout;
using qde::log::LogText;
using qde::log::StyleRuns;

// Every character one unit wide, 'W' two, U+0301 (combining) zero; tab stops
// every 4 units.
class FixedMetrics : public CharMetrics {
 public:
  double advance(char32_t c, double x) const override {
    if (c == U'\t') return 4 - static_cast<int>(x) % 4;
    if (c == U'W') return 2;
    if (c == 0x301) return 0;
    return 1;
  }
};

void Append(LogText& t, const std::wstring& s) { t.append(s.data(), s.size()); }

std::vector<std::wstring> Rows(const LogText& t, const LogLayout& l) {
  std::vector<std::wstring> rows;
  for (std::size_t r = 0; r < l.rows(); ++r) rows.push_back(t.range(l.row_start(r), l.row_end(t, r)));
  return rows;
}

TEST(LogText, KeepsEveryCharacterAcrossBlocksAndWidths) {
  // Mostly ASCII, with Latin-1, wide characters (one beyond the BMP) and a
  // NUL, in pieces that cross the store's block boundaries.
  std::wstring all;
  LogText t;
  std::mt19937 rng(7);
  const std::wstring alphabet = L"41 \r\n\t\xE9\xFF\x20AC\x1F600z";
  while (all.size() < 300000) {
    std::wstring piece(rng() % 5000, L'a');
    for (auto& c : piece) c = alphabet[rng() % alphabet.size()];
    if (rng() % 4 == 0) piece.push_back(L'\0');
    Append(t, piece);
    all += piece;
  }
  ASSERT_EQ(t.size(), all.size());
  EXPECT_EQ(t.range(0, t.size()), all);
  EXPECT_EQ(t.range(65530, 65542), all.substr(65530, 12));
  EXPECT_EQ(t.range(10, 5), L"");
  EXPECT_EQ(t.range(t.size() - 3, t.size() + 10), all.substr(all.size() - 3));

  t.clear();
  EXPECT_EQ(t.size(), 0u);
  Append(t, L"x");
  EXPECT_EQ(t.range(0, 5), L"x");
}

TEST(LogText, AsciiCostsAboutOneBytePerCharacter) {
  LogText t;
  const std::wstring chunk(1024 * 3, L'4');
  for (int i = 0; i < 1024; ++i) Append(t, chunk);
  EXPECT_LT(t.bytes_used(), t.size() * 5 / 4);
}

TEST(StyleRuns, StyleHoldsUntilTheNextChange) {
  StyleRuns runs;
  runs.mark(0, 0);  // same as the default: no run
  runs.mark(5, 1);
  runs.mark(8, 2);
  runs.mark(8, 0);  // changed again before any text: replaces the mark at 8
  runs.mark(12, 0); // no change
  runs.mark(20, 3);
  EXPECT_EQ(runs.style_at(0), 0);
  EXPECT_EQ(runs.style_at(4), 0);
  EXPECT_EQ(runs.style_at(5), 1);
  EXPECT_EQ(runs.style_at(7), 1);
  EXPECT_EQ(runs.style_at(8), 0);
  EXPECT_EQ(runs.style_at(19), 0);
  EXPECT_EQ(runs.style_at(1000), 3);
  EXPECT_EQ(runs.next_change(0), 5u);
  EXPECT_EQ(runs.next_change(5), 8u);
  EXPECT_EQ(runs.next_change(8), 20u);
  EXPECT_EQ(runs.next_change(20), std::wstring::npos);
  runs.clear();
  EXPECT_EQ(runs.style_at(30), 0);
}

struct WrapCase {
  const char* what;
  std::wstring text;
  double width;
  std::vector<std::wstring> rows;
};

TEST(LogLayout, WrapsAtBlanksAndLineEnds) {
  const std::vector<WrapCase> cases = {
      {"empty text: one empty row", L"", 10, {L""}},
      {"line end at the end opens an empty row", L"ab\n", 10, {L"ab\n", L""}},
      {"each kind of line end; \\r\\n is one", L"a\r\nb\rc\n\nd", 10,
       {L"a\r\n", L"b\r", L"c\n", L"\n", L"d"}},
      {"\\n\\r is two line ends", L"a\n\rb", 10, {L"a\n", L"\r", L"b"}},
      {"break after the last blank that fits", L"aaa bbb ccc", 8, {L"aaa bbb ", L"ccc"}},
      {"hex display text", L"41 41 41 41 ", 6, {L"41 41 ", L"41 41 "}},
      {"blanks past the edge hang", L"ab    cd", 4, {L"ab    ", L"cd"}},
      {"a word longer than the row breaks anywhere", L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
      {"long word after a short one", L"a bcdefgh", 4, {L"a ", L"bcde", L"fgh"}},
      {"a wide first character still gets its row", L"WWW", 1, {L"W", L"W", L"W"}},
      {"tabs advance to the next stop and hang like blanks", L"a\tb\tc", 6, {L"a\tb\t", L"c"}},
      {"blanks hang for one more row at most", L"a" + std::wstring(10, L' ') + L"b", 3,
       {L"a     ", L"     ", L"b"}},
      {"no width: rows end only at line ends", L"aaaa bbbb\ncc", 0, {L"aaaa bbbb\n", L"cc"}},
  };
  const FixedMetrics m;
  for (const auto& c : cases) {
    LogText t;
    Append(t, c.text);
    LogLayout l;
    l.set_width(c.width);
    l.extend(t, m);
    EXPECT_EQ(Rows(t, l), c.rows) << c.what;
  }
}

TEST(LogLayout, RowsNeverExceedTheCharacterCap) {
  // Zero-width characters would otherwise pile up in one row forever.
  LogText t;
  Append(t, std::wstring(3 * LogLayout::kMaxRowChars, wchar_t(0x301)));
  LogLayout l;
  l.set_width(10);
  const FixedMetrics m;
  l.extend(t, m);
  ASSERT_EQ(l.rows(), 3u);
  EXPECT_EQ(l.row_start(1), LogLayout::kMaxRowChars);
}

// Appending in pieces, whatever the cut points, gives exactly the rows of
// wrapping the whole text at once: the incremental re-wrap of the tail never
// misses a change to an earlier row, including "\r" and "\n" of one line end
// arriving in different appends.
TEST(LogLayout, AppendingInPiecesWrapsLikeTheWholeText) {
  const FixedMetrics m;
  std::mt19937 rng(42);
  const std::wstring alphabet = L"ab  \t\r\nW\x301";
  for (int round = 0; round < 300; ++round) {
    std::wstring all(rng() % 400, L'a');
    for (auto& c : all) c = alphabet[rng() % alphabet.size()];
    const double width = 1 + rng() % 12;

    LogText t;
    LogLayout pieces;
    pieces.set_width(width);
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t n = std::min<std::size_t>(1 + rng() % 9, all.size() - at);
      Append(t, all.substr(at, n));
      pieces.extend(t, m);
      at += n;
    }
    LogLayout whole;
    whole.set_width(width);
    whole.rewrap(t, m);
    ASSERT_EQ(Rows(t, pieces), Rows(t, whole)) << "text of round " << round << " width " << width;
  }
}

TEST(LogLayout, FindsRowsAndPositions) {
  const FixedMetrics m;
  LogText t;
  Append(t, L"abc def\r\nxy\tz");
  LogLayout l;
  l.set_width(5);
  l.extend(t, m);
  // Rows: "abc " [0,4), "def\r\n" [4,9), "xy\tz" [9,13).
  ASSERT_EQ(l.rows(), 3u);
  EXPECT_EQ(l.row_of(0), 0u);
  EXPECT_EQ(l.row_of(4), 1u);  // where a row wraps belongs to the row it starts
  EXPECT_EQ(l.row_of(8), 1u);
  EXPECT_EQ(l.row_of(13), 2u);
  EXPECT_EQ(l.row_text_end(t, 1), 7u);  // the line end is not shown

  EXPECT_DOUBLE_EQ(l.x_of(t, m, 1, 6), 2);
  EXPECT_DOUBLE_EQ(l.x_of(t, m, 1, 9), 3);  // beyond the text: the row's end
  EXPECT_DOUBLE_EQ(l.x_of(t, m, 2, 12), 4);  // after the tab
  EXPECT_EQ(l.position_at(t, m, 1, 0.4), 4u);
  EXPECT_EQ(l.position_at(t, m, 1, 0.6), 5u);
  EXPECT_EQ(l.position_at(t, m, 1, 50), 7u);  // past the end: before the line end
  EXPECT_EQ(l.position_at(t, m, 2, 2.9), 11u);  // nearer the tab's start
  EXPECT_EQ(l.position_at(t, m, 2, 3.5), 12u);

  l.clear();
  EXPECT_EQ(l.rows(), 1u);
}

}  // namespace
