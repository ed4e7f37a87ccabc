#pragma once
// Cuts a child's output stream into lines while it arrives in pieces of any
// size: a line is handed out only once its end has arrived.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace qde::firmware {

class LineSplitter {
 public:
  // A line that grows past this many bytes without an end is handed out in
  // pieces of this size, so a child that never ends its line cannot make the
  // manager hold an unbounded buffer.
  static constexpr std::size_t kMaxLine = 64 * 1024;

  // Adds bytes as read from the pipe. LF, CR LF and a lone CR each end a line;
  // the line end is not part of the line.
  void feed(const char* data, std::size_t size);
  // The stream has ended: a last line without an end becomes a line too.
  void finish();

  bool has_line() const { return !lines_.empty(); }
  // The oldest complete line not yet taken.
  std::optional<std::string> next_line();

 private:
  void end_line();

  std::deque<std::string> lines_;
  std::string partial_;
  bool after_cr_ = false;  // the last byte was a CR: an LF right after it belongs to it
};

}  // namespace qde::firmware
