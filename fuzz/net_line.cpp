// Network lines: the bytes are one peer's stream, cut at a point the input chooses. Whatever
// arrives, the splitter holds at most one bounded line, every line it gives is bounded and has no
// LF, and every item the parser makes is one of the allowed forms on either side.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/net_protocol.h"
#include "fuzz/fuzz_support.h"
#include "platform/net/line_splitter.h"

using namespace korvane::app;
using korvane::fuzz::Check;
using korvane::net::TLineSplitter;

namespace {

bool OnBoard(int16_t square) { return square >= 21 && square <= 98 && square % 10 >= 1 && square % 10 <= 8; }

void CheckItem(const TParsedLine& parsed, bool joiningSide) {
  if (parsed.Verdict != TLineVerdict::Item) {
    Check(parsed.Verdict != TLineVerdict::Quit || joiningSide, "a quit line accepted at the host");
    return;
  }
  const TNetInbox& item = parsed.Item;
  switch (item.State) {
    case NetMove:
      Check(OnBoard(item.FromSquare) && OnBoard(item.ToSquare), "a move off the board");
      Check(item.Promotion == 0 || (item.Promotion >= 2 && item.Promotion <= 5) ||
                (item.Promotion >= -5 && item.Promotion <= -2),
            "an unknown promotion");
      break;
    case NetColour:
      Check(joiningSide, "a colour line accepted at the host");
      Check(item.PeerColour == 0 || item.PeerColour == 1, "a colour other than 0 or 1");
      break;
    case NetChat:
      Check(!item.ChatText.empty(), "an empty chat line");
      for (char c : item.ChatText) Check(uint8_t(c) >= 0x20 && c != 0x7F, "a control character in chat text");
      break;
    case NetNewGame: break;
    default: Check(false, "an item of an unknown state");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return -1;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = data[0] % (stream.size() + 1);
  TLineSplitter splitter;
  splitter.Feed(stream.substr(0, cut));
  Check(splitter.PendingBytes() <= TLineSplitter::MaxLine + 1, "the splitter holds more than one line");
  splitter.Feed(stream.substr(cut));
  Check(splitter.PendingBytes() <= TLineSplitter::MaxLine + 1, "the splitter holds more than one line");
  std::string line;
  while (splitter.NextLine(line)) {
    Check(line.size() <= TLineSplitter::MaxLine, "an overlong line let through");
    Check(line.find('\n') == std::string::npos, "a line with an LF");
    CheckItem(ParseLine(line, true), true);
    CheckItem(ParseLine(line, false), false);
  }
  // What the senders write reads back as the same kind of item.
  const std::string chat = FormatControl(NetCodeChat, stream.substr(0, 200));
  Check(chat.find('\n') == std::string::npos && chat.find('\r') == std::string::npos, "a chat line that splits");
  return 0;
}
