#pragma once
// Wrapping of the log's text into display rows.
//
// Rows are only ever added at the end: a row is final once a later character
// decided where it ends, so an append re-wraps just the last, still open row
// and the new text. The cost of an append does not depend on how much text
// is already there.
#include <cstddef>
#include <vector>

#include "core/log/log_text.h"

namespace qde::log {

// How wide characters are drawn, in pixels.
class CharMetrics {
 public:
  virtual ~CharMetrics() = default;
  // Advance of `c` when it starts x pixels from the row's left edge (tabs
  // depend on x). Never called for '\n' or '\r'.
  virtual double advance(char32_t c, double x) const = 0;
};

// Line ends as the text control knows them: "\n", "\r" and "\r\n" each end a
// line; the characters stay in the text.
inline bool is_line_end(char32_t c) { return c == U'\n' || c == U'\r'; }
inline bool is_blank(char32_t c) { return c == U' ' || c == U'\t'; }

class LogLayout {
 public:
  LogLayout() { starts_.push_back(0); }

  // Width rows wrap at; 0 or less: rows end only at line ends.
  void set_width(double width) { width_ = width; }
  double width() const { return width_; }

  // Wraps the text appended since the last call.
  void extend(const LogText& text, const CharMetrics& m);
  // Wraps everything again, after a change of width or font.
  void rewrap(const LogText& text, const CharMetrics& m);
  void clear();

  std::size_t rows() const { return starts_.size(); }
  std::size_t row_start(std::size_t row) const { return starts_[row]; }
  // End of the row including its line end, i.e. where the next row starts.
  std::size_t row_end(const LogText& text, std::size_t row) const {
    return row + 1 < starts_.size() ? starts_[row + 1] : text.size();
  }
  // End of the row's visible characters (its line end left out).
  std::size_t row_text_end(const LogText& text, std::size_t row) const;
  // Row holding position `pos` (a position where a row wraps belongs to the
  // row it starts).
  std::size_t row_of(std::size_t pos) const;

  // Pixels from the row's left edge to position `pos` of that row.
  double x_of(const LogText& text, const CharMetrics& m, std::size_t row, std::size_t pos) const;
  // Position in `row` whose boundary is nearest to x.
  std::size_t position_at(const LogText& text, const CharMetrics& m, std::size_t row,
                          double x) const;

  // A row never holds more characters than this, whatever their widths.
  static constexpr std::size_t kMaxRowChars = 4096;

 private:
  void wrap_from(const LogText& text, const CharMetrics& m, std::size_t start);

  std::vector<std::size_t> starts_;  // first position of each row; the last row is open
  double width_ = 0;
};

}  // namespace qde::log
