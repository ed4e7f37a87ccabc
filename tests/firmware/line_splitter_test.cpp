/*
 * Checks LineSplitter, which takes output in arbitrary chunks through feed, keeps the bytes until
 * a line end arrives, and hands complete lines out in order through next_line. finish releases an
 * unended last line. The helper split feeds all chunks to a fresh splitter and drains it. Each
 * case runs twice, without and with finish, so lines available while the stream is open are told
 * apart from those only released at its end.
 */
#include "core/firmware/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qde::firmware;

namespace {

// Drains every complete line; next_line returns an empty optional once none is left.
std::vector<std::string> take_all(LineSplitter& s) {
  std::vector<std::string> lines;
  while (auto line = s.next_line()) lines.push_back(*line);
  return lines;
}

std::vector<std::string> split(const std::vector<std::string>& chunks, bool finish) {
  LineSplitter s;
  for (const std::string& c : chunks) s.feed(c.data(), c.size());
  if (finish) s.finish();
  return take_all(s);
}

using Lines = std::vector<std::string>;

struct Case {
  const char* what;
  std::vector<std::string> chunks;
  Lines before_end;  // lines complete while the stream is open
  Lines after_end;   // lines once the stream has ended
};

// "a\r" yields "a" at once, and the "\n" in the next chunk must not then produce an empty line.
// That is why "CR at the very end" gives "a" even before finish and nothing more after it.
TEST(LineSplitter, HandsOutLinesOnlyOnceTheirEndHasArrived) {
  const Case cases[] = {
      {"whole lines", {"a\nb\n"}, {"a", "b"}, {"a", "b"}},
      {"line in pieces", {"Comp", "lete: 1", "2\n"}, {"Complete: 12"}, {"Complete: 12"}},
      {"unended last line", {"a\nb"}, {"a"}, {"a", "b"}},
      {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}, {"a", "b"}},
      {"CR LF split between pieces", {"a\r", "\nb\r", "\n"}, {"a", "b"}, {"a", "b"}},
      {"lone CR ends a line", {"a\rb\n"}, {"a", "b"}, {"a", "b"}},
      {"empty lines are lines", {"\n\r\n\n"}, {"", "", ""}, {"", "", ""}},
      {"nothing", {}, {}, {}},
      {"CR at the very end", {"a\r"}, {"a"}, {"a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split(c.chunks, false), c.before_end) << c.what;
    EXPECT_EQ(split(c.chunks, true), c.after_end) << c.what;
  }
}

// Chunk boundaries must not change the result, even one falling between CR and LF.
TEST(LineSplitter, ByteByByteGivesTheSameLinesAsOneRead) {
  const std::string out =
      "QD-ETH Flash Utility Version: 100\r\nComplete: 0\nComplete: 50\r\nComplete: 100\n";
  LineSplitter whole, bytes;
  whole.feed(out.data(), out.size());
  for (char c : out) bytes.feed(&c, 1);
  EXPECT_EQ(take_all(bytes), take_all(whole));
}

// Lines fed after some were taken queue behind the ones still waiting.
TEST(LineSplitter, LinesAreTakenOneAtATimeInOrder) {
  LineSplitter s;
  s.feed("1\n2\n", 4);
  EXPECT_TRUE(s.has_line());
  EXPECT_EQ(s.next_line(), "1");
  s.feed("3\n", 2);
  EXPECT_EQ(s.next_line(), "2");
  EXPECT_EQ(s.next_line(), "3");
  EXPECT_FALSE(s.has_line());
  EXPECT_EQ(s.next_line(), std::nullopt);
}

// With kMaxLine + 10 bytes and no line end, the first kMaxLine bytes come out as a line on their
// own. The remaining 10 stay buffered and join "y" to form the next line.
TEST(LineSplitter, AnEndlessLineIsCutInsteadOfGrowingWithoutBound) {
  LineSplitter s;
  const std::string block(LineSplitter::kMaxLine + 10, 'x');
  s.feed(block.data(), block.size());
  ASSERT_EQ(take_all(s), Lines{std::string(LineSplitter::kMaxLine, 'x')});
  s.feed("y\n", 2);
  EXPECT_EQ(take_all(s), Lines{std::string(10, 'x') + "y"});
}

}  // namespace
