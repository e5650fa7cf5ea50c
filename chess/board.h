// Board and game state: the mailbox position, the move stack, the per-ply engine state,
// the game state (players, turn, clocks) and the constant tables rebuilt at each new game.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane::chess {

// 10x12 mailbox: a1 = 21, h1 = 28, a8 = 91, h8 = 98; border squares hold 100, empty 0;
// pieces 1 pawn, 2 rook, 3 bishop, 4 knight, 5 queen, 6 king, positive for White.
using TSchachbrett = std::array<int32_t, 120>;

constexpr int32_t Border = 100;
constexpr int32_t Pawn = 1, Rook = 2, Bishop = 3, Knight = 4, Queen = 5, King = 6;
constexpr int32_t White = 1, Black = -1;

// Highest number of plies a search may reach; per-ply arrays carry one spare entry so that
// PlyMoveStart[Ply + 1] and a MakeMove at the last ply stay inside the arrays.
constexpr int MaxPly = 20;
constexpr int MoveStackSize = 1001;   // entries 0..1000
constexpr int MoveStackLimit = 1000;  // a write at this index is an overflow

// Castling-right bits of TZug::CastlingRights.
constexpr uint8_t WhiteKingSide = 2, WhiteQueenSide = 4, BlackKingSide = 8, BlackQueenSide = 16;
// Notation flags of TZug::NotationFlags.
constexpr uint8_t FlagFromFile = 0x10, FlagFromRank = 0x20, FlagCheck = 0x40, FlagMate = 0x80;

// One played move together with the state after it (13 bytes).
struct TZug {
  uint8_t CastlingRights = 0;  // bits 2, 4, 8, 16 (bit 1 carries no right)
  uint8_t EnPassant = 0;       // square passed over by a double pawn step, else 0
  int8_t SideToMove = 0;       // after the move: 1 or -1
  uint8_t From = 0;
  uint8_t To = 0;
  uint8_t EnPassantTaken = 0;  // square of the pawn taken en passant, else 0
  uint8_t CastlingKind = 0;    // 1 king side, 2 queen side
  int8_t Promotion = 0;        // signed code of the new piece, 0 none
  int8_t Captured = 0;         // magnitude 1..5 (the PGN reader stores the signed code)
  uint8_t NotationFlags = 0;
  uint8_t Annotation = 0;      // 0 none, 1..6 annotation glyphs
  uint8_t Reserved[2] = {0, 0};
};
static_assert(sizeof(TZug) == 13, "TZug is a 13-byte record");

// One generated or played engine move.
struct TMoveStackEntry {
  int16_t From;
  int16_t To;
  int16_t Captured;      // magnitude 1..5, 1 for en passant, 0 none
  int16_t Promotion;     // magnitude 2..5, 0 none
  uint8_t Castling;      // 0 none, 1 king side, 2 queen side
  int16_t EnPassant;     // double step: square passed over; en-passant capture: taken pawn's square
  int32_t Score;         // ordering score
  int16_t CapturedFigure;  // index of the 3D figure taken, -1 none
};

// One row of the piece move table, indexed by piece magnitude.
struct TPieceMove {
  int32_t First;
  int32_t Last;
  bool Slides;
};

struct TPlayer {
  std::string Name;  // at most 40 characters
  bool IsComputer = false;
  int16_t Colour = 1;
};

// A place beside the 3D board for one captured figure.
struct TCapturedSlot {
  int16_t FigureIndex = -1;  // -1 free
  uint8_t Kind = 0;          // 3D kind the place takes
};

struct TSquarePair {
  int32_t From = 0;
  int32_t To = 0;
};

// From, to and promotion of the last move entered through TryMove (sent to the peer).
struct TLastMove {
  int16_t From = 0;
  int16_t To = 0;
  int16_t Promotion = 0;
};

using TDateTime = double;  // days

// Constant boards.
extern const TSchachbrett InitialBoard;
extern const TSchachbrett EmptyBoard;

// Engine state.
extern TSchachbrett Board;
extern int16_t EngineSide;
extern int32_t Ply;
extern bool InCheck;
extern int32_t Level;
extern std::array<TMoveStackEntry, MoveStackSize> MoveStack;
extern int32_t MoveStackTop;
extern int32_t MoveIndex;
extern std::array<int32_t, 99> SquareMoves;
extern std::array<int32_t, 2> KingSquare;  // [0] White, [1] Black
extern std::array<bool, 3> Castled;        // index side + 1
extern std::array<int32_t, MaxPly + 1> PlyEnPassant;
extern std::array<int32_t, MaxPly + 1> PlyMaterial;
extern std::array<int32_t, MaxPly + 1> PlyPieceMaterial;
extern std::array<int32_t, MaxPly + 2> PlyMoveStart;
extern std::array<int32_t, MaxPly + 1> PlyMobility;
extern std::array<int32_t, MaxPly + 1> PlyTarget;
extern std::array<std::array<TSquarePair, MaxPly>, MaxPly> PrincipalVariation;
extern std::array<std::array<TSquarePair, 2>, MaxPly> KillerMoves;
extern int32_t ExtensionLimit;

