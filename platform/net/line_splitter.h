// Cuts a byte stream into text lines: a line ends at LF, and one CR right before the LF belongs
// to the ending, so lines written with CR LF and with LF alone read the same. A line longer than
// the bound is dropped up to its LF (counted), so a peer can never make a reader hold more than
// one bounded line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace korvane::net {

class TLineSplitter {
 public:
  // The longest line kept, its ending not counted.
  static constexpr std::size_t MaxLine = 4096;

  // Takes the next bytes of the stream; complete lines queue up for NextLine.
  void Feed(std::string_view bytes);
  // The oldest complete line not yet taken; false when none is complete.
  bool NextLine(std::string& line);
  // Lines dropped for their length since the start.
  std::uint64_t OverlongLines() const { return overlong_; }
  // Bytes of the line begun and not yet ended (at most MaxLine + 1).
  std::size_t PendingBytes() const { return partial_.size(); }

 private:
  std::string partial_;
  std::deque<std::string> lines_;
  bool skipping_ = false;  // inside an overlong line, until its LF
  std::uint64_t overlong_ = 0;
};

}  // namespace korvane::net
