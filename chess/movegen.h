// Move generation, make and unmake on the global position (chess/board.h).
// Pseudo-legal: moves that leave the mover's king attacked are generated; callers test
// IsInCheck after MakeMove. Nothing here allocates.
#pragma once

#include <cstdint>

#include "chess/board.h"

namespace korvane::chess {

// Generates the moves of EngineSide for the current Ply into MoveStack
// [PlyMoveStart[Ply], PlyMoveStart[Ply + 1]); quiet moves (other than promotions and
// castling) only when depth > 0.
void GenerateMoves(int32_t depth);

// Move adders used by GenerateMoves; each appends one entry at MoveStackTop.
void AddMove(int32_t from, int32_t to);
void AddCapture(int32_t from, int32_t to);
void AddEnPassant(int32_t from, int32_t to, int32_t taken);
void AddPromotions(int32_t from, int32_t to);

// True when a piece of bySide (1 or -1) attacks the square.
bool IsSquareAttacked(int32_t square, int32_t bySide);
// True when a king of side stands on a square attacked by the other side (board scan).
bool IsInCheck(int8_t side);

// The same rules on any board, not only the game's (the PGN reader's own position, a FEN
// being read); they need no tables of InitGameState.
bool IsSquareAttackedOn(const TSchachbrett& board, int32_t square, int32_t bySide);
bool IsInCheckOn(const TSchachbrett& board, int32_t side);
// Castling of side without regard to the right: king and rook on their start squares, the
// squares between them empty, and the king's start, passing and target squares not attacked
// (b1/b8 only has to be empty).
bool CastlingPathSafe(const TSchachbrett& board, int32_t side, bool kingSide);
// The game's test of a move whose pieces can go where it says: castling (CastlingKind 1 or 2)
// needs its right in CastlingRights and a safe path, and no move may leave the mover's king
// (side SideToMove) attacked, an en-passant victim (EnPassantTaken) taken off first.
bool IsLegalMoveOn(const TSchachbrett& board, const TZug& move);

// Makes MoveStack[n]; with3D also updates the 3D figures (en-passant victims, promotions).
void MakeMove(int32_t n, bool with3D);
// Takes MoveStack[n] back; calls must mirror MakeMove in reverse order.
void UnmakeMove(int32_t n);
// Makes the current position the new ply 0.
void ResetPly();
// Check of a set-up position with EngineSide to move: IsPlayable (chess/fen.h).
bool IsPositionValid();
// A new search: the next full move stack is reported again (once) on stderr.
void ResetMoveStackOverflow();

// Number of legal move sequences of the given length from the current position (a move is
// legal when the mover's king is not attacked after it). depth 0 gives 1; depth is capped so
// that Ply stays below MaxPly.
uint64_t Perft(int32_t depth);

}  // namespace korvane::chess