// KingSquare index of a side (1 White -> 0, -1 Black -> 1).
constexpr int KingIndex(int side) { return side > 0 ? 0 : 1; }

// Game state (GUI thread).
extern std::array<TPlayer, 2> Players;
extern int16_t PlayerToMove;
extern int16_t SideToMove;
extern TLastMove LastMove;
extern TDateTime WhiteTime, BlackTime;
extern TDateTime WhiteClockStart, BlackClockStart;
// The most a clock counts (days): the last moment of the calendar the date routines know
// (9999-12-31), more than any game's used time. A running clock stands still there, so every
// time the game holds can be written and read back.
inline constexpr TDateTime ClockLimit = 2958466.0;
// A clock's reading at `now` for its start, held at ClockLimit.
inline TDateTime ClockReading(TDateTime now, TDateTime start) {
  const TDateTime used = now - start;
  return used < ClockLimit ? used : ClockLimit;
}
extern TDateTime LastTurnChange;
extern bool TurnDone;
extern bool GameStarted;

// Captured-figure places beside the 3D board, read and written by the scene.
extern std::array<TCapturedSlot, 16> CapturedWhite;
extern std::array<TCapturedSlot, 16> CapturedBlack;

// Tables rebuilt by InitGameState.
extern std::array<int32_t, 16> Directions;
extern std::array<TPieceMove, 7> PieceMoves;
extern std::array<int32_t, 7> PieceValue;  // by piece magnitude; king 0
extern std::array<std::string, 7> PieceLetters;
extern std::array<int32_t, 99> CentreTable;
extern std::array<int32_t, 89> WhitePawnTable;
extern std::array<int32_t, 89> BlackPawnTable;

// Piece values of the playing style: pawn, rook, bishop, knight, queen, king.
extern std::array<int32_t, 6> PieceValues;
// The playing style SetOpponentStrength last gave them, 0 Rookie ... 3 Master: the computer's
// strength also while nobody plays it (the settings keep it for the next start).
extern uint8_t OpponentStrength;
extern int32_t LazyMargin;
extern int32_t FullMaterial;
extern int32_t EndgameMaterial;

// The run-time random generator: Random(n) is uniform in 0..n-1 (0 when n <= 0), Random() a
// uniform real in [0, 1); Randomize reseeds it from the clock, SeedRandom with a fixed value
// (repeatable runs: tests, benchmarks).
int32_t Random(int32_t n);
double Random();
void Randomize();
void SeedRandom(uint32_t seed);

// Current time as a date-time (days since 1899-12-30, UTC: only differences are used).
TDateTime Now();

// Resets board, engine state, tables, clocks and the user interface for a new game.
void InitGameState();
// A game that has neither started nor ended, both clocks at zero: a new game, or one that starts
// from a set-up position.
void StartFreshGame();
// 0 Rookie, 1 Amateur, 2 Advanced, 3 Master; any other value only recomputes the derived values.
void SetOpponentStrength(uint8_t strength);
void SetBoardSquare(int32_t square, int32_t value);

// Derived position state recomputed from Board: king squares (-1 while a king is missing),
// PlyMaterial[0] (the side to move's pieces minus the other side's, as the engine reads it)
// and PlyPieceMaterial[0] (all non-pawn pieces).
void RecomputeFromBoard();
// Restores the engine position from a board and the state record of a TZug: Board,
// PlyEnPassant[0] (0 unless an opponent's pawn stands in front of the square), the six
// castling entries of SquareMoves (the others are left alone), Ply 0, EngineSide,
// SideToMove, PlayerToMove, Castled cleared, and what RecomputeFromBoard derives. The game's
// end is the game's, not the position's: a position shown from the move list keeps it.
void SetPositionFromZug(const TSchachbrett& board, const TZug& state);
// The game is replaced by one read from outside (a saved game, a FEN position): not ended, and
// its clocks go on from the times they hold.
void ReopenGame();

// The position part of the engine state: the board, the side to move, the ply, the king squares,
// the castling state, the check flag and the root ply's en-passant square and material sums.
// What a search leaves half-made, and what the game's position is while one stands inside its
// tree.
struct TEnginePosition {
  TSchachbrett board{};
  int16_t engineSide = 1;
  int32_t ply = 0;
  bool inCheck = false;
  std::array<int32_t, 99> squareMoves{};
  std::array<int32_t, 2> kingSquare{};
  std::array<bool, 3> castled{};
  int32_t enPassant = 0, material = 0, pieceMaterial = 0;

  static TEnginePosition Take();
  void Restore() const;
};

}  // namespace korvane::chess
