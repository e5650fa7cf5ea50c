// A saved game loaded into the game as the file panel loads one (either build's way), then the
// computer's move on it, made as the thinking thread and its report make it: the values the file's
// checks let through reach the clocks' text, the search, the move and the move list here, where
// the sanitizers see what they do.
#include <cstdint>
#include <string>

#include "app/game_files.h"
#include "app/save_folder.h"
#include "chess/board.h"
#include "chess/evaluate.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/search.h"
#include "fuzz/offscreen_app.h"
#include "platform/vcl/sysutils.h"

using namespace korvane;
using fuzz::Check;

namespace {

chess::TNotation* theList = nullptr;
std::string clockText[2];

}  // namespace

// Qt and the move list start before the first input, outside the time each input is allowed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartQt();
  theList = new chess::TNotation(nullptr);
  theList->SetEnglish(true);
  theList->OnError = [](vcl::TObject*, const std::string&) {};
  // The list's position becomes the game's, as the main window's handler makes it.
  theList->OnMoveChange = [](vcl::TObject*, const chess::TZug& zug, const chess::TSchachbrett& board, bool) {
    chess::SetPositionFromZug(board, zug);
  };
  chess::Notation = theList;
  chess::Shell.ShowMessageBox = [](const std::string&, chess::TMessageKind) {};
  chess::Shell.ShowClock = [](int32_t side, vcl::TDateTime used) {
    clockText[side == chess::White ? 0 : 1] = vcl::FormatDateTime("hh:nn:ss", used);
  };
  chess::Scene.IsSceneReady = [] { return true; };
  (void)theList->LoadPGN("1. e4 e5 2. Nf3 *");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
  fuzz::WriteScratchFile("fuzz.sav", data, size);
  chess::NewGame();
  clockText[0] = clockText[1] = "";
  // An odd length loads the older build's way (stored names, no realigning).
  const app::TLoadRules rules = size % 2 ? app::TLoadRules{false, false} : app::TLoadRules{};
  if (!app::LoadGame("fuzz.sav", rules)) return 0;
  for (const std::string& text : clockText)
    Check(text.size() == 8 && text[2] == ':' && text[5] == ':', "a clock shows \"" + text + "\"");

  // The computer's move at the lowest level.
  if (chess::GameEnded) return 0;
  chess::Level = 1;
  chess::ResetPly();
  if (chess::Evaluate(-chess::WindowBound, chess::WindowBound, chess::EngineSide) == chess::WindowBound) return 0;
  chess::SearchTerminated = false;
  chess::RootSearch();
  if (chess::BestScore <= chess::MateTestThreshold) return 0;
  chess::MakeMove(0, false);
  chess::AddMoveToNotation();
  Check(chess::IsPositionValid(), "the computer's move leaves no valid position");
  return 0;
}
