// PGN tag lines: every line of the input goes through the tag reader into one header (unknown
// tags collected), as a game's tag section does; each text field read, escaped as the writer
// escapes it, reads back unchanged.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game_text.h"
#include "chess/pgn_read.h"
#include "fuzz/fuzz_support.h"

using namespace korvane::chess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return -1;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  TEventData header;
  std::vector<std::string> otherTags;
  header.OtherTags = &otherTags;
  std::string line;
  while (std::getline(in, line)) {
    bool escaped = false;
    (void)TagLineValue(line, escaped);
    ParsePGNTag(header, line);
  }
  (void)PGNDate(header.Year, header.Month, header.Day);
  for (const std::string* value : {&header.White, &header.Black, &header.Event, &header.Site,
                                   &header.Annotator, &header.Result, &header.ECO, &header.FEN}) {
    const std::string written = "[Tag \"" + EscapeTagValue(*value) + "\"]";
    bool escaped = false;
    korvane::fuzz::Check(TagLineValue(written, escaped) == *value,
                         "tag value does not read back: " + written);
  }
  return 0;
}
