// The manager's reading of qdeflash's output: the stream cut into lines as it
// arrives in pieces, and each line through the progress-line parser. Input:
// events of a piece of output (length byte, bytes), a run of one repeated
// byte (to reach the longest line), or the end of the stream.
#include <string>

#include "core/firmware/line_splitter.h"
#include "core/firmware/progress_line.h"
#include "fuzz/check.h"
#include "fuzz/input.h"

using namespace qde::firmware;

namespace {

void check_line(const std::string& line, std::string* joined) {
  FUZZ_CHECK(line.size() <= LineSplitter::kMaxLine);
  FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
  *joined += line;

  const auto value = parse_progress_line(line);
  const std::size_t at = line.find("Complete: ");
  bool carries_value = false;
  for (std::size_t p = at; p != std::string::npos; p = line.find("Complete: ", p + 1)) {
    const char next = p + 10 < line.size() ? line[p + 10] : '\0';
    if ((next >= '0' && next <= '9') || next == '/' || next == '.') carries_value = true;
  }
  FUZZ_CHECK(value.has_value() == carries_value);
  if (value) FUZZ_CHECK(*value >= 0 && *value <= 100);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  LineSplitter splitter;
  std::string fed;     // every byte fed, line ends removed
  std::string joined;  // every line handed out
  bool finished = false;
  // One line past the longest is enough; more would only slow the search.
  constexpr std::size_t kMostBytes = LineSplitter::kMaxLine + 4096;
  std::size_t total = 0;
  while (!in.empty() && !finished && total < kMostBytes) {
    switch (in.byte() % 3) {
      case 0: {
        const auto piece = in.counted();
        splitter.feed(reinterpret_cast<const char*>(piece.data()), piece.size());
        total += piece.size();
        for (std::uint8_t c : piece)
          if (c != '\r' && c != '\n') fed += static_cast<char>(c);
        break;
      }
      case 1: {
        const char c = static_cast<char>(in.byte());
        const std::string run(std::size_t{in.u16()} * 2, c);
        splitter.feed(run.data(), run.size());
        total += run.size();
        if (c != '\r' && c != '\n') fed += run;
        break;
      }
      case 2:
        splitter.finish();
        finished = true;
        break;
    }
    while (auto line = splitter.next_line()) check_line(*line, &joined);
  }
  // Lines are handed out in order, whole, with nothing lost or added.
  FUZZ_CHECK(fed.compare(0, joined.size(), joined) == 0);
  if (finished) FUZZ_CHECK(joined == fed);
  return 0;
}
