#pragma once
// The characters of the manager's log and the colour runs laid over them.
// No toolkit types here, so the storage and the wrapping built on it are
// tested without a display.
#include <cstddef>
#include <string>
#include <vector>

namespace qde::log {

// Append-only character store. The text lives in fixed-size blocks; a block
// keeps one byte per character while everything in it is Latin-1 and widens
// to four bytes per character on the first character beyond that. Logs are
// mostly ASCII, so they cost about a byte per character, and every position
// is reached in constant time.
class LogText {
 public:
  // Appends n code units (wchar_t as the toolkit's strings hold them).
  void append(const wchar_t* s, std::size_t n);
  void clear();

  std::size_t size() const { return size_; }
  char32_t at(std::size_t pos) const {
    const Block& b = blocks_[pos >> kBlockBits];
    const std::size_t i = pos & (kBlockSize - 1);
    return b.wide.empty() ? static_cast<unsigned char>(b.narrow[i]) : b.wide[i];
  }
  // Characters [from, to), clamped to the text.
  std::wstring range(std::size_t from, std::size_t to) const;
  // Bytes held by the store, for the benchmark's memory figure.
  std::size_t bytes_used() const;

 private:
  static constexpr std::size_t kBlockBits = 16;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  struct Block {
    std::string narrow;  // used while wide is empty
    std::u32string wide;
    std::size_t size() const { return wide.empty() ? narrow.size() : wide.size(); }
  };
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

// Which style each stretch of the text carries: a sorted list of
// (first position, style number) pairs; a run lasts until the next one.
class StyleRuns {
 public:
  // Text appended from position `at` on carries `style`.
  void mark(std::size_t at, int style);
  void clear() { runs_.clear(); }
  // Style at a position; 0 before the first mark.
  int style_at(std::size_t pos) const;
  // First position after `pos` where the style may change, or npos.
  std::size_t next_change(std::size_t pos) const;

 private:
  struct Run {
    std::size_t start;
    int style;
  };
  std::vector<Run> runs_;
};

}  // namespace qde::log
