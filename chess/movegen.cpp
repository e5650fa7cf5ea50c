// Move generation, make and unmake. Everything works on the fixed global arrays of
// chess/board.h; the two border rows above and below the board absorb knight steps of +-21,
// so no step needs a bounds test.
#include "chess/movegen.h"

#include <cstdio>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/hooks.h"

namespace korvane::chess {

namespace {

inline bool SameMove(const TSquarePair& m, int32_t from, int32_t to) {
  return m.From == from && m.To == to;
}

// Ordering bonus for the expected move of this ply or one of its killers.
inline int32_t OrderingBonus(int32_t from, int32_t to) {
  // The ply indexes both tables below, so a value outside 0..MaxPly - 1 gets no bonus. The first
  // match wins and bonuses never add up: a move that is both expected and a killer gets 250.
  if (Ply < 0 || Ply >= MaxPly) return 0;
  if (SameMove(PrincipalVariation[0][Ply], from, to)) return 250;
  if (SameMove(KillerMoves[Ply][0], from, to)) return 200;
  if (SameMove(KillerMoves[Ply][1], from, to)) return 150;
  return 0;
}

// Writes at MoveStackTop without advancing it; the caller does that after its MoveStackFull test.
// Promotion and Castling are cleared because the slot may still hold an older entry, and callers
// set these marks after the entry is added.
inline void StoreEntry(int32_t from, int32_t to, int32_t captured, int32_t enPassant,
                       int32_t score) {
  TMoveStackEntry& e = MoveStack[MoveStackTop];
  e.From = static_cast<int16_t>(from);
  e.To = static_cast<int16_t>(to);
  e.Captured = static_cast<int16_t>(captured);
  e.Promotion = 0;
  e.Castling = 0;
  e.EnPassant = static_cast<int16_t>(enPassant);
  e.Score = score;
  e.CapturedFigure = -1;  // no 3D figure taken yet
}

// The move stack is full: the list of this ply ends here and the search goes on with what it
// has. Positions with many queens reach it in a deep search; said once a search on stderr.
bool MoveStackOverflowSeen = false;
inline bool MoveStackFull() {
  if (MoveStackTop < MoveStackLimit) return false;
  if (!MoveStackOverflowSeen) {
    MoveStackOverflowSeen = true;
    std::fprintf(stderr, "move stack full at ply %d: further moves of the ply left out\n",
                 static_cast<int>(Ply));
  }
  return true;
}

inline int32_t Magnitude(int32_t piece) { return piece < 0 ? -piece : piece; }

// A piece of side (1 or -1): positive/negative and not a border square.
inline bool IsOwn(int32_t piece, int32_t side) {
  return side > 0 ? (piece > 0 && piece != Border) : piece < 0;
}

}  // namespace

void ResetMoveStackOverflow() { MoveStackOverflowSeen = false; }

void AddMove(int32_t from, int32_t to) {
  if (MoveStackFull()) return;
  const int32_t piece = Board[from];
  // Only rooks and bishops of the side to move count towards mobility, each free target weighted
  // by its CentreTable value. A move left out by a full stack adds nothing.
  if (piece == EngineSide * Rook || piece == EngineSide * Bishop)
    PlyMobility[Ply] += CentreTable[to];
  StoreEntry(from, to, 0, 0, OrderingBonus(from, to));
  ++MoveStackTop;
}

void AddCapture(int32_t from, int32_t to) {
  const int32_t victim = Magnitude(Board[to]);
  if (victim == King) return;  // taking the king is scored by the evaluation instead
  if (MoveStackFull()) return;
  // Favours a valuable victim and, between equal victims, a cheap attacker. With a pawn worth 80
  // and a queen 800, say, pawn takes queen scores 800 - 10 = 790 and queen takes pawn 80 - 100 =
  // -20.
  int32_t score = PieceValue[victim] - PieceValue[Magnitude(Board[from])] / 8;
  if (Ply > 0 && to == PlyTarget[Ply - 1]) score += 300;
  score += OrderingBonus(from, to);
  StoreEntry(from, to, victim, 0, score);
  ++MoveStackTop;
}

// Here the entry's EnPassant field is the square of the pawn taken and Captured is Pawn. A double
// step uses the same field for the square passed over, with Captured 0. MakeMove, UnmakeMove and
// AddMoveToNotation rely on that difference.
void AddEnPassant(int32_t from, int32_t to, int32_t taken) {
  if (MoveStackFull()) return;
  StoreEntry(from, to, Pawn, taken, PieceValues[0]);
  ++MoveStackTop;
}

// Adds up to four entries with the same squares. MakeMoveFromText steps from the first entry to
// the wanted piece by its place in this order, so the order must stay. The code stored is
// unsigned; MakeMove gives it the mover's sign.
void AddPromotions(int32_t from, int32_t to) {
  static constexpr int16_t order[4] = {Queen, Knight, Bishop, Rook};
  for (int16_t piece : order) {
    const int32_t before = MoveStackTop;
    if (Board[to] == 0) AddMove(from, to);
    else AddCapture(from, to);
    // AddCapture adds nothing for a king, and a full stack refuses any move. Without this test the
    // mark would land on an unrelated earlier entry.
    if (MoveStackTop > before) MoveStack[MoveStackTop - 1].Promotion = piece;
  }
}

namespace {

// AddMove, answering whether an entry was added (to be marked); none when the stack was full.
bool MoveAdded(int32_t from, int32_t to) {
  const int32_t before = MoveStackTop;
  AddMove(from, to);
  return MoveStackTop > before;
}

// Castling of side at any depth: the king on e1/e8 and the wing's rook on its corner, neither
// of their start squares ever used, and the path free and safe (CastlingPathSafe).
void AddCastlings(int32_t side) {
  const int32_t e = side > 0 ? 25 : 95;
  if (KingSquare[KingIndex(side)] != e || SquareMoves[e] != 0) return;
  // MakeMove counts a move on both its squares, so a zero count on the corner means the rook never
  // left and was never captured there, even if another rook stands there now.
  if (SquareMoves[e + 3] == 0 && CastlingPathSafe(Board, side, true)) {
    if (MoveAdded(e, e + 2)) MoveStack[MoveStackTop - 1].Castling = 1;
  }
  if (SquareMoves[e - 4] == 0 && CastlingPathSafe(Board, side, false)) {
    if (MoveAdded(e, e - 2)) MoveStack[MoveStackTop - 1].Castling = 2;
  }
}

}  // namespace

// Lists the pseudo-legal moves of EngineSide in MoveStack, from PlyMoveStart[Ply] up to
// PlyMoveStart[Ply + 1]. A move may leave the own king attacked, so the caller has to make it and
// test. With depth 0 or less only captures, promotions, en passant and castling are listed.
void GenerateMoves(int32_t depth) {
  MoveStackTop = PlyMoveStart[Ply];
  // Mobility grows only through quiet rook and bishop moves in AddMove, so it stays 0 when depth
  // is 0 or less.
  PlyMobility[Ply] = 0;
  const int32_t side = EngineSide;
  const bool quiet = depth > 0;

  for (int32_t s = 21; s <= 98; ++s) {
    const int32_t piece = Board[s];
    if (piece == 0 || piece == Border) continue;
    if (side > 0 ? piece < 0 : piece > 0) continue;

    if (piece == Pawn) {
      if (Board[s + 10] == 0) {
        if (s >= 81) {
          AddPromotions(s, s + 10);
        } else if (quiet) {
          AddMove(s, s + 10);
          if (s <= 38 && Board[s + 20] == 0) {
            // The mark goes on the top entry, so it is set only if the double step was really
            // added; otherwise the single step before it would be marked.
            if (MoveAdded(s, s + 20))
              MoveStack[MoveStackTop - 1].EnPassant = static_cast<int16_t>(s + 10);
          }
        }
      }
      for (int32_t to : {s + 11, s + 9}) {
        if (Board[to] < 0) {
          if (s >= 81) AddPromotions(s, to);
          else AddCapture(s, to);
        }
      }
      continue;
    }
    if (piece == -Pawn) {
      if (Board[s - 10] == 0) {
        if (s <= 38) {
          AddPromotions(s, s - 10);
        } else if (quiet) {
          AddMove(s, s - 10);
          if (s >= 81 && Board[s - 20] == 0) {
            if (MoveAdded(s, s - 20))
              MoveStack[MoveStackTop - 1].EnPassant = static_cast<int16_t>(s - 10);
          }
        }
      }
      for (int32_t to : {s - 11, s - 9}) {
        const int32_t target = Board[to];
        // Border is a positive code, so Black's captures must exclude it, while White's test for a
        // negative code does so by itself.
        if (target > 0 && target != Border) {
          if (s <= 38) AddPromotions(s, to);
          else AddCapture(s, to);
        }
      }
      continue;
    }

    const TPieceMove& pm = PieceMoves[Magnitude(piece)];
    for (int32_t i = pm.First; i <= pm.Last; ++i) {
      const int32_t step = Directions[i];
      int32_t to = s + step;
      // Walks one direction until something stops it. A slider goes on over empty squares even
      // when quiet moves are not wanted, because a capture may lie behind them; king and knight
      // stop after one step.
      for (;;) {
        const int32_t target = Board[to];
        if (target == 0) {
          if (quiet) AddMove(s, to);
          if (!pm.Slides) break;
          to += step;
          continue;
        }
        if (target != Border && !IsOwn(target, side)) AddCapture(s, to);
        break;
      }
    }
  }

  // En passant.
  const int32_t e = PlyEnPassant[Ply];
  // The value is the square a pawn has just passed over. After Black's e7-e5 (85 to 65) it is 75:
  // white pawns on 66 and 64 may take, and the pawn removed stands on 65.
  if (e != 0) {
    if (side > 0) {
      if (Board[e - 9] == Pawn) AddEnPassant(e - 9, e, e - 10);
      if (Board[e - 11] == Pawn) AddEnPassant(e - 11, e, e - 10);
    } else {
      if (Board[e + 9] == -Pawn) AddEnPassant(e + 9, e, e + 10);
      if (Board[e + 11] == -Pawn) AddEnPassant(e + 11, e, e + 10);
    }
  }

  AddCastlings(side);

  // The next ply's list starts where this one ends, so generating deeper moves leaves this list
  // intact.
  PlyMoveStart[Ply + 1] = MoveStackTop;
}

// Looks outward from sq for a piece of side by (1 or -1) that could reach it, using only the board
// passed in. Whose piece stands on sq does not matter, so empty squares of a castling path can be
// asked too.
bool IsSquareAttackedOn(const TSchachbrett& board, int32_t sq, int32_t by) {
  // The step tables of InitGameState, fixed here so that any board can be asked at any time:
  // diagonals 0..3, lines 4..7, knight jumps.
  static constexpr int32_t kLines[8] = {-9, -11, 9, 11, -1, 10, 1, -10};
  static constexpr int32_t kJumps[8] = {19, 21, 12, -8, -19, -21, -12, 8};
  // A square off the board (a missing king's square -1, say) is never attacked; the walks
  // below would otherwise leave the array.
  if (sq < 21 || sq > 98 || board[sq] == Border) return false;
  if (by > 0) {
    // White pawns take towards +9 and +11, so an attacking one stands at -9 or -11 from the
    // square; for Black the signs are reversed.
    if (board[sq - 9] == Pawn || board[sq - 11] == Pawn) return true;
  } else {
    if (board[sq + 9] == -Pawn || board[sq + 11] == -Pawn) return true;
  }
  const int32_t knight = Knight * by;
  for (int32_t jump : kJumps)
    if (board[sq + jump] == knight) return true;
  for (int i = 0; i < 8; ++i) {
    const int32_t step = kLines[i];
    int32_t to = sq + step;
    int32_t steps = 1;
    // Border is not 0, so the walk ends at the board's edge at the latest. Only the first piece
    // met counts, since it blocks whatever stands behind it.
    while (board[to] == 0) {
      to += step;
      ++steps;
    }
    const int32_t piece = board[to];
    if (piece == Border || !IsOwn(piece, by)) continue;
    const int32_t m = Magnitude(piece);
    if (m == King) {
      // A king attacks only the neighbouring square. For the sliders the index decides: 0..3 are
      // diagonals and 4..7 lines, so the order of kLines matters.
      if (steps == 1) return true;
    } else if (m == Queen || (m == Rook && i >= 4) || (m == Bishop && i < 4)) {
      return true;
    }
  }
  return false;
}

bool IsSquareAttacked(int32_t sq, int32_t by) { return IsSquareAttackedOn(Board, sq, by); }

// Searches the board for the king instead of using KingSquare, so it also works on copied boards.
// Without a king of that side the answer is false.
bool IsInCheckOn(const TSchachbrett& board, int32_t side) {
  const int32_t king = side * King;
  for (int32_t s = 21; s <= 98; ++s)
    if (board[s] == king && IsSquareAttackedOn(board, s, -side)) return true;
  return false;
}

bool IsInCheck(int8_t side) { return IsInCheckOn(Board, side); }

// For White's queen side the rook must stand on 21, squares 24, 23 and 22 must be empty, and 25,
// 24 and 23 must not be attacked; 22 may be, as the king does not cross it. Whether king or rook
// has moved before is left to the caller.
bool CastlingPathSafe(const TSchachbrett& board, int32_t side, bool kingSide) {
  const int32_t e = side > 0 ? 25 : 95;
  const int32_t rook = kingSide ? e + 3 : e - 4;
  const int32_t step = kingSide ? 1 : -1;
  if (board[e] != side * King || board[rook] != side * Rook) return false;
  for (int32_t s = e + step; s != rook; s += step)
    if (board[s] != 0) return false;
  for (int32_t s : {e, e + step, e + 2 * step})
    if (IsSquareAttackedOn(board, s, -side)) return false;
  return true;
}

// Plays the move on a copy and tests the mover's king. Apart from castling it does not check that
// the piece can move that way, so the move must already be pseudo-legal.
bool IsLegalMoveOn(const TSchachbrett& board, const TZug& move) {
  const int32_t side = move.SideToMove < 0 ? Black : White;
  const int32_t from = move.From, to = move.To;
  if (from < 21 || from > 98 || to < 21 || to > 98) return false;
  TSchachbrett after = board;
  if (move.CastlingKind == 1 || move.CastlingKind == 2) {
    const bool kingSide = move.CastlingKind == 1;
    const uint8_t right = side == White ? (kingSide ? WhiteKingSide : WhiteQueenSide)
                                        : (kingSide ? BlackKingSide : BlackQueenSide);
    if (!(move.CastlingRights & right) || !CastlingPathSafe(board, side, kingSide)) return false;
    const int32_t rookFrom = kingSide ? from + 3 : from - 4;
    after[rookFrom] = 0;
    after[kingSide ? to - 1 : to + 1] = side * Rook;
  }
  if (move.EnPassantTaken >= 21 && move.EnPassantTaken <= 98) after[move.EnPassantTaken] = 0;
  after[to] = after[from];
  after[from] = 0;
  // The promotion piece is never placed on the copy: a pawn on the target square blocks lines to
  // its own king just as well.
  return !IsInCheckOn(after, side);
}

// Plays entry n for EngineSide and opens a new ply. with3D also drives the figures and the
// promotion sound, so a search passes false. An index or square out of range changes nothing, and
// UnmakeMove ignores the same values, so a make and unmake pair still cancels out.
void MakeMove(int32_t n, bool with3D) {
  if (n < 0 || n >= MoveStackSize) {
    ShowMessageBox("Out of bounds!");
    return;
  }
  TMoveStackEntry& e = MoveStack[n];
  const int32_t from = e.From, to = e.To;
  if (from < 0 || from > 98 || to < 0 || to > 98) {
    ShowMessageBox("Out of bounds!");
    return;
  }
  MoveIndex = n;
  ++Ply;
  PlyTarget[Ply] = to;
  PlyEnPassant[Ply] = 0;
  // Material is seen from the side to move, hence the change of sign; what the mover wins is then
  // subtracted. PlyPieceMaterial is a total for both sides without pawns and keeps its sign.
  PlyMaterial[Ply] = -PlyMaterial[Ply - 1];
  PlyPieceMaterial[Ply] = PlyPieceMaterial[Ply - 1];
  ++SquareMoves[from];
  ++SquareMoves[to];

  const int32_t pawnValue = PieceValues[0];
  if (e.EnPassant != 0) {
    // An empty square here means a double step, which only passed over it. In an en passant
    // capture the taken pawn still stands there.
    if (Board[e.EnPassant] == 0) {
      PlyEnPassant[Ply] = e.EnPassant;  // double step
    } else {
      if (with3D) {
        const TFigureAt f = FindFigureAt(SquareToCell(e.EnPassant));
        if (f.Index >= 0) {
          FigureDie(f.Index);
          PutFigureAside(static_cast<int16_t>(f.Index));
        }
        e.CapturedFigure = static_cast<int16_t>(f.Index);
      }
      Board[e.EnPassant] = 0;
      PlyMaterial[Ply] -= pawnValue;
    }
  } else if (e.Captured != 0) {
    if (with3D) e.CapturedFigure = static_cast<int16_t>(FindFigureAt(SquareToCell(to)).Index);
    const int32_t v = PieceValue[e.Captured];
    PlyMaterial[Ply] -= v;
    // A pawn is recognised by its value alone, so PieceValue[Pawn] and PieceValues[0] must agree.
    if (v != pawnValue) PlyPieceMaterial[Ply] -= v;
  }

  Board[to] = Board[from];
  Board[from] = 0;

  if (e.Promotion != 0) {
    Board[to] = EngineSide * e.Promotion;
    if (with3D) {
      SetFigureKindAt(SquareToCell(from), PieceToKind(e.Promotion));
      PlaySoundFx(PromotionSound(), true, false);
    }
    // With a pawn worth 80 and a queen 800, say, d is 720. The opponent's balance falls by 720,
    // while piece material rises by the full 800 because the pawn was never part of it.
    const int32_t d = PieceValue[e.Promotion] - pawnValue;
    PlyMaterial[Ply] -= d;
    PlyPieceMaterial[Ply] += d + pawnValue;
  } else if (e.Castling == 1) {
    // King side for White: the king lands on 27 and the rook goes from 28 to 26. Castled is
    // indexed by side + 1, so 0 is Black and 2 is White.
    Board[to + 1] = 0;
    Board[to - 1] = EngineSide * Rook;
    Castled[EngineSide + 1] = true;
  } else if (e.Castling == 2) {
    Board[to - 2] = 0;
    Board[to + 1] = EngineSide * Rook;
    Castled[EngineSide + 1] = true;
  }

  if (Board[to] == King) KingSquare[0] = to;
  else if (Board[to] == -King) KingSquare[1] = to;
  // The side changes last, because the promotion and castling steps above need EngineSide to be
  // the mover.
  EngineSide = static_cast<int16_t>(-EngineSide);
}

// Takes back the latest move, so n must be the entry last made and not yet undone. The side is
// flipped first to make EngineSide the mover again. Material and en passant need no repair, as the
// lower ply still holds its own values. MoveIndex is not restored; a caller that needs it saves
// it.
void UnmakeMove(int32_t n) {
  if (n < 0 || n >= MoveStackSize) return;
  TMoveStackEntry& e = MoveStack[n];
  const int32_t from = e.From, to = e.To;
  if (from < 0 || from > 98 || to < 0 || to > 98) return;
  EngineSide = static_cast<int16_t>(-EngineSide);
  --Ply;
  Board[from] = Board[to];
  Board[to] = 0;
  // Both conditions are needed: a double step also has EnPassant set, but nothing captured.
  // Captured holds an unsigned code, so the victim's sign comes from the side opposing the mover.
  if (e.EnPassant != 0 && e.Captured == Pawn) Board[e.EnPassant] = -EngineSide;
  else if (e.Captured != 0) Board[to] = -EngineSide * e.Captured;
  --SquareMoves[from];
  --SquareMoves[to];
  if (e.Castling == 1) {
    Board[to + 1] = EngineSide * Rook;
    Board[to - 1] = 0;
    Castled[EngineSide + 1] = false;
  } else if (e.Castling == 2) {
    Board[to - 2] = EngineSide * Rook;
    Board[to + 1] = 0;
    Castled[EngineSide + 1] = false;
  }
  if (e.Promotion != 0) Board[from] = EngineSide;
  if (Board[from] == King) KingSquare[0] = from;
  else if (Board[from] == -King) KingSquare[1] = from;
  e.CapturedFigure = -1;
}

// Makes the current position the new ply 0 by copying the values of slot 1, so it fits a state one
// move past the last reset. MoveStack is untouched, and an entry index found before the call can
// still be made after it.
void ResetPly() {
  if (Ply == 0) return;
  PlyEnPassant[0] = PlyEnPassant[1];
  PlyMaterial[0] = PlyMaterial[1];
  PlyPieceMaterial[0] = PlyPieceMaterial[1];
  Ply = 0;
}

bool IsPositionValid() { return IsPlayable(Board, EngineSide); }

// Counts the legal move sequences of the given length, a check on generation, make and unmake
// together. The chess starting position gives 20 at depth 1 and 400 at depth 2.
uint64_t Perft(int32_t depth) {
  // Shortens the depth so that the deepest ply reached is MaxPly - 1.
  if (Ply + depth >= MaxPly) depth = MaxPly - 1 - Ply;
  if (depth <= 0) return 1;
  GenerateMoves(1);
  const int32_t first = PlyMoveStart[Ply];
  const int32_t last = PlyMoveStart[Ply + 1];
  uint64_t nodes = 0;
  for (int32_t i = first; i < last; ++i) {
    MakeMove(i, false);
    // The mover is now -EngineSide: its king must not stand attacked.
    const int32_t mover = -EngineSide;
    if (!IsSquareAttacked(KingSquare[KingIndex(mover)], EngineSide))
      nodes += depth == 1 ? 1 : Perft(depth - 1);
    UnmakeMove(i);
  }
  return nodes;
}

}  // namespace korvane::chess
