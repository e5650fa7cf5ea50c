// Board and game state: globals, constant tables, playing styles and the new-game reset.
#include "chess/board.h"

#include <chrono>
#include <cstdlib>
#include <random>

#include "chess/game.h"
#include "chess/hooks.h"

namespace korvane::chess {

namespace {

// Fills all 120 entries with Border, then overwrites the 64 playing squares, which leaves a frame
// that a move running off the board lands on. File 4 of rank index 7 gives 21 + 4 + 70 = 95,
// Black's king square.
constexpr TSchachbrett MakeBoard(bool withPieces) {
  TSchachbrett b{};
  for (auto& v : b) v = Border;
  const int32_t back[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      int32_t v = 0;
      if (withPieces) {
        if (rank == 0) v = back[file];
        else if (rank == 1) v = Pawn;
        else if (rank == 6) v = -Pawn;
        else if (rank == 7) v = -back[file];
      }
      b[21 + file + 10 * rank] = v;
    }
  return b;
}

// The one generator behind all the random functions here. As a local static it is built and seeded
// at the first call, so it does not depend on the order in which globals are initialised.
std::mt19937& Generator() {
  static std::mt19937 gen(static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}

}  // namespace

const TSchachbrett InitialBoard = MakeBoard(true);
const TSchachbrett EmptyBoard = MakeBoard(false);

TSchachbrett Board = InitialBoard;
int16_t EngineSide = 1;
int32_t Ply = 0;
bool InCheck = false;
int32_t Level = 1;
std::array<TMoveStackEntry, MoveStackSize> MoveStack{};
int32_t MoveStackTop = 0;
int32_t MoveIndex = 0;
// 99 entries make h8 (98) the last valid index; the border squares above it must not be used here.
std::array<int32_t, 99> SquareMoves{};
std::array<int32_t, 2> KingSquare{25, 95};
std::array<bool, 3> Castled{};
std::array<int32_t, MaxPly + 1> PlyEnPassant{};
std::array<int32_t, MaxPly + 1> PlyMaterial{};
std::array<int32_t, MaxPly + 1> PlyPieceMaterial{};
std::array<int32_t, MaxPly + 2> PlyMoveStart{};
std::array<int32_t, MaxPly + 1> PlyMobility{};
std::array<int32_t, MaxPly + 1> PlyTarget{};
std::array<std::array<TSquarePair, MaxPly>, MaxPly> PrincipalVariation{};
std::array<std::array<TSquarePair, 2>, MaxPly> KillerMoves{};
int32_t ExtensionLimit = 0;

std::array<TPlayer, 2> Players{};
int16_t PlayerToMove = 0;
int16_t SideToMove = 1;
TLastMove LastMove{};
TDateTime WhiteTime = 0, BlackTime = 0;
TDateTime WhiteClockStart = 0, BlackClockStart = 0;
TDateTime LastTurnChange = 0;
bool TurnDone = false;
bool GameStarted = false;

std::array<TCapturedSlot, 16> CapturedWhite{};
std::array<TCapturedSlot, 16> CapturedBlack{};

std::array<int32_t, 16> Directions{};
std::array<TPieceMove, 7> PieceMoves{};
std::array<int32_t, 7> PieceValue{};
std::array<std::string, 7> PieceLetters{};
std::array<int32_t, 99> CentreTable{};
// The pawn tables end at h7 (88), the highest square a pawn can stand on, so indexing them with a
// square of rank 8 would overrun them.
std::array<int32_t, 89> WhitePawnTable{};
std::array<int32_t, 89> BlackPawnTable{};

std::array<int32_t, 6> PieceValues{100, 500, 350, 325, 900, 0};
uint8_t OpponentStrength = 2;
int32_t LazyMargin = 350;
int32_t FullMaterial = 6400;
int32_t EndgameMaterial = 2600;

// The distribution includes both its bounds, hence n - 1, and it requires a range that is not
// empty, hence the early return. The standard leaves its algorithm open, so one seed may give
// other numbers with another library.
int32_t Random(int32_t n) {
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(0, n - 1)(Generator());
}

double Random() {
  // 32 random bits over 2^32: never 1 (a real distribution may round up to it).
  return double(Generator()()) / 4294967296.0;
}

// InitGameState calls Randomize, so a fixed seed has to be set after it to have an effect on what
// follows.
void SeedRandom(uint32_t seed) { Generator().seed(seed); }

void Randomize() {
  Generator().seed(static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
}

TDateTime Now() {
  using namespace std::chrono;
  const double seconds =
      duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
  return 25569.0 + seconds / 86400.0;  // 1970-01-01 counted from 1899-12-30
}

// Changes PieceValues and the sums derived from them at once, but the PieceValue table follows
// only when InitGameState runs BuildTables. Call it before InitGameState, so that the table and
// FullMaterial agree from the first move.
void SetOpponentStrength(uint8_t strength) {
  auto& v = PieceValues;  // pawn, rook, bishop, knight, queen, king
  if (strength <= 3) OpponentStrength = strength;
  switch (strength) {
    case 0:
      // Drawn anew on each call, so choosing the same strength twice can give different values.
      // Here the rook is worth 300 to 399 and the knight 275 to 324, and the queen follows the
      // rook at 600 to 699.
      v[0] = 75; v[1] = 300 + Random(100); v[2] = 300; v[3] = 275 + Random(50);
      v[4] = v[1] + v[2];
      break;
    case 1:
      v[0] = 75; v[1] = 400 + Random(100); v[2] = 300 + Random(50); v[3] = 300;
      v[4] = v[1] + v[2] + 50;
      break;
    case 2:
      v[0] = 100; v[1] = 500; v[2] = 350; v[3] = 300 + Random(50);
      v[4] = v[1] + v[2] + 50;
      break;
    case 3:
      v[0] = 100; v[1] = 500; v[2] = 350; v[3] = 340;
      v[4] = v[1] + v[2] + 50;
      break;
    default:
      break;
  }
  LazyMargin = v[2];
  // Counts both sides' rooks, bishops, knights and queens without pawns, as RecomputeFromBoard
  // does for PlyPieceMaterial[0]. At strength 3 that is (500 + 350 + 340) * 4 + 900 * 2 = 6560.
  FullMaterial = (v[1] + v[2] + v[3]) * 4 + v[4] * 2;
  EndgameMaterial = v[1] * 4 + v[2] * 2;
}

// Ignores squares outside the array but lets border squares be overwritten. King squares and
// material sums are not updated, so RecomputeFromBoard has to follow once the edits are done.
void SetBoardSquare(int32_t square, int32_t value) {
  if (square >= 0 && square < 120) Board[square] = value;
}

namespace {

void BuildTables() {
  // Steps in mailbox indices: 10 is one rank, 1 is one file. The order matters, because PieceMoves
  // names ranges in this list: 0..3 diagonals, 4..7 straight lines, 8..15 knight jumps. Queen and
  // king share 0..7 and differ only in sliding.
  Directions = {-9, -11, 9, 11, -1, 10, 1, -10, 19, 21, 12, -8, -19, -21, -12, 8};
  PieceMoves = {TPieceMove{0, 0, false}, {-1, -1, false}, {4, 7, true}, {0, 3, true},
                {8, 15, false},          {0, 7, true},    {0, 7, false}};
  PieceValue[0] = 0;
  // PieceValues starts at the pawn while PieceValue is indexed by piece code with 0 for an empty
  // square, hence the shift by one.
  for (int i = 0; i < 6; ++i) PieceValue[i + 1] = PieceValues[i];
  PieceValue[King] = 0;
  PieceLetters = {".", "B", "T", "L", "S", "D", "K"};

  // Rows listed from rank 1 to rank 8, files a..h.
  static const int32_t centre[8][8] = {
      {4, 0, 8, 12, 12, 8, 0, 4},       {4, 8, 12, 16, 16, 12, 8, 4},
      {8, 12, 16, 20, 20, 16, 12, 8},   {12, 16, 20, 24, 24, 20, 16, 12},
      {12, 16, 20, 24, 24, 20, 16, 12}, {8, 12, 16, 20, 20, 16, 12, 8},
      {4, 8, 12, 16, 16, 12, 8, 4},     {4, 0, 8, 12, 12, 8, 0, 4}};
  // Ranks 2..7 from White's side.
  static const int32_t pawn[6][8] = {
      {4, 4, 0, 0, 0, 6, 6, 6},         {6, 6, 8, 8, 8, 4, 6, 6},
      {8, 8, 16, 22, 22, 4, 4, 4},      {10, 10, 20, 26, 26, 10, 10, 10},
      {12, 12, 22, 28, 28, 14, 14, 14}, {18, 18, 28, 32, 32, 20, 20, 20}};
  CentreTable.fill(0);
  WhitePawnTable.fill(0);
  BlackPawnTable.fill(0);
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) CentreTable[21 + file + 10 * rank] = centre[rank][file];
  for (int row = 0; row < 6; ++row)
    for (int file = 0; file < 8; ++file) {
      WhitePawnTable[31 + file + 10 * row] = pawn[row][file];      // ranks 2..7
      // Mirrors the ranks but not the files, so both sides get the same value on the same file.
      // Row 2, file 4 holds 22 and lands on 31 + 4 + 20 = 55 (e4) for White and 81 + 4 - 20 = 65
      // (e5) for Black.
      BlackPawnTable[81 + file - 10 * row] = pawn[row][file];      // ranks 7..2
    }
}

void ResetCapturedSlots(std::array<TCapturedSlot, 16>& slots) {
  static const uint8_t kinds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3, 3, 2, 2, 5, 4};
  for (int i = 0; i < 16; ++i) slots[i] = TCapturedSlot{-1, kinds[i]};
}

}  // namespace

void InitGameState() {
  // 1. User interface.
  SetPickState(0);
  ReleaseSetPosButton();
  ShowSetupPanel(false);
  ShowStopButton(false);
  ResetSceneIndices();
  if (IsNetworkGame()) SetNotationEnabled(false);
  ResetSetupMode();
  // 2.
  Randomize();
  // 3. Position.
  Board = InitialBoard;
  // Has to match the kings in InitialBoard, since RecomputeFromBoard is not called here.
  KingSquare = {25, 95};
  Castled.fill(false);
  SquareMoves.fill(0);
  // 4. Ply 0.
  PlyEnPassant[0] = 0;
  PlyPieceMaterial[0] = FullMaterial;
  PlyMaterial[0] = 0;
  PlyMoveStart[0] = 0;
  Ply = 0;
  EngineSide = 1;
  SideToMove = 1;
  PlayerToMove = 0;
  // 5., 6.
  BuildTables();
  ResetCapturedSlots(CapturedWhite);
  ResetCapturedSlots(CapturedBlack);
  // 7.
  for (int32_t i = 0, n = FigureCount(); i < n; ++i) FigureResetToHome(i);
  // 8. Clocks.
  StartFreshGame();
  PlayerToMove = 0;
  // 9.
  SetPickState(0);
  ResetDragAndWait();
  // 10.
  const TDesignChoice design = CurrentBoardDesign();
  ApplyBoardDesign(design.Design, design.Material, design.WhiteSet, true, design.BlackSet);
  SetShadowsOn(IsShadowButtonDown());
  ApplySoundVolume();
}

void StartFreshGame() {
  GameStarted = false;
  GameEnded = false;
  WhiteTime = 0;
  BlackTime = 0;
  // A clock is stored as the moment it would have read zero, so a start of now means no time used.
  WhiteClockStart = BlackClockStart = Now();
  ShowClock(White, 0);
  ShowClock(Black, 0);
}

// Needs PieceValue filled by BuildTables, or the sums come out as zero, and EngineSide already
// set, because it decides the sign of the balance.
void RecomputeFromBoard() {
  KingSquare = {-1, -1};
  int32_t material = 0, pieces = 0;
  for (int32_t s = 21; s <= 98; ++s) {
    const int32_t p = Board[s];
    // The range 21 to 98 also crosses border squares such as 29 and 30, which are skipped here.
    if (p == 0 || p == Border) continue;
    const int32_t m = p < 0 ? -p : p;
    if (m == King) KingSquare[KingIndex(p)] = s;
    // Keeps a code above King from reading past the seven entries of PieceValue.
    const int32_t v = m <= King ? PieceValue[m] : 0;
    material += p > 0 ? v : -v;
    if (m != Pawn && m <= King) pieces += v;
  }
  // The engine reads the balance from the side to move's view; a position restored with Black
  // to move would otherwise be evaluated with the material reversed.
  PlyMaterial[0] = material * (EngineSide < 0 ? -1 : 1);
  PlyPieceMaterial[0] = pieces;
}

// The values are matched to the members by position, so this list must keep the order of the
// declarations in TEnginePosition. The three sums at the end share a type, and swapping them would
// compile unnoticed.
TEnginePosition TEnginePosition::Take() {
  return {Board, EngineSide, Ply, InCheck, SquareMoves, KingSquare, Castled,
          PlyEnPassant[0], PlyMaterial[0], PlyPieceMaterial[0]};
}

// Of the per-ply arrays only entry 0 comes back; the move stack, SideToMove and PlayerToMove stay
// as they are.
void TEnginePosition::Restore() const {
  Board = board;
  EngineSide = engineSide;
  Ply = ply;
  InCheck = inCheck;
  SquareMoves = squareMoves;
  KingSquare = kingSquare;
  Castled = castled;
  PlyEnPassant[0] = enPassant;
  PlyMaterial[0] = material;
  PlyPieceMaterial[0] = pieceMaterial;
}

void SetPositionFromZug(const TSchachbrett& board, const TZug& state) {
  Board = board;
  Ply = 0;
  // A record whose SideToMove is 0, as in a default TZug, counts as White to move.
  EngineSide = state.SideToMove < 0 ? -1 : 1;
  SideToMove = EngineSide;
  PlayerToMove = EngineSide == 1 ? 0 : 1;
  // Only the castling entries follow the record; the other counters keep the game's history
  // (a loaded game has just read them).
  for (int32_t s : {25, 95, 21, 28, 91, 98}) SquareMoves[s] = 1;
  // The six squares were just marked as moved; each right clears its king and rook again. With
  // rights 2 and 16 set, 25, 28, 95 and 91 become 0, while 21 and 98 stay 1.
  const uint8_t r = state.CastlingRights;
  if (r & WhiteKingSide) SquareMoves[25] = SquareMoves[28] = 0;
  if (r & WhiteQueenSide) SquareMoves[25] = SquareMoves[21] = 0;
  if (r & BlackKingSide) SquareMoves[95] = SquareMoves[98] = 0;
  if (r & BlackQueenSide) SquareMoves[95] = SquareMoves[91] = 0;
  // An en-passant square from outside (a FEN, a set-up) counts only when it is empty, on the
  // right rank, with the opponent's pawn in front of it: otherwise the generator would offer
  // a capture of a pawn that is not there, and taking it back would conjure one up.
  int32_t ep = state.EnPassant;
  if (ep != 0) {
    const bool whiteToMove = EngineSide == White;
    const bool onRank = whiteToMove ? (ep >= 71 && ep <= 78) : (ep >= 41 && ep <= 48);
    const int32_t pawnSquare = whiteToMove ? ep - 10 : ep + 10;
    // The rank test comes first and so also guards the indexing, since a byte can exceed the
    // board's 120 entries. With White to move, 75 (e6) is kept only if it is empty and 65 (e5)
    // holds a black pawn.
    if (!onRank || Board[ep] != 0 || Board[pawnSquare] != -EngineSide * Pawn) ep = 0;
  }
  PlyEnPassant[0] = ep;
  Castled.fill(false);
  PlyMoveStart[0] = 0;
  // Comes last because it reads the new Board and EngineSide.
  RecomputeFromBoard();
}

// WhiteTime and BlackTime must already hold the loaded times. Each start is moved back by the time
// used, so a clock that held ten minutes goes on from ten minutes. GameStarted is left alone,
// unlike in StartFreshGame.
void ReopenGame() {
  // The time the clocks stood still is nobody's.
  const TDateTime now = Now();
  WhiteClockStart = now - WhiteTime;
  BlackClockStart = now - BlackTime;
  GameEnded = false;
}

}  // namespace korvane::chess
