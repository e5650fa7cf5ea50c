// TNotation: the game record, its move tree, navigation and the repetition watch.
#include "chess/notation.h"

#include <cstdlib>

#include "platform/vcl/dialogs.h"

namespace korvane::chess {

namespace {

// Mailbox offsets of the piece finders, in the order in which they are tried.
constexpr int32_t BishopDirs[] = {-9, -11, 9, 11};
constexpr int32_t RookDirs[] = {-1, 10, 1, -10};
// A step of 10 is one rank and a step of 1 is one file, so 19 is two ranks up and one file left,
// and 12 is one rank up and two files right.
constexpr int32_t KnightDirs[] = {19, 21, 12, -8, -19, -21, -12, 8};
constexpr int32_t QueenDirs[] = {-9, -11, 9, 11, -1, 10, 1, -10};

// A square number is 10 * (rank + 1) + file, with the files counted from 1: d1 is 20 + 4 = 24 and
// h8 is 90 + 8 = 98. Neither 0 nor any border number can be a real square.
constexpr int32_t A1 = 21, D1 = 24, F1 = 26, H1 = 28, A8 = 91, D8 = 94, F8 = 96, H8 = 98;

// A null move ("--" in PGN) is recorded as a move without squares: only the side to move
// changes, and it ends the repetition and fifty-move count like an irreversible move.
bool IsNullMove(const TZug& z) { return z.From == 0 && z.To == 0; }

}  // namespace

// A TZug holds the state after its move, so SideToMove names the side that answers it. This one
// belongs to no move and carries the state of the normal start position. It serves as Partie.Zug,
// to which CurZug returns whenever CurNode is null.
TZug InitialZug() {
  TZug z;
  z.CastlingRights = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
  z.SideToMove = White;
  return z;
}

TNotation::TNotation(vcl::TComponent* AOwner) : vcl::TCustomPanel(AOwner) {
  SetCaption("");
  SetBevelOuter(vcl::bvLowered);
  SetBevelWidth(1);
  // The header only borrows the panel's tag list; the destructor takes the pointer out again.
  Partie.Header.OtherTags = &OtherTags;
  BoldFont.Assign(Font0Var);
  BoldFont.SetStyle(BoldFont.Style() << vcl::fsBold);
  CreateDisplay();
  ClearGame();
  Relayout();
}

TNotation::~TNotation() {
  // The paint box and scroll bar call back into the panel: they go while it still exists.
  destroying_ = true;
  DestroyComponents();
  PaintBox = nullptr;
  ScrollBar = nullptr;
  DeleteLine(Root);
  Partie.Header.OtherTags = nullptr;
}

// ---- Properties -----------------------------------------------------------------------

void TNotation::SetEnglish(bool Value) {
  if (english_ == Value) return;
  english_ = Value;
  RebuildText();
}

void TNotation::SetUeberschrift(bool Value) {
  ueberschrift_ = Value;
  RebuildText();
}

void TNotation::SetAutoBold(bool Value) {
  autoBold_ = Value;
  RebuildText();
}

// ---- Record -----------------------------------------------------------------------------

void TNotation::SetGameChanged(bool Value) {
  GameChanged = Value;
  if (Value && OnGameChanged) OnGameChanged(this);
}

// Of the callers here, only the single step forward in MoveForward passes NextMove as true;
// take-backs and jumps pass false.
void TNotation::FireMoveChange(const TZug& Zug, const TSchachbrett& Stellung, bool NextMove) {
  if (OnMoveChange) OnMoveChange(this, Zug, Stellung, NextMove);
}

// Resets the header, start position and current position but leaves the move tree alone. NewGame
// adds ClearMoves for that.
void TNotation::ClearGame() {
  SetGameChanged(false);
  CurPos = InitialBoard;
  Partie.Stellung = InitialBoard;
  ClearEventData(Partie.Header);
  Partie.Comment.clear();
  Partie.MoveNumber = 1;
  Partie.Zug = InitialZug();
  CurZug = Partie.Zug;  // CurPos and CurZug always describe the same position
  FireMoveChange(Partie.Zug, Partie.Stellung, false);
}

void TNotation::ClearMoves() {
  // CurNode and CurLine may point into the tree freed here, so both are nulled before RebuildText
  // runs.
  DeleteLine(Root);
  CurNode = nullptr;
  CurLine = nullptr;
  RebuildText();
}

void TNotation::NewGame() {
  ClearGame();
  ClearMoves();
}

void TNotation::SetStartPosition(const TSchachbrett& Stellung, const TZug& Zug,
                                 int32_t MoveNumber) {
  SetGameChanged(true);
  // -1 keeps the move number the game already has.
  if (MoveNumber != -1) Partie.MoveNumber = static_cast<uint16_t>(MoveNumber);
  Partie.Stellung = Stellung;
  CurPos = Stellung;
  Partie.Zug = Zug;
  // A game from a new start position has not been decided yet, whatever ended before.
  Partie.Header.Result = std::string(1, '*');
  ClearMoves();
}

void TNotation::SetResult(const std::string& Result, bool Mate) {
  Partie.Header.Result = Result;
  if (Mate && CurNode) {
    uint8_t& flags = CurNode->Zug.NotationFlags;
    // Mate replaces the check flag that AddMove has set, so that a move never carries both from
    // here. The flag goes to the move at CurNode, which need not be the last one of the game.
    flags = static_cast<uint8_t>((flags & ~FlagCheck) | FlagMate);
  }
  RebuildText();
  SetGameChanged(true);
}

// Puts back the node, position and state saved in kept_, and does nothing while keeping_ is 0.
// CurPos and CurZug are written after RebuildText, so the saved values are the ones that remain.
void TNotation::RefuseMoveChange() {
  if (keeping_ == 0) return;
  const TShownMove shown = kept_;
  CurNode = shown.Node;
  RebuildText();
  CurPos = shown.Pos;
  CurZug = shown.Zug;
}

// Follows only Next from the first move, so the end of a variation gives false. An empty game
// gives true, because last and CurNode are both null.
bool TNotation::AtMainLineEnd() const {
  const TBaum* last = Root ? Root->First : nullptr;
  while (last && last->Next) last = last->Next;
  return CurNode == last;
}

bool TNotation::AtLineEnd() const {
  if (!CurNode) return !Root || !Root->First;
  return CurNode->Next == nullptr;
}

// At the start position there is no move: the result is false and Zug keeps its old content.
bool TNotation::GetCurrentMove(TZug& Zug) const {
  if (!CurNode) return false;
  Zug = CurNode->Zug;
  return true;
}

TBaum* TNotation::NewNode(const TZug& Zug) {
  TBaum* node = new TBaum;
  node->Zug = Zug;
  return node;
}

// Appends an empty alternative and makes it CurLine. Without a CurLine it becomes the head of
// CurNode's list, replacing the pointer there, so CurNode must be set and have no alternatives
// yet.
void TNotation::AddVariationLine() {
  TVariante* line = new TVariante;
  if (!CurLine) {
    CurNode->Variations = line;
  } else {
    TVariante* last = CurLine;
    while (last->Next) last = last->Next;
    last->Next = line;
    line->Prev = last;
  }
  CurLine = line;
}

// ---- Making and undoing moves on CurPos -------------------------------------------------

void TNotation::MakeZug() {
  const TZug& z = CurZug;
  if (IsNullMove(z) || !IsMailboxSquare(z.From) || !IsMailboxSquare(z.To)) return;
  // SideToMove is already the side after the move: Black to move means White has just moved.
  const bool whiteMoved = z.SideToMove == Black;
  CurPos[z.To] = CurPos[z.From];
  CurPos[z.From] = 0;
  if (IsMailboxSquare(z.EnPassantTaken)) CurPos[z.EnPassantTaken] = 0;
  switch (z.CastlingKind) {
    case 1:
      // The king has already gone from From to To like any other piece; only the rook is left to
      // move.
      if (whiteMoved) { CurPos[H1] = 0; CurPos[F1] = Rook; }
      else { CurPos[H8] = 0; CurPos[F8] = -Rook; }
      break;
    case 2:
      if (whiteMoved) { CurPos[A1] = 0; CurPos[D1] = Rook; }
      else { CurPos[A8] = 0; CurPos[D8] = -Rook; }
      break;
    case 3:
    case 4: {
      // Fischer-random castling needs the rook squares of the start position.
      if (!FischerInfo) return;
      const int32_t side = whiteMoved ? White : Black;
      const uint8_t rookSquare =
          z.CastlingKind == 3 ? (whiteMoved ? FischerInfo->WhiteRook2 : FischerInfo->BlackRook2)
                              : (whiteMoved ? FischerInfo->WhiteRook1 : FischerInfo->BlackRook1);
      if (IsMailboxSquare(rookSquare)) CurPos[rookSquare] = 0;
      CurPos[z.CastlingKind == 3 ? z.To - 1 : z.To + 1] = Rook * side;
      // The king is written again because its target may be the rook's start square, which was
      // just cleared. With the king on f1 (26) and the rook on g1 (27), To is 27: the rook's
      // square 27 is emptied, the rook goes to 26 and the king returns to 27.
      CurPos[z.To] = King * side;
      break;
    }
    default:
      break;
  }
  // Promotion already has its colour in the sign, so it is stored as it is over the pawn.
  if (z.Promotion != 0) CurPos[z.To] = z.Promotion;
}

// Reverses MakeZug; CurPos must be the position right after Zug. CurZug is left to the caller.
void TNotation::TakeBackZug(const TZug& Zug) {
  const TZug& z = Zug;
  if (IsNullMove(z) || !IsMailboxSquare(z.From) || !IsMailboxSquare(z.To)) return;
  const int32_t after = z.SideToMove;  // the side to move after the move
  const bool whiteMoved = after == Black;
  // A promoted piece turns back into a pawn of the mover, whose sign is the opposite of the side
  // now to move.
  CurPos[z.From] = z.Promotion != 0 ? Pawn * -after : CurPos[z.To];
  if (IsMailboxSquare(z.EnPassantTaken)) {
    CurPos[z.To] = 0;
    CurPos[z.EnPassantTaken] = Pawn * after;
  } else {
    // The captured piece belonged to the side now to move, so its sign comes from there and only
    // its kind from Captured. With no capture this writes 0 and empties the square.
    CurPos[z.To] = std::abs(static_cast<int32_t>(z.Captured)) * after;
  }
  switch (z.CastlingKind) {
    case 1:
      if (whiteMoved) { CurPos[F1] = 0; CurPos[H1] = Rook; }
      else { CurPos[F8] = 0; CurPos[H8] = -Rook; }
      break;
    case 2:
      if (whiteMoved) { CurPos[D1] = 0; CurPos[A1] = Rook; }
      else { CurPos[D8] = 0; CurPos[A8] = -Rook; }
      break;
    case 3:
    case 4: {
      if (!FischerInfo) break;
      const int32_t side = -after;
      const uint8_t rookSquare =
          z.CastlingKind == 3 ? (whiteMoved ? FischerInfo->WhiteRook2 : FischerInfo->BlackRook2)
                              : (whiteMoved ? FischerInfo->WhiteRook1 : FischerInfo->BlackRook1);
      CurPos[z.CastlingKind == 3 ? z.To - 1 : z.To + 1] = 0;
      if (IsMailboxSquare(rookSquare)) CurPos[rookSquare] = Rook * side;
      // The king comes last because the rook's target may be the king's start square: with the
      // king from f1 (26) to g1 (27), clearing To - 1 has just emptied 26.
      CurPos[z.From] = King * side;
      break;
    }
    default:
      break;
  }
}

// ---- Piece finders ----------------------------------------------------------------------

bool TNotation::FindPieces(int32_t Piece, int32_t Square, bool Opponent) {
  if (!IsMailboxSquare(Square)) return false;
  const int32_t side = Opponent ? -CurZug.SideToMove : CurZug.SideToMove;
  const int32_t wanted = Piece * side;
  const int32_t* dirs = nullptr;
  int count = 0;
  bool slides = false;
  switch (Piece) {
    case Queen: dirs = QueenDirs; count = 8; slides = true; break;
    case Rook: dirs = RookDirs; count = 4; slides = true; break;
    case Bishop: dirs = BishopDirs; count = 4; slides = true; break;
    case Knight: dirs = KnightDirs; count = 8; break;
    case King: dirs = QueenDirs; count = 8; break;
    default: return false;
  }
  bool hit = false;
  for (int d = 0; d < count; ++d) {
    int32_t s = Square + dirs[d];
    // The border rows absorb every step: a knight's 21 from a corner still lands in 0..119.
    while (s >= 0 && s < 120 && CurPos[s] == 0 && slides) s += dirs[d];
    if (s < 0 || s >= 120 || CurPos[s] != wanted) continue;
    hit = true;
    // The list counts from 1 and stops at 10 entries; further hits still count for the result.
    if (!Opponent && CandidateCount < 10) Candidates[++CandidateCount] = s;
  }
  return hit;
}

bool TNotation::FindQueens(int32_t Square, bool Opponent) { return FindPieces(Queen, Square, Opponent); }
bool TNotation::FindRooks(int32_t Square, bool Opponent) { return FindPieces(Rook, Square, Opponent); }
bool TNotation::FindBishops(int32_t Square, bool Opponent) { return FindPieces(Bishop, Square, Opponent); }
bool TNotation::FindKnights(int32_t Square, bool Opponent) { return FindPieces(Knight, Square, Opponent); }
bool TNotation::FindKings(int32_t Square, bool Opponent) { return FindPieces(King, Square, Opponent); }

bool TNotation::FindPawnAttack(int32_t Square, bool Opponent) {
  if (!IsMailboxSquare(Square)) return false;
  const int32_t side = Opponent ? -CurZug.SideToMove : CurZug.SideToMove;
  // The pawn stands one rank behind the square as seen from its own side. For White and d5 (64)
  // that is e4 (55) or c4 (53); for Black the signs turn round. From a board square both indexes
  // stay within 10 to 109.
  return CurPos[Square - 9 * side] == Pawn * side || CurPos[Square - 11 * side] == Pawn * side;
}

// ---- Adding a move ----------------------------------------------------------------------

bool TNotation::AddMove(const TZug& Zug) {
  // A list that goes on is undecided, whatever result it carried: one declared here before a
  // take-back, or one read with a game that is now played on (at its end or from a move shown).
  // (Assigned as a string: a literal here trips a false -Wrestrict of gcc 12.)
  if (Partie.Header.Result != "*") Partie.Header.Result = std::string(1, '*');
  if (!Root) Root = new TVariante;
  TBaum* continuation = CurNode ? CurNode->Next : Root->First;
  if (continuation) {
    // Playing after a step back replaces the rest of the line.
    FreeMoves(continuation);
    if (CurNode) CurNode->Next = nullptr;
    else Root->First = nullptr;
  }
  TBaum* node = NewNode(Zug);
  if (!CurNode) {
    Root->First = node;
  } else {
    CurNode->Next = node;
    node->Prev = CurNode;
  }
  CurNode = node;

  CurZug = Zug;
  // The flags found below go into the node's own move; CurZug is only the working copy for the
  // board.
  CurZug.NotationFlags = 0;
  CurZug.Annotation = 0;
  CandidateCount = 0;

  // Disambiguation: the mover's pieces of the same kind that reach the to-square.
  if (!IsNullMove(Zug) && IsMailboxSquare(Zug.From) && IsMailboxSquare(Zug.To)) {
    const int32_t kind = std::abs(CurPos[Zug.From]);
    if (kind == Rook || kind == Bishop || kind == Knight || kind == Queen) {
      // Zug.SideToMove is the opponent, while FindPieces with Opponent false looks for the side in
      // CurZug. The sign is turned for this call and restored right after it.
      CurZug.SideToMove = static_cast<int8_t>(-Zug.SideToMove);
      FindPieces(kind, Zug.To, false);
      CurZug.SideToMove = Zug.SideToMove;
    } else {
      // Kings and pawns get no disambiguation flags; a count of 1 skips the block below.
      CandidateCount = 1;
    }
    if (CandidateCount > 1) {
      for (int i = 1; i <= CandidateCount; ++i) {
        const int32_t c = Candidates[i];
        if (c == Zug.From) continue;
        // A rival on the same rank calls for the file, one on the same file for the rank. Rooks on
        // a1 (21) and a5 (61) that both reach a3 share c % 10 = 1, so only the rank flag is set.
        if (c / 10 == Zug.From / 10) node->Zug.NotationFlags |= FlagFromFile;
        if (c % 10 == Zug.From % 10) node->Zug.NotationFlags |= FlagFromRank;
      }
      // Rivals that share neither rank nor file, such as knights on b1 (22) and f3 (46) going to
      // d2, are told apart by the file.
      if (!(node->Zug.NotationFlags & FlagFromRank)) node->Zug.NotationFlags |= FlagFromFile;
    }
  }

  // The search for rivals needed the board before the move; the check test needs it after the
  // move.
  MakeZug();

  // Check: any of the mover's pieces attacks the king of the side now to move.
  const int32_t side = CurZug.SideToMove;
  for (int32_t sq = 0; sq < 64; ++sq) {
    const int32_t m = SquareToMailbox(static_cast<uint8_t>(sq));
    if (CurPos[m] != King * side) continue;
    // Opponent is true here, which means the side that has just moved, and it leaves Candidates
    // untouched.
    if (FindQueens(m, true) || FindRooks(m, true) || FindBishops(m, true) ||
        FindKnights(m, true) || FindPawnAttack(m, true))
      node->Zug.NotationFlags |= FlagCheck;
    break;
  }

  RebuildText();
  SetGameChanged(true);
  CheckRepetition(node);
  return true;
}

void TNotation::CheckRepetition(TBaum* Node) {
  int32_t repetitions = 0, plies = 0;
  // The limits stop the walk as soon as an answer is certain: a third occurrence, or 100 plies,
  // which are 50 moves of each side.
  WalkRepetitions(Node, 3, 100, repetitions, plies);
  if (repetitions >= 3 && On3Repetition) On3Repetition(this);
  if (plies >= 100 && On50MovesRule) On50MovesRule(this);
}

void TNotation::CountRepetitions(int32_t MaxRepetitions, int32_t MaxPlies,
                                 int32_t& Repetitions, int32_t& Plies) const {
  // The position shown counts as its own first occurrence, also when no move has been made.
  Repetitions = 1;
  Plies = 0;
  if (CurNode) WalkRepetitions(CurNode, MaxRepetitions, MaxPlies, Repetitions, Plies);
}

// CurPos is the position after Node. The walk takes the moves back on a copy for as long as
// they are reversible (then a piece only goes back to its square).
void TNotation::WalkRepetitions(const TBaum* Node, int32_t MaxRepetitions, int32_t MaxPlies,
                                int32_t& Repetitions, int32_t& Plies) const {
  TSchachbrett w = CurPos;
  int32_t repetitions = 1;
  int32_t plies = 0;
  bool irreversible = false;
  const TZug& now = Node->Zug;
  // Equal pieces are not enough for a repetition: castling rights, en-passant state and side to
  // move must agree too.
  auto sameState = [&](const TZug& z) {
    return z.CastlingRights == now.CastlingRights && z.EnPassant == now.EnPassant &&
           z.SideToMove == now.SideToMove;
  };
  auto samePosition = [&](const TSchachbrett& b) {
    for (int32_t sq = 0; sq < 64; ++sq) {
      const int32_t m = SquareToMailbox(static_cast<uint8_t>(sq));
      if (b[m] != CurPos[m]) return false;
    }
    return true;
  };
  const bool quickValid = IsMailboxSquare(now.To);

  const TBaum* n = Node;
  while (n && plies < MaxPlies && repetitions < MaxRepetitions) {
    const TZug& z = n->Zug;
    if (IsNullMove(z) || !IsMailboxSquare(z.From) || !IsMailboxSquare(z.To) || z.CastlingKind != 0 ||
        z.EnPassant != 0 || z.Captured != 0 || std::abs(w[z.To]) == Pawn || z.Promotion != 0) {
      irreversible = true;
      break;
    }
    // Node itself is already counted by the initial 1. Comparing the single square now.To first
    // rejects most positions without the scan of all 64.
    if (n != Node && (!quickValid || w[now.To] == CurPos[now.To]) && samePosition(w) &&
        sameState(z))
      ++repetitions;
    w[z.From] = w[z.To];
    w[z.To] = 0;
    // The first move of a variation links back to the move it replaces, not to its parent.
    if (n->Prev && n->Prev->Zug.SideToMove == z.SideToMove) n = n->Prev->Prev;
    else n = n->Prev;
    ++plies;
  }
  // The start position has no node, so it is compared separately once the walk has passed the
  // first move. After Nf3 Nf6 Ng1 Ng8 from the initial position this gives 2 repetitions and 4
  // plies.
  if (!n && !irreversible && repetitions < MaxRepetitions && samePosition(Partie.Stellung) &&
      sameState(Partie.Zug))
    ++repetitions;
  Repetitions = repetitions;
  Plies = plies;
}

// ---- Navigation -------------------------------------------------------------------------

void TNotation::MoveBack() {
  const KeepShownMove keep(*this);
  if (!CurNode) return;
  TBaum* m = CurNode;
  CurNode = m->Prev;
  // The first move of a variation has the move it replaces as Prev, and that move's Next is not m.
  // One more step back reaches the move both have in common.
  if (CurNode && CurNode->Next != m) CurNode = CurNode->Prev;  // m opened a variation
  TakeBackZug(m->Zug);
  CurZug = CurNode ? CurNode->Zug : Partie.Zug;
  ScrollToCurrent();
  FireMoveChange(CurZug, CurPos, false);
}

void TNotation::MoveForward() {
  const KeepShownMove keep(*this);
  if (!Root || !Root->First) return;
  TBaum* next = CurNode ? CurNode->Next : Root->First;
  if (!next) {
    // End of a line: continue with the move whose number follows in the text.
    const int32_t len = static_cast<int32_t>(GameText.size());
    // CurNode is not null here: at the start position next would be Root->First, which was tested
    // above.
    int32_t p = CurNode->TextPos + CurNode->TextLen + 1;
    // A comment after the move is skipped whole, since a full stop inside it would be taken for a
    // move number.
    if (p <= len && GameText[p - 1] == '{') {
      while (p <= len && GameText[p - 1] != '}') ++p;
    }
    while (p < len && GameText[p - 1] != '.') ++p;
    if (p < len && GameText[p - 1] == '.' && SelectAtTextPos(p)) {
      vcl::MessageBeep(0);  // the default beep
      ScrollToCurrent();    // the move may stand below the window
      FireMoveChange(CurZug, CurPos, false);
    }
    return;
  }
  TBaum* chosen = next;
  if (next->Variations) {
    // The value set beforehand is negative, so a chooser that closes without an answer changes
    // nothing. 0 is the move of the line itself and 2 its second alternative; a number past the
    // end gives the last one.
    ChooserResult = -2;
    ShowChooser(CurNode == nullptr);
    if (ChooserResult < 0) return;
    if (ChooserResult > 0) {
      TVariante* line = next->Variations;
      for (int32_t i = 1; i < ChooserResult && line->Next; ++i) line = line->Next;
      if (line->First) chosen = line->First;
    }
  }
  CurNode = chosen;
  CurZug = chosen->Zug;
  MakeZug();
  ScrollToCurrent();
  FireMoveChange(CurZug, CurPos, true);
}

// Goes to the position before the nearest earlier move that has alternatives, or to the start if
// there is none. From inside a variation the walk passes through the replaced move and so leaves
// the variation.
void TNotation::PrevBranch() {
  const KeepShownMove keep(*this);
  if (!CurNode) return;
  if (CurNode->Prev) CurNode = CurNode->Prev;
  while (CurNode->Prev && !CurNode->Variations) CurNode = CurNode->Prev;
  // Only CurNode is moved here; the CurPos and CurZug reported below are those that stand after
  // RebuildText.
  CurNode = CurNode->Prev;
  RebuildText();
  FireMoveChange(CurZug, CurPos, false);
}

// Stops one move before the next move with alternatives, or at the end of the line. It first
// advances one move, so repeated calls get past a branch already reached.
void TNotation::NextBranch() {
  const KeepShownMove keep(*this);
  if (!Root || !Root->First) return;
  TBaum* candidate = CurNode ? CurNode->Next : Root->First;
  if (!candidate) return;
  CurNode = candidate;
  while (CurNode->Next && !CurNode->Next->Variations) CurNode = CurNode->Next;
  RebuildText();
  FireMoveChange(CurZug, CurPos, false);
}

void TNotation::GoToStart() {
  const KeepShownMove keep(*this);
  if (!Root || !Root->First || !CurNode) return;
  CurNode = nullptr;
  RebuildText();
  FireMoveChange(CurZug, CurPos, false);
}

void TNotation::GoToEnd() {
  const KeepShownMove keep(*this);
  if (!Root || !Root->First) return;
  TBaum* last = Root->First;
  while (last->Next) last = last->Next;
  CurNode = last;
  RebuildText();
  FireMoveChange(CurZug, CurPos, false);
}

// ---- Text positions ---------------------------------------------------------------------

namespace {
// The full stop is not a separator, so a number and the move glued to it, as in 3.e4, form one
// word.
bool IsSeparator(char c) {
  switch (c) {
    case '\n': case '\r': case ' ': case '(': case ')': case ';': case '[': case ']':
    case '{': case '}':
      return true;
    default:
      return false;
  }
}
}  // namespace

int32_t TNotation::FindOpening(char Bracket, int32_t Position) const {
  // Position is 1-based and holds the closing bracket; returns the position of its opener,
  // or 0 when there is none.
  const char open = Bracket == ')' ? '(' : Bracket == ']' ? '[' : '{';
  // Counts nested pairs: in "(a (b) c)" from position 9 the depth runs 1, 2, 1, 0 and the result
  // is 1.
  int32_t depth = 0;
  for (int32_t p = Position; p >= 1; --p) {
    const char c = GameText[p - 1];
    if (Bracket != '}' && c == '}' && p != Position) {
      // Comments inside variations may hold brackets of their own.
      while (p > 1 && GameText[p - 1] != '{') --p;
      continue;
    }
    if (c == Bracket) ++depth;
    else if (c == open && --depth == 0) return p;
  }
  return 0;
}

// Turns a text position into a move. It finds the end of the word there, then reads back to the
// heading, collecting the nearest move number and the brackets on the way, and lets GoToPath
// replay the game. Each false comes before GoToPath, so the current move stays.
bool TNotation::SelectAtTextPos(int32_t Position) {
  const int32_t len = static_cast<int32_t>(GameText.size());
  auto at = [&](int32_t p) { return GameText[p - 1]; };
  if (len == 0 || Position <= HeadingLength || Position < 1 || Position >= len) return false;
  if (at(Position) == '{' || at(Position) == '}') return false;
  // Going back, an opening brace met before a closing one means that the position lies in a
  // comment.
  for (int32_t p = Position; p >= 1; --p) {
    if (at(p) == '}') break;
    if (at(p) == '{') return false;  // inside a comment
  }
  int32_t p = Position;
  while (p <= len && IsSeparator(at(p))) ++p;
  if (p > 1 && p <= len + 1 && at(p - 1) == '{') return false;
  while (p <= len && !IsSeparator(at(p))) ++p;
  if (p > len || at(p) == '}') return false;

  std::string path;
  int32_t plies = -1;
  bool glued = true;
  for (int32_t q = p - 1; q > HeadingLength; --q) {
    const char c = at(q);
    if (c == '(' || c == '[') {
      // The text is read backwards, so each digit goes to the front and the path ends up in
      // reading order: 1 enters a variation, 0 passes a closed one. Comments leave no digit.
      path.insert(path.begin(), '1');
    } else if (c == ')' || c == ']' || c == '}') {
      const int32_t open = FindOpening(c, q);
      if (open == 0) return false;
      if (c != '}') path.insert(path.begin(), '0');
      q = open;
    } else if ((c == ' ' || c == '\r') && plies < 0) {
      glued = false;
    } else if (c == '.' && plies < 0) {
      int32_t r = q;
      while (r > HeadingLength + 1 && at(r - 1) == '.') --r;
      const bool threeDots = q - r + 1 >= 3;
      int32_t d = r - 1;
      while (d > HeadingLength && at(d) >= '0' && at(d) <= '9') --d;
      if (d == r - 1) return false;
      const int32_t number = std::atoi(GameText.substr(d, r - 1 - d).c_str());
      // Counts plies from the start position. With the game starting at move 1, "3.e4 e5" gives 6
      // for e5; e4 is glued to its number and gives 5. "3...e5" stays at 6 because of the three
      // dots. If Black moves first, everything is one ply less.
      plies = 2 * (number - (Partie.MoveNumber - 1));
      if (!threeDots && glued) --plies;
      if (Partie.Zug.SideToMove == Black) --plies;
      // Continues before the digits. The loop still runs on to the heading, because brackets
      // further up belong to the path.
      q = d + 1;
    }
  }
  if (plies < 0) return false;
  GoToPath(path, plies);
  HighlightCurrent();
  return true;
}

// Replays Plies moves from the start position and uses up Path only at moves with alternatives. In
// "1.e4 (1.d4) (1.c4 c5) e5" the move c5 has path "01" and 2 plies: 0 passes d4, 1 enters c4, then
// c5 follows. For e5 the path "00" passes both and stays with e4.
void TNotation::GoToPath(const std::string& Path, int32_t Plies) {
  CurPos = Partie.Stellung;
  size_t next = 0;
  TBaum* node = Root ? Root->First : nullptr;
  TBaum* last = nullptr;
  int32_t made = 0;
  bool stop = false;
  while (node && made < Plies && !stop) {
    while (node->Variations && next < Path.size()) {
      TVariante* line = node->Variations;
      bool entered = false;
      while (next < Path.size()) {
        const char c = Path[next++];
        if (c == '0') {
          // Past the last alternative every line of this move was skipped: the move itself.
          if (line->Next) line = line->Next;
          else break;
        } else {
          if (!line->First) stop = true;
          else node = line->First;
          entered = true;
          break;
        }
      }
      // After entering a variation the loop looks at its first move too, which may have
      // alternatives of its own.
      if (!entered || stop) break;
    }
    if (stop) break;
    CurZug = node->Zug;
    MakeZug();
    last = node;
    ++made;
    node = node->Next;
  }
  // If no move was made, CurNode becomes null and CurZug the state of the start position.
  CurNode = last;
  CurZug = last ? last->Zug : Partie.Zug;
}

// ---- Freeing ----------------------------------------------------------------------------

void TNotation::FreeMoves(TBaum* First) {
  TBaum* n = First;
  while (n) {
    TBaum* next = n->Next;
    while (n->Variations) DeleteLine(n->Variations);
    delete n;
    n = next;
  }
}

// Empties the line but keeps its entry; DeleteLine unlinks and frees that as well.
void TNotation::FreeLine(TVariante* Line) {
  if (Line) {
    FreeMoves(Line->First);
    Line->First = nullptr;
  }
}

// Line is the caller's own pointer and is changed. Deleting the head of a list moves it to the
// next alternative; deleting any other entry, or the only one, leaves it null.
void TNotation::DeleteLine(TVariante*& Line) {
  if (!Line) return;
  TVariante* entry = Line;
  FreeLine(entry);
  if (entry->Next && entry->Prev) {
    entry->Prev->Next = entry->Next;
    entry->Next->Prev = entry->Prev;
  } else if (entry->Next) {
    entry->Next->Prev = nullptr;
    Line = entry->Next;
  } else if (entry->Prev) {
    entry->Prev->Next = nullptr;
  }
  // The caller's reference never points at the freed entry.
  if (entry->Prev || !entry->Next) Line = nullptr;
  delete entry;
}

}  // namespace korvane::chess
