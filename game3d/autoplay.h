// The computer against itself on the 3D board, move by move, with a check of the scene after
// each move: every piece on the square the board gives it, every capture one piece put aside,
// no wait ended by its bound. For development programs and tests; the game's own play goes
// through the main window.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::game3d {

struct TAutoplayResult {
  int32_t Plies = 0;
  int32_t Captures = 0;
  int32_t Aside = 0;           // pieces standing aside at the end
  int32_t Timeouts = 0;        // waits ended by their bound
  int32_t Misplaced = 0;       // after the last move
  int32_t MisplacedMoves = 0;  // moves after which some piece stood wrong
  int32_t CaptureFaults = 0;   // moves that put aside another number of pieces than they took
  bool GameOver = false;       // mate or a draw ended the game first
};

// Plays up to Plies plies at level 1 from the current game (the scene built, the 2D game
// interface installed); both players are the computer meanwhile. Stops early when the game
// ends or no move has come for a minute.
// OnMove, when given, is told each move after it was shown (mailbox squares, whether it took).
using TAutoplayMoveEvent = void (*)(int16_t from, int16_t to, bool captured);
TAutoplayResult Autoplay(int32_t plies, TAutoplayMoveEvent onMove = nullptr);
// "autoplay plies=P captures=C aside=A timeouts=T misplaced=M"
std::string AutoplayLine(const TAutoplayResult& result);
// The game from a FEN position, the 3D pieces stood on its squares (the others aside); false
// for a FEN that does not read.
bool StartFromPosition(const std::string& fen);
// The 3D pieces as the board stands: every place aside freed, every piece put aside, then one
// piece of each kind and colour taken back to each occupied square.
void PlacePiecesFromBoard();
// Pieces on a wrong square, plus squares of the board without their piece.
int32_t CountMisplaced();

}  // namespace korvane::game3d
