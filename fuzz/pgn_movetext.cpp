// A game's PGN text into the move list and out again: read, write, read, write. What was read
// (the whole game, or the part before a read error) is written; the written text reads without
// an error and writes again unchanged.
#include <cstdint>
#include <string>

#include "chess/notation.h"
#include "fuzz/offscreen_app.h"

using namespace korvane::chess;
using korvane::fuzz::Check;

namespace {

TNotation* theList = nullptr;

}  // namespace

// Qt and the list start before the first input, outside the time each input is allowed: on a busy
// machine the start alone can take longer.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvane::fuzz::StartQt();
  theList = new TNotation(nullptr);
  theList->SetEnglish(true);
  theList->OnError = [](korvane::vcl::TObject*, const std::string&) {};
  // A first game loads what the list loads once (fonts among it).
  (void)theList->LoadPGN("1. e4 e5 2. Nf3 {a comment} (2. f4) *");
  std::string written;
  theList->GetPGNText(written);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return -1;
  TNotation& list = *theList;
  (void)list.LoadPGN(std::string(reinterpret_cast<const char*>(data), size));
  // Stepping through the game rebuilds nothing it should not; walk it as a user does.
  list.GoToStart();
  for (int i = 0; i < 8; ++i) list.MoveForward();
  list.NextBranch();
  list.GoToEnd();
  std::string written;
  list.GetPGNText(written);

  const int32_t again = list.LoadPGN(written);
  Check(again == 0, "written game does not read back (" + list.ReadErrorDetail + "):\n" + written);
  std::string rewritten;
  list.GetPGNText(rewritten);
  Check(rewritten == written, "game changes on its second round trip:\n" + written + "\n----\n" +
                                  rewritten);
  return 0;
}
