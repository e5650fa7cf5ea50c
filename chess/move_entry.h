// Move entry: a move from outside the engine (a human on either board, the network peer, the
// opening book) is tested and made on the game position, and each played move is handed to
// the move list. Also the square-name conversions of this road and the target squares of one
// piece for the teaching marks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/hooks.h"

namespace korvane::chess {

class TNotation;

// The move list that records the game; set by whoever owns the panel (null: nothing recorded).
extern TNotation* Notation;

// Cells (column = file, row 0 = rank 8) of the squares the piece last queried can reach.
extern std::vector<TPos> PieceTargets;

// Tests (testOnly) or makes the move from -> to (mailbox squares). promotion is the signed
// piece code for a pawn reaching the last rank; -1 asks the user (a dialog closed without a
// choice makes a queen, unless the program is ending: then no move). A real move is recorded in
// the move list. False for an illegal or unmade move; the position is then unchanged.
bool TryMove(int32_t from, int32_t to, bool testOnly, int16_t promotion);
// Finds the move given as text ("e2e4", "E7E8N") among the generated moves and makes it, or
// with testOnly only tests it. Refuses a move that leaves the mover's king attacked.
bool MakeMoveFromText(const std::string& text, bool testOnly);
// Mailbox square of the first two characters ("A1" = 21); 0 when they name no square.
int32_t SquareFromText(const std::string& text);
// "a1".."h8" for a playing square, "--" for anything else.
std::string SquareName(int32_t square);
// Builds the TZug of the move just made (MoveStack[MoveIndex]) and adds it to the move list.
void AddMoveToNotation();
// Fills PieceTargets with the pseudo-legal targets of piece (signed code) standing on square.
void GetPieceTargets(int32_t piece, int32_t square);

}  // namespace korvane::chess
