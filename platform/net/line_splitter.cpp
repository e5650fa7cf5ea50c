/*
 * Feed cuts the bytes at each LF and queues finished lines, which NextLine hands out oldest first.
 * An unfinished tail waits in partial_ for the next call, so a line may arrive in pieces.
 */
#include "platform/net/line_splitter.h"

namespace korvane::net {

void TLineSplitter::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lf);
    if (!skipping_) {
      // One byte more than the bound may be the CR of the ending.
      if (partial_.size() + piece.size() > MaxLine + 1) {
        skipping_ = true;
        partial_.clear();
      } else {
        partial_.append(piece);
      }
    }
    if (lf == std::string_view::npos) break;
    if (skipping_) {
      ++overlong_;
      skipping_ = false;
    } else {
      if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
      // 4097 bytes ending in CR are 4096 by now and kept; 4097 without one are dropped.
      if (partial_.size() > MaxLine) ++overlong_;
      else lines_.push_back(std::move(partial_));
    }
    partial_.clear();
    bytes.remove_prefix(lf + 1);
  }
}

bool TLineSplitter::NextLine(std::string& line) {
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

}  // namespace korvane::net
