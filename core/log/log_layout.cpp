#include "core/log/log_layout.h"

#include <algorithm>

namespace qde::log {

void LogLayout::extend(const LogText& text, const CharMetrics& m) {
  const std::size_t open = starts_.back();
  starts_.pop_back();
  wrap_from(text, m, open);
}

void LogLayout::rewrap(const LogText& text, const CharMetrics& m) {
  starts_.clear();
  wrap_from(text, m, 0);
}

void LogLayout::clear() {
  std::vector<std::size_t>{0}.swap(starts_);  // gives back the memory of a long log
}

// Word wrapping: a row breaks after the last blank before the character that
// does not fit, or before that character when the row has no blank. Blanks
// that do not fit hang past the edge, as in the text control, but only up to
// one more row's width so that a stream of blanks still makes rows.
void LogLayout::wrap_from(const LogText& text, const CharMetrics& m, std::size_t start) {
  const std::size_t n = text.size();
  const bool wraps = width_ > 0;
  for (;;) {
    // "\r" then "\n" in a later append: the "\n" completes the line end.
    if (start > 0 && start < n && text.at(start - 1) == U'\r' && text.at(start) == U'\n') ++start;
    starts_.push_back(start);

    double x = 0;
    std::size_t after_blank = 0;  // break opportunity (position after a blank), 0 if none
    std::size_t next = 0;         // start of the following row, 0 while the row is open
    for (std::size_t p = start; p < n; ++p) {
      const char32_t c = text.at(p);
      if (c == U'\n') {
        next = p + 1;
        break;
      }
      if (c == U'\r') {
        next = (p + 1 < n && text.at(p + 1) == U'\n') ? p + 2 : p + 1;
        break;
      }
      if (p - start >= kMaxRowChars) {
        next = p;
        break;
      }
      const double w = m.advance(c, x);
      if (is_blank(c)) {
        if (wraps && x + w > 2 * width_ && p > start) {
          next = p;
          break;
        }
        x += w;
        after_blank = p + 1;
        continue;
      }
      if (wraps && x + w > width_ && p > start) {
        next = after_blank > start ? after_blank : p;
        break;
      }
      x += w;
    }
    if (next == 0) return;  // reached the end of the text: this row stays open
    start = next;
  }
}

std::size_t LogLayout::row_text_end(const LogText& text, std::size_t row) const {
  std::size_t end = row_end(text, row);
  const std::size_t start = starts_[row];
  if (end > start && text.at(end - 1) == U'\n') --end;
  if (end > start && text.at(end - 1) == U'\r') --end;
  return end;
}

std::size_t LogLayout::row_of(std::size_t pos) const {
  auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

double LogLayout::x_of(const LogText& text, const CharMetrics& m, std::size_t row,
                       std::size_t pos) const {
  const std::size_t end = std::min(pos, row_text_end(text, row));
  double x = 0;
  for (std::size_t p = starts_[row]; p < end; ++p) x += m.advance(text.at(p), x);
  return x;
}

std::size_t LogLayout::position_at(const LogText& text, const CharMetrics& m, std::size_t row,
                                   double x) const {
  const std::size_t end = row_text_end(text, row);
  double left = 0;
  for (std::size_t p = starts_[row]; p < end; ++p) {
    const double w = m.advance(text.at(p), left);
    if (x < left + w / 2) return p;
    left += w;
  }
  return end;
}

}  // namespace qde::log
