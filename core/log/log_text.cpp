/*
 * Keeps the log's characters in blocks of 65536 and the style runs laid over them. append fills
 * the last block and opens a new one each time it is full. Only the block that receives a
 * character above U+00FF is widened. at() and range() read both forms, and StyleRuns stays sorted
 * by start so its lookups can binary-search.
 */
#include "core/log/log_text.h"

#include <algorithm>

namespace qde::log {

void LogText::append(const wchar_t* s, std::size_t n) {
  while (n > 0) {
    // Appending 70000 characters to an empty store puts 65536 in block 0 and 4464 in block 1;
    // at(69999) then reads block 1, index 4463.
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      blocks_.emplace_back();
      blocks_.back().narrow.reserve(kBlockSize);  // a block never grows past this
    }
    Block& b = blocks_.back();
    const std::size_t take = std::min(n, kBlockSize - b.size());
    const bool latin1 = std::all_of(s, s + take, [](wchar_t c) {
      return static_cast<char32_t>(c) <= 0xFF;
    });
    if (b.wide.empty() && latin1) {
      const std::size_t old = b.narrow.size();
      b.narrow.resize(old + take);
      for (std::size_t i = 0; i < take; ++i) b.narrow[old + i] = static_cast<char>(s[i]);
    } else {
      if (b.wide.empty()) {
        b.wide.reserve(kBlockSize);
        for (unsigned char c : b.narrow) b.wide.push_back(c);
        // Swapping with an empty string frees the narrow buffer; wide is now non-empty, so this
        // block stays wide for good.
        std::string().swap(b.narrow);
      }
      for (std::size_t i = 0; i < take; ++i) b.wide.push_back(static_cast<char32_t>(s[i]));
    }
    s += take;
    n -= take;
    size_ += take;
  }
}

void LogText::clear() {
  // Swapping, unlike clear(), also releases the vector's capacity, which bytes_used counts.
  std::vector<Block>().swap(blocks_);
  size_ = 0;
}

std::wstring LogText::range(std::size_t from, std::size_t to) const {
  to = std::min(to, size_);
  std::wstring out;
  if (from >= to) return out;
  out.reserve(to - from);
  for (std::size_t p = from; p < to; ++p) out.push_back(static_cast<wchar_t>(at(p)));
  return out;
}

std::size_t LogText::bytes_used() const {
  std::size_t bytes = blocks_.capacity() * sizeof(Block);
  for (const Block& b : blocks_) bytes += b.narrow.capacity() + b.wide.capacity() * sizeof(char32_t);
  return bytes;
}

void StyleRuns::mark(std::size_t at, int style) {
  if (!runs_.empty() && runs_.back().start == at) runs_.pop_back();
  if (style_at(at) == style) return;
  runs_.push_back({at, style});
}

int StyleRuns::style_at(std::size_t pos) const {
  // With runs {0,1},{10,2}, pos 5 gives 1 and pos 10 gives 2. The search needs runs_ sorted by
  // start, which holds while each mark comes at or after the previous one.
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                             [](std::size_t p, const Run& r) { return p < r.start; });
  return it == runs_.begin() ? 0 : std::prev(it)->style;
}

std::size_t StyleRuns::next_change(std::size_t pos) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), pos,
                             [](std::size_t p, const Run& r) { return p < r.start; });
  return it == runs_.end() ? std::string::npos : it->start;
}

}  // namespace qde::log
