// Evaluate: static evaluation of the engine position.
#include "chess/evaluate.h"

#include <cstdlib>

#include "chess/board.h"
#include "chess/movegen.h"

namespace korvane::chess {

std::array<TColourCount, 120> PawnAttacks;
std::array<TColourCount, 10> FilePawns;
std::array<TColourCount, 10> FileRooks;

namespace {

// Pawn tables cover squares 0..88 only (pawns live on ranks 2 to 7); a pawn that a set-up
// position put on its last rank reads 0 instead of running past the table.
inline int32_t PawnTable(const std::array<int32_t, 89>& table, int32_t sq) {
  return sq < static_cast<int32_t>(table.size()) ? table[sq] : 0;
}

inline int32_t Distance(int32_t a, int32_t b) {
  return std::abs(a / 10 - b / 10) + std::abs(a % 10 - b % 10);
}

}  // namespace

void ScanPawnStructure() {
  // The border cells beside the a- and h-files are counted but never read; clearing them
  // too keeps the counters from growing without bound over a long run.
  PawnAttacks.fill({});
  FilePawns.fill({});
  FileRooks.fill({});
  for (int32_t sq = 21; sq <= 98; ++sq) {
    const int32_t c = sq % 10;
    switch (Board[sq]) {
      case Pawn:
        ++PawnAttacks[sq + 9].White;
        ++PawnAttacks[sq + 11].White;
        ++FilePawns[c].White;
        break;
      case -Pawn:
        ++PawnAttacks[sq - 9].Black;
        ++PawnAttacks[sq - 11].Black;
        ++FilePawns[c].Black;
        break;
      case Rook: ++FileRooks[c].White; break;
      case -Rook: ++FileRooks[c].Black; break;
      default: break;
    }
  }
}

int32_t WhitePawnValue(int32_t sq, int32_t r, int32_t c, int32_t deployment) {
  const int32_t pm = PlyPieceMaterial[Ply];
  int32_t v;
  if (pm > EndgameMaterial) {
    v = PawnTable(WhitePawnTable, sq);
    // Wing pawns pushed before development is done weaken the position.
    if (deployment < 4 && (c <= 2 || c >= 6) && r > 4) v -= 15;
  } else {
    v = 4 * r;
  }
  if (FilePawns[c - 1].White == 0 && FilePawns[c + 1].White == 0) {
    v -= 12;
    if (FilePawns[c].White > 1) v -= 12;
  }
  if (FilePawns[c].White > 1) v -= 15;
  const bool isProtected = PawnAttacks[sq].White > 0 || PawnAttacks[sq + 10].White > 0;
  if (isProtected) v += r;
  if (FilePawns[c].Black == 0) {
    if (PawnAttacks[sq].White == 0 && PawnAttacks[sq + 10].Black > PawnAttacks[sq + 10].White) {
      v -= 10;  // backward
      if (FileRooks[c].Black > 0) v -= 8;
      return v;
    }
    // Passed only when no black pawn covers any square of its way up to rank 7.
    for (int32_t s = sq; s <= 80 + c; s += 10)
      if (PawnAttacks[s].Black > 0) return v;
    if (pm < EndgameMaterial) {
      v += 16 * r;
      if (FileRooks[c].White > 0) v += 2 * r;
      if (FileRooks[c].Black > 0) v -= 2 * r;
      if (pm == 0) v += 8 * r;
      if (isProtected) v += 4 * r;
      const int32_t ahead = Board[sq + 10];
      if (ahead < 0 && PawnAttacks[sq + 10].White == 0) v -= 4 * r;
    } else {
      v += 8 * r;
      if (isProtected) v += 2 * r;
    }
  }
  return v;
}

int32_t BlackPawnValue(int32_t sq, int32_t r, int32_t c, int32_t deployment) {
  const int32_t pm = PlyPieceMaterial[Ply];
  r = 11 - r;  // 2 on rank 8 .. 9 on rank 1: the rank as Black sees it
  int32_t v;
  if (pm > EndgameMaterial) {
    v = PawnTable(BlackPawnTable, sq);
    if (deployment < 4 && (c <= 2 || c >= 6) && r > 4) v -= 15;
  } else {
    v = 4 * r;
  }
  if (FilePawns[c - 1].Black == 0 && FilePawns[c + 1].Black == 0) {
    v -= 12;
    if (FilePawns[c].Black > 1) v -= 12;
  }
  if (FilePawns[c].Black > 1) v -= 15;
  const bool isProtected = PawnAttacks[sq].Black > 0 || PawnAttacks[sq - 10].Black > 0;
  if (isProtected) v += r;
  if (FilePawns[c].White == 0) {
    if (PawnAttacks[sq].Black == 0 && PawnAttacks[sq - 10].White > PawnAttacks[sq - 10].Black) {
      v -= 10;  // backward
      if (FileRooks[c].White > 0) v -= 8;
      return v;
    }
    for (int32_t s = sq; s >= 30 + c; s -= 10)
      if (PawnAttacks[s].White > 0) return v;
    if (pm < EndgameMaterial) {
      v += 16 * r;
      if (FileRooks[c].Black > 0) v += 2 * r;
      if (FileRooks[c].White > 0) v -= 2 * r;
      if (pm == 0) v += 8 * r;
      if (isProtected) v += 4 * r;
      const int32_t ahead = Board[sq - 10];
      if (ahead > 0 && ahead != Border && PawnAttacks[sq - 10].Black == 0) v -= 4 * r;
    } else {
      v += 8 * r;
      if (isProtected) v += 2 * r;
    }
  }
  return v;
}

int32_t Evaluate(int32_t alpha, int32_t beta, int32_t side) {
  const int32_t whiteKing = KingSquare[0];
  const int32_t blackKing = KingSquare[1];

  // A position where the side to move can take the king: the last move was illegal.
  if (side == White ? IsSquareAttacked(blackKing, White) : IsSquareAttacked(whiteKing, Black))
    return 32000 - Ply;
  InCheck = IsSquareAttacked(side == White ? whiteKing : blackKing, -side);

  const int32_t mat = PlyMaterial[Ply];
  const int32_t pm = PlyPieceMaterial[Ply];
  const int32_t bishopValue = PieceValues[2];
  const int32_t knightValue = PieceValues[3];
  const int32_t pawnValue = PieceValues[0];

  // Lazy exit: with pieces on the board the positional terms cannot bridge this gap.
  if (pm > 2 * bishopValue && (mat < alpha - LazyMargin || mat > beta + LazyMargin)) return mat;

  ScanPawnStructure();
  const int32_t depW = (Castled[2] ? 1 : 0) + (SquareMoves[22] > 0) + (SquareMoves[23] > 0) +
                       (SquareMoves[26] > 0) + (SquareMoves[27] > 0);
  const int32_t depB = (Castled[0] ? 1 : 0) + (SquareMoves[92] > 0) + (SquareMoves[93] > 0) +
                       (SquareMoves[96] > 0) + (SquareMoves[97] > 0);

  int32_t pos = 0;  // White's view
  int32_t pawns = 0, whiteBishops = 0, blackBishops = 0, whiteSeventh = 0, blackSecond = 0;
  const bool endgame = EndgameMaterial > pm;

  for (int32_t sq = 21; sq <= 98; ++sq) {
    const int32_t piece = Board[sq];
    if (piece == 0 || piece == Border) continue;
    const int32_t r = sq / 10;
    const int32_t c = sq % 10;
    switch (piece) {
      case Pawn:
        pos += WhitePawnValue(sq, r, c, depW);
        ++pawns;
        break;
      case -Pawn:
        pos -= BlackPawnValue(sq, r, c, depB);
        ++pawns;
        break;
      case Knight: pos += CentreTable[sq] / 2; break;
      case -Knight: pos -= CentreTable[sq] / 2; break;
      case Bishop:
        // A bishop in front of the d- or e-pawn blocks the centre.
        if ((sq == 44 || sq == 45) && Board[sq - 10] == Pawn) pos -= 20;
        ++whiteBishops;
        break;
      case -Bishop:
        if ((sq == 74 || sq == 75) && Board[sq + 10] == -Pawn) pos += 20;
        ++blackBishops;
        break;
      case Rook:
        if (sq >= 81) ++whiteSeventh;
        if (c >= 3 && c <= 5) pos += 4;
        if (FilePawns[c].Black == 0) {
          pos += 8;
          if (FilePawns[c].White == 0) pos += 5;
        }
        break;
      case -Rook:
        if (sq <= 38) ++blackSecond;
        if (c >= 3 && c <= 5) pos -= 4;
        if (FilePawns[c].White == 0) {
          pos -= 8;
          if (FilePawns[c].Black == 0) pos -= 5;
        }
        break;
      case Queen:
        if (depW < 4) {
          if (sq > 28) pos -= 15;  // early queen sortie
        } else {
          pos -= 2 * Distance(sq, blackKing);
        }
        break;
      case -Queen:
        if (depB < 4) {
          if (sq < 91) pos += 15;
        } else {
          pos += 2 * Distance(sq, whiteKing);
        }
        break;
      case King:
        if (endgame) {
          pos += CentreTable[sq];
          const int32_t gap = std::abs(sq - blackKing);
          if (gap == 20 || gap == 2) {  // opposition: bad for the side to move
            const int32_t t = pm == 0 ? 30 : 10;
            pos += EngineSide == White ? -t : t;
          }
        } else {
          if (!Castled[2] && (SquareMoves[25] > 0 || (SquareMoves[28] > 0 && SquareMoves[21] > 0)))
            pos -= 35;
          pos -= 4 * CentreTable[sq];
          for (int32_t d = -1; d <= 1; ++d) {
            if (Board[sq + 10 + d] == Pawn) pos += 15;
            if (Board[sq + 20 + d] == Pawn) pos += 6;
            if (FilePawns[c + d].Black == 0 && FileRooks[c + d].Black > 0) pos -= 12;
          }
        }
        break;
      case -King:
        if (endgame) {
          pos -= CentreTable[sq];
        } else {
          if (!Castled[0] && (SquareMoves[95] > 0 || (SquareMoves[98] > 0 && SquareMoves[91] > 0)))
            pos += 35;
          pos += 4 * CentreTable[sq];
          for (int32_t d = -1; d <= 1; ++d) {
            if (Board[sq - 10 + d] == -Pawn) pos -= 15;
            if (Board[sq - 20 + d] == -Pawn) pos -= 6;
            if (FilePawns[c + d].White == 0 && FileRooks[c + d].White > 0) pos += 12;
          }
        }
        break;
      default: break;
    }
  }

  // Insufficient material: no pawns and too little to force mate.
  if (pawns == 0 && (pm <= bishopValue || pm == 2 * knightValue ||
                     (pm <= 2 * bishopValue && std::abs(mat) < pawnValue)))
    return 0;

  if (whiteBishops >= 2) pos += 15;
  if (blackBishops >= 2) pos -= 15;

  if (whiteSeventh > 0 && blackKing >= 81) {
    pos += 10;
    if (whiteSeventh >= 2) pos += 25;
  }
  if (blackSecond > 0 && whiteKing <= 38) {
    pos -= 10;
    if (blackSecond >= 2) pos -= 25;
  }

  if (side == Black) pos = -pos;

  if (Ply >= 1) pos -= (PlyMobility[Ply] - PlyMobility[Ply - 1]) / 16;

  return mat + pos;
}

}  // namespace korvane::chess
