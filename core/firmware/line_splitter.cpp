/*
 * Splits a byte stream that arrives in pieces of any size into lines. feed grows a partial line
 * and queues it at each line end or at kMaxLine bytes, finish flushes what is left, and next_line
 * hands out queued lines oldest first.
 */
#include "core/firmware/line_splitter.h"

namespace qde::firmware {

void LineSplitter::feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    // A CR that ends one piece and an LF that starts the next still make a single line end.
    if (after_cr_) {
      after_cr_ = false;
      if (c == '\n') continue;
    }
    if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      end_line();
      after_cr_ = true;
    } else {
      partial_.push_back(c);
      if (partial_.size() >= kMaxLine) end_line();
    }
  }
}

void LineSplitter::finish() {
  if (!partial_.empty()) end_line();
  after_cr_ = false;
}

std::optional<std::string> LineSplitter::next_line() {
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void LineSplitter::end_line() {
  lines_.push_back(std::move(partial_));
  partial_.clear();
}

}  // namespace qde::firmware
