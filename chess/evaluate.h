// Evaluate: the static evaluation of the engine. Material from PlyMaterial plus positional
// terms (king safety, development, pawn structure, rooks, bishops, mobility), from the view
// of the side to move, on the scale of PieceValues.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::chess {

// Per-colour counters of the pawn scan.
struct TColourCount {
  int32_t White = 0;
  int32_t Black = 0;
};

// Scratch tables rebuilt by ScanPawnStructure at every full evaluation.
extern std::array<TColourCount, 120> PawnAttacks;  // pawns attacking each square
extern std::array<TColourCount, 10> FilePawns;     // pawns per file, 1..8 = a..h
extern std::array<TColourCount, 10> FileRooks;     // rooks per file, 1..8 = a..h

// Score of the current position (Board at Ply) for side (EngineSide). Returns 32000 - Ply
// when side can take the enemy king; otherwise sets InCheck. May return the bare material
// balance when it lies far outside (alpha, beta).
int32_t Evaluate(int32_t alpha, int32_t beta, int32_t side);

// Fills PawnAttacks, FilePawns and FileRooks from Board.
void ScanPawnStructure();

// Score of one pawn for its owner; r = square div 10, c = square mod 10, deployment = the
// owner's development count (castled plus moved minor-piece squares).
int32_t WhitePawnValue(int32_t sq, int32_t r, int32_t c, int32_t deployment);
int32_t BlackPawnValue(int32_t sq, int32_t r, int32_t c, int32_t deployment);

}  // namespace korvane::chess
