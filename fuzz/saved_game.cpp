// Saved-game reading: a file the checks accept writes back as bytes that read as the same record
// and write the same again; the comment of a file's first bytes never reads past them.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/saved_game.h"
#include "fuzz/fuzz_support.h"

using namespace korvane::app;
using korvane::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)DecodeSavedComment(bytes.substr(0, SavedCommentSize));

  TSavedGame game;
  std::string problem;
  if (!DecodeSavedGame(bytes, game, problem)) {
    Check(!problem.empty(), "a refused file names no problem");
    return 0;
  }
  const std::string written = EncodeSavedGame(game);
  Check(written.size() == size, "an accepted file writes back with another length");
  TSavedGame again;
  Check(DecodeSavedGame(written, again, problem), "a written file does not read: " + problem);
  // A damaged comment reads with replacement marks; the code page has none, so they are written
  // (and read back) as question marks.
  std::string stored = game.Comment;
  for (std::size_t at; (at = stored.find("\xEF\xBF\xBD")) != std::string::npos;) stored.replace(at, 3, "?");
  Check(again.Comment == stored && again.PGNText == game.PGNText, "the texts change on a round trip");
  for (int i = 0; i < 2; ++i)
    Check(again.Players[i].Name == game.Players[i].Name && again.Players[i].IsComputer == game.Players[i].IsComputer &&
              again.Players[i].Colour == game.Players[i].Colour,
          "a player changes on a round trip");
  Check(again.PlayerToMove == game.PlayerToMove && again.SideToMove == game.SideToMove &&
            again.InCheck == game.InCheck && again.Ply == game.Ply && again.EngineSide == game.EngineSide &&
            again.MoveIndex == game.MoveIndex && again.SquareMoves == game.SquareMoves &&
            again.WhiteTime == game.WhiteTime && again.BlackTime == game.BlackTime,
        "the state changes on a round trip");
  Check(EncodeSavedGame(again) == written, "the bytes change on the second round trip");
  return 0;
}
