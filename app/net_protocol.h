// The network game's line protocol: a move is "from,to,promotion" in decimal, a control line is
// "$" + a two-digit code + its data. Lines come from another program and are read as outside
// input: anything that is not exactly one of the allowed forms is dropped with a reason, never
// half-applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/net_inbox.h"
#include "platform/net/line_splitter.h"

namespace korvane::app {

// The longest line a receiver keeps, its ending not counted.
inline constexpr std::size_t NetLineLimit = net::TLineSplitter::MaxLine;

// Control codes.
enum : int8_t { NetCodeColour = 10, NetCodeNewGame = 11, NetCodeChat = 12, NetCodeQuit = 13 };

std::string FormatMove(int16_t from, int16_t to, int16_t promotion);
// "$" + code + data. Data is one line of user text: each of its control characters (CR, LF, NUL,
// ...) becomes a space, so it can never become a second line, and the line is cut to
// NetLineLimit bytes on a character boundary, so the receiver keeps it.
std::string FormatControl(int8_t code, std::string_view data);

enum class TLineVerdict {
  Item,       // `item` holds a move, a new game, a colour or a chat line
  Empty,      // an empty line: nothing
  Quit,       // the host ends the connection (joining side only)
  Malformed,  // dropped; `reason` says why
};

struct TParsedLine {
  TLineVerdict Verdict = TLineVerdict::Malformed;
  TNetInbox Item;
  const char* Reason = "";
};

// Parses one received line (without its ending). The colour and quit codes are the host's: the
// host itself drops them. Text that is not valid UTF-8 is read as Windows-1252.
TParsedLine ParseLine(std::string_view line, bool joiningSide);

// The line as UTF-8: valid UTF-8 stays as it is, anything else is read as Windows-1252.
std::string LineText(std::string_view bytes);

}  // namespace korvane::app
