#pragma once
// Caret movement and double-click words in the log: they depend only on the
// text and its rows, so they are tested without a display.
#include <cstddef>

#include "core/log/log_layout.h"
#include "core/log/log_text.h"

namespace qde::log {

enum class CaretMove { Left, Right, Up, Down, PageUp, PageDown, RowStart, RowEnd, TextStart, TextEnd };

// Where a move takes the caret. Left and Right step over "\r\n" as one;
// Up, Down and the page moves keep the caret's x as near as the target row
// allows (page: the rows one page holds); Down from the last row ends at the
// end of the text.
std::size_t move_caret(const LogText& text, const LogLayout& layout, const CharMetrics& m,
                       std::size_t caret, CaretMove move, std::size_t page);

enum class CharClass { Word, Blank, Other };
// Word characters are letters, digits (in the current locale) and '_'.
CharClass char_class(char32_t c);

struct Span {
  std::size_t from = 0, to = 0;  // [from, to)
};

// What a double click at pos selects, within pos's row: the run of word
// characters or of blanks around it, or the one other character. A click past
// the row's last character takes that character. Nothing on an empty row.
bool word_at(const LogText& text, const LogLayout& layout, std::size_t pos, Span* span);

}  // namespace qde::log
