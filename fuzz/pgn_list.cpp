// The PGN game list: a file indexed into games, each game's header read as its row is drawn and
// its text as the user opens it.
#include <cstdint>
#include <string>

#include "chess/pgn_list.h"
#include "fuzz/offscreen_app.h"

using namespace korvane::chess;

namespace {

TPGN* theList = nullptr;

}  // namespace

// Qt and the list start before the first input, outside the time each input is allowed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::StartQt();
  theList = new TPGN(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
  TPGN& list = *theList;
  const std::string path = korvane::fuzz::WriteScratchFile("games.pgn", data, size);
  // The list keeps its index while the same name is opened again: an empty name lets go of it.
  (void)list.OpenPGNFile("");
  (void)list.OpenPGNFile(path);
  for (int32_t entry = 0; entry < list.GameCount() && entry < 64; ++entry) {
    list.ReadGameHeader(entry);
    int32_t ordinal = 0;
    std::string text;
    list.GetGame(entry, ordinal, text);
  }
  list.CloseFile();
  return 0;
}
