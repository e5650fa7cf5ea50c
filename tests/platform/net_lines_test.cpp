// The line splitter: both line endings, a CR that is not the ending's, overlong lines dropped up
// to their LF with the stream going on, and lines cut anywhere by the network.
#include "platform/net/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::net {
namespace {

// Feeds the stream in pieces of chunk bytes, the last one shorter when the division leaves a rest.
// chunk must be above zero, or the loop never moves on. The caller passes the splitter in so that
// it can read its counters afterwards.
std::vector<std::string> Split(const std::string& stream, std::size_t chunk, TLineSplitter& splitter) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    splitter.Feed(std::string_view(stream).substr(at, chunk));
    // One byte over MaxLine is allowed: the longest line still accepted, followed by its CR, is
    // that long before the LF arrives.
    EXPECT_LE(splitter.PendingBytes(), TLineSplitter::MaxLine + 1);
  }
  // Lines are taken out only after the last piece, so finished lines have to survive later Feed
  // calls.
  std::string line;
  while (splitter.NextLine(line)) lines.push_back(line);
  return lines;
}

TEST(NetLines, EndingsAndCutsTable) {
  const std::string longest(TLineSplitter::MaxLine, 'x');
  const std::string tooLong(TLineSplitter::MaxLine + 1, 'y');
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
    uint64_t overlong;
  };
  const Case cases[] = {
      {"CR LF", "35,55,0\r\n", {"35,55,0"}, 0},
      {"LF only", "35,55,0\n", {"35,55,0"}, 0},
      {"CR CR LF keeps one CR", "35,55,0\r\r\n", {"35,55,0\r"}, 0},
      {"a lone CR is text", "a\rb\n", {"a\rb"}, 0},
      {"two lines in one piece", "35,55,0\r\n$12Hi\r\n", {"35,55,0", "$12Hi"}, 0},
      {"empty lines", "\r\n\n", {"", ""}, 0},
      {"an unended line waits", "35,55,0", {}, 0},
      {"NUL bytes are text", std::string("\0\0\0\n", 4), {std::string("\0\0\0", 3)}, 0},
      {"the longest line", longest + "\r\n", {longest}, 0},
      {"one byte more is dropped, the next line kept", tooLong + "\r\n$11\r\n", {"$11"}, 1},
      {"1 MB without LF, then a line", std::string(1 << 20, 'z') + "\n$11\n", {"$11"}, 1},
  };
  for (const Case& c : cases) {
    // One byte at a time puts every CR and its LF in separate pieces. Seven cuts "35,55,0" exactly
    // before its ending. The size plus one feeds the whole stream at once.
    for (std::size_t chunk : {std::size_t(1), std::size_t(7), c.stream.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(chunk));
      // The 1 MB case would need over a million Feed calls here; it still runs in pieces of 7 and
      // whole.
      if (chunk == 1 && c.stream.size() > 100000) continue;
      TLineSplitter splitter;
      EXPECT_EQ(Split(c.stream, chunk, splitter), c.lines);
      // A dropped line counts once, however many pieces it came in.
      EXPECT_EQ(splitter.OverlongLines(), c.overlong);
    }
  }
}

}  // namespace
}  // namespace korvane::net
