/*
 * Computes caret moves and double-click selection from the text and its wrapped rows alone.
 * Vertical moves measure the caret's pixel x with the layout's x_of and find the nearest position
 * on the target row with position_at. Word selection grows a run of one character class, limited
 * to a single row.
 */
#include "core/log/log_caret.h"

#include <algorithm>
#include <cwctype>

namespace qde::log {

std::size_t move_caret(const LogText& text, const LogLayout& layout, const CharMetrics& m,
                       std::size_t caret, CaretMove move, std::size_t page) {
  const std::size_t n = text.size();
  const std::size_t row = layout.row_of(caret);
  // Clamping keeps Up on the first row and keeps page moves past either end on the first or last
  // row; x is always measured on the caret's current row.
  const auto same_x_in = [&](long r) {
    r = std::clamp(r, 0L, static_cast<long>(layout.rows()) - 1);
    return layout.position_at(text, m, static_cast<std::size_t>(r), layout.x_of(text, m, row, caret));
  };
  const long here = static_cast<long>(row), rows = static_cast<long>(page);
  switch (move) {
    case CaretMove::Left:
      if (caret >= 2 && text.at(caret - 1) == U'\n' && text.at(caret - 2) == U'\r') return caret - 2;
      return caret > 0 ? caret - 1 : caret;
    case CaretMove::Right:
      if (caret + 1 < n && text.at(caret) == U'\r' && text.at(caret + 1) == U'\n') return caret + 2;
      return caret < n ? caret + 1 : caret;
    case CaretMove::Up: return same_x_in(here - 1);
    // Down from the last row has no row to aim at, so it goes to the end of the text instead.
    case CaretMove::Down: return row + 1 < layout.rows() ? same_x_in(here + 1) : n;
    case CaretMove::PageUp: return same_x_in(here - rows);
    case CaretMove::PageDown: return same_x_in(here + rows);
    case CaretMove::RowStart: return layout.row_start(row);
    case CaretMove::RowEnd: return layout.row_text_end(text, row);
    case CaretMove::TextStart: return 0;
    case CaretMove::TextEnd: return n;
  }
  return caret;
}

CharClass char_class(char32_t c) {
  if (c == U'_' || std::iswalnum(static_cast<std::wint_t>(c))) return CharClass::Word;
  if (is_blank(c)) return CharClass::Blank;
  return CharClass::Other;
}

bool word_at(const LogText& text, const LogLayout& layout, std::size_t pos, Span* span) {
  const std::size_t row = layout.row_of(pos);
  const std::size_t row_from = layout.row_start(row), row_to = layout.row_text_end(text, row);
  if (pos >= row_to && pos == row_from) return false;  // an empty row
  // A click at or past the row's visible end takes the last visible character: pos 5 on a row
  // spanning [0, 5) uses 4.
  const std::size_t at = pos < row_to ? pos : pos - 1;
  const CharClass cls = char_class(text.at(at));
  std::size_t from = at, to = at + 1;
  if (cls != CharClass::Other) {
    while (from > row_from && char_class(text.at(from - 1)) == cls) --from;
    while (to < row_to && char_class(text.at(to)) == cls) ++to;
  }
  *span = {from, to};
  return true;
}

}  // namespace qde::log
