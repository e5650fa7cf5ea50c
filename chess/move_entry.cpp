// Move entry and the hand-off of played moves to the move list.
#include "chess/move_entry.h"

#include <cctype>
#include <initializer_list>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"

namespace korvane::chess {

TNotation* Notation = nullptr;
std::vector<TPos> PieceTargets;

namespace {

bool OnBoard(int32_t square) { return square >= 21 && square <= 98 && Board[square] != Border; }

// Letter of a promotion piece in move text; '\0' for none, '?' for a code that names no piece.
char PromotionLetter(int32_t promotion) {
  switch (promotion < 0 ? -promotion : promotion) {
    case 0: return '\0';
    case Queen: return 'Q';
    case Knight: return 'K';
    case Bishop: return 'B';
    case Rook: return 'R';
    default: return '?';
  }
}

}  // namespace

int32_t SquareFromText(const std::string& text) {
  if (text.size() < 2) return 0;
  const char file = text[0], rank = text[1];
  if (file < 'A' || file > 'H' || rank < '1' || rank > '8') return 0;
  return int32_t(file) + 10 * int32_t(rank) - 534;
}

std::string SquareName(int32_t square) {
  if (square < 21 || square > 98 || Board[square] == Border) return "--";
  std::string name;
  name += char(std::tolower(square % 10 + 64));
  name += char(square / 10 + 47);
  return name;
}

bool MakeMoveFromText(const std::string& text, bool testOnly) {
  // While the computer thinks its search owns the position.
  if (IsThinking()) return false;
  std::string t = text;
  for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (t.size() < 4) return false;
  const int32_t from = SquareFromText(t);
  const int32_t to = SquareFromText(t.substr(2, 2));
  if (from == 0 || to == 0) return false;

  GenerateMoves(1);
  const int32_t first = PlyMoveStart[Ply], end = PlyMoveStart[Ply + 1];
  int32_t n = -1;
  for (int32_t i = first; i < end; ++i) {
    if (MoveStack[i].From == from && MoveStack[i].To == to) {
      n = i;
      break;
    }
  }
  if (n < 0) return false;

  // Promotions are generated queen, knight, bishop, rook.
  if (MoveStack[n].Promotion != 0 && t.size() >= 5) {
    const int32_t step = t[4] == 'K' ? 1 : t[4] == 'B' ? 2 : t[4] == 'R' ? 3 : 0;
    if (n + step < end && MoveStack[n + step].From == from && MoveStack[n + step].To == to)
      n += step;
  }

  ResetPly();
  const int32_t savedIndex = MoveIndex;
  MakeMove(n, !testOnly);

  const int32_t mover = -EngineSide;
  if (IsInCheck(int8_t(mover))) {
    const int32_t king = KingSquare[KingIndex(mover)];
    ShowGameText((mover == White ? "White king at " : "Black king at ") + SquareName(king) +
                     " is checked!",
                 24, 30, LightYellow, vcl::clBlack, 0, nullptr);
    AnimateMoveBack(n, false);
    UnmakeMove(n);
    MoveIndex = savedIndex;
    return false;
  }
  if (testOnly) {
    UnmakeMove(n);
    // A test leaves no trace: the last played move stays the one the move list was given.
    MoveIndex = savedIndex;
  }
  return true;
}

bool TryMove(int32_t from, int32_t to, bool testOnly, int16_t promotion) {
  // While the computer thinks its search owns the position.
  if (IsThinking()) return false;
  LastMove = {int16_t(from), int16_t(to), 0};

  int32_t promo = 0;
  bool asked = false;
  const int32_t piece = OnBoard(from) ? Board[from] : 0;
  if ((piece == Pawn && to >= 91) || (piece == -Pawn && to < 31)) {
    asked = !testOnly && promotion == -1;
    promo = testOnly ? (piece > 0 ? Queen : -Queen) : asked ? WandleUm(piece > 0) : promotion;
  }
  LastMove.Promotion = int16_t(promo);
  // The dialog gave no piece because the program is ending (a close signal cancels every open
  // window): that is no answer, and the move is not made, so nothing is played, listed, sent or
  // saved.
  if (asked && promo == 0 && IsQuitting()) return false;

  std::string text = SquareName(from) + SquareName(to);
  const char letter = PromotionLetter(promo);
  if (letter == '?')
    ShowMessageBox("Wrong promotion piece", TMessageKind::Error);
  else if (letter != '\0')
    text += letter;

  if (!MakeMoveFromText(text, testOnly)) return false;
  if (testOnly) return true;

  // Castling: the scene moves the rook; the king follows with the caller's animation.
  struct RookMove { int32_t kingFrom, kingTo, rookFrom, rookTo; };
  static constexpr RookMove rookMoves[] = {
      {25, 27, 28, 26}, {25, 23, 21, 24}, {95, 97, 98, 96}, {95, 93, 91, 94}};
  for (const RookMove& r : rookMoves) {
    const int32_t king = r.kingFrom == 25 ? King : -King;
    if (from == r.kingFrom && to == r.kingTo && Board[to] == king) {
      const uint8_t style = LiftCastlingMoves(king > 0 ? White : Black) ? 3 : 0;
      AnimateMove(TAnimMove{int16_t(r.rookFrom), int16_t(r.rookTo), 0, style}, false, true);
      break;
    }
  }

  AddMoveToNotation();
  return true;
}

void AddMoveToNotation() {
  NoteGameChanged();
  const TMoveStackEntry& e = MoveStack[MoveIndex];

  TZug zug;
  TZug current;
  if (Notation && Notation->GetCurrentMove(current))
    zug.CastlingRights = current.CastlingRights;
  else if (Notation)
    zug.CastlingRights = Notation->Partie.Zug.CastlingRights;
  else
    zug.CastlingRights = InitialZug().CastlingRights;

  uint8_t& rights = zug.CastlingRights;
  const int32_t moved = Board[e.To];
  if (moved == -King) rights &= uint8_t(~(BlackKingSide | BlackQueenSide));
  if (moved == King) rights &= uint8_t(~(WhiteKingSide | WhiteQueenSide));
  if (moved == -Rook && e.From == 98) rights &= uint8_t(~BlackKingSide);
  if (moved == -Rook && e.From == 91) rights &= uint8_t(~BlackQueenSide);
  if (moved == Rook && e.From == 28) rights &= uint8_t(~WhiteKingSide);
  if (moved == Rook && e.From == 21) rights &= uint8_t(~WhiteQueenSide);
  // A move onto a rook's start square (taking the rook there) ends that right.
  if (e.To == 21) rights &= uint8_t(~WhiteQueenSide);
  if (e.To == 28) rights &= uint8_t(~WhiteKingSide);
  if (e.To == 91) rights &= uint8_t(~BlackQueenSide);
  if (e.To == 98) rights &= uint8_t(~BlackKingSide);

  zug.EnPassant = e.Captured == 0 ? uint8_t(e.EnPassant) : 0;
  zug.SideToMove = int8_t(EngineSide);
  zug.From = uint8_t(e.From);
  zug.To = uint8_t(e.To);
  zug.EnPassantTaken = e.Captured != 0 && e.EnPassant != 0 ? uint8_t(e.EnPassant) : 0;
  zug.CastlingKind = e.Castling;
  zug.Promotion = int8_t(-(e.Promotion * EngineSide));
  zug.Captured = int8_t(e.Captured);
  zug.NotationFlags = IsInCheck(int8_t(EngineSide)) ? FlagCheck : 0;
  zug.Annotation = 0;

  if (Notation) Notation->AddMove(zug);
}

void GetPieceTargets(int32_t piece, int32_t square) {
  PieceTargets.clear();
  // The search changes the position under way: no marks while the computer thinks.
  if (square < 21 || square > 98 || IsThinking()) return;
  auto add = [](int32_t sq) { PieceTargets.push_back(SquareToCell(sq)); };
  auto isBlack = [](int32_t sq) { return Board[sq] < 0; };
  auto isWhite = [](int32_t sq) { return Board[sq] > 0 && Board[sq] != Border; };

  if (piece == Pawn) {
    if (Board[square + 10] == 0) {
      add(square + 10);
      if (square <= 38 && Board[square + 20] == 0) add(square + 20);
    }
    if (isBlack(square + 11)) add(square + 11);
    if (isBlack(square + 9)) add(square + 9);
  } else if (piece == -Pawn) {
    if (Board[square - 10] == 0) {
      add(square - 10);
      if (square >= 81 && Board[square - 20] == 0) add(square - 20);
    }
    if (isWhite(square - 11)) add(square - 11);
    if (isWhite(square - 9)) add(square - 9);
  } else {
    const int32_t kind = piece < 0 ? -piece : piece;
    if (kind < Rook || kind > King) return;
    const TPieceMove& pm = PieceMoves[kind];
    for (int32_t d = pm.First; d <= pm.Last; ++d) {
      int32_t sq = square;
      for (;;) {
        sq += Directions[d];
        const int32_t target = Board[sq];
        if (target == Border) break;
        if (target == 0) {
          add(sq);
          if (!pm.Slides) break;
          continue;
        }
        if ((target > 0) != (piece > 0)) add(sq);
        break;
      }
    }
  }

  const int32_t ep = PlyEnPassant[Ply];
  if (ep != 0 && piece == EngineSide * Pawn) {
    if (piece == Pawn && (square == ep - 9 || square == ep - 11)) add(ep);
    if (piece == -Pawn && (square == ep + 9 || square == ep + 11)) add(ep);
  }

  // Castling: king and rook unmoved, the squares between empty, the king's path not attacked.
  auto castle = [&](int32_t side, int32_t rookSq, int32_t target,
                    std::initializer_list<int32_t> empty, std::initializer_list<int32_t> safe) {
    if (Board[rookSq] != side * Rook || SquareMoves[rookSq] != 0) return;
    for (int32_t sq : empty)
      if (Board[sq] != 0) return;
    for (int32_t sq : safe)
      if (IsSquareAttacked(sq, -side)) return;
    add(target);
  };
  if (piece == King && square == 25 && KingSquare[0] == 25 && SquareMoves[25] == 0) {
    castle(White, 28, 27, {26, 27}, {25, 26, 27});
    castle(White, 21, 23, {24, 23, 22}, {25, 24, 23});
  }
  if (piece == -King && square == 95 && KingSquare[1] == 95 && SquareMoves[95] == 0) {
    castle(Black, 98, 97, {96, 97}, {95, 96, 97});
    castle(Black, 91, 93, {94, 93, 92}, {95, 94, 93});
  }
}

}  // namespace korvane::chess
