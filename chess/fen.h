// SchachProcs: square numberings, percentages, PGN tag headers, the PGN file test and
// FEN writing and reading.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"

namespace korvane::chess {

// Square number (a1 = 0 .. h8 = 63) of a mailbox index (a1 = 21 .. h8 = 98), and back.
uint8_t MailboxToSquare(uint8_t index);
uint8_t SquareToMailbox(uint8_t square);

// part * 100 / whole, truncated toward zero; 0 when whole is 0.
int32_t Percent(int32_t part, int32_t whole);

// The header of one PGN game.
struct TEventData {
  std::string White = "N.N.";
  std::string Black = "N.N.";
  std::string Event;
  std::string Annotator;
  std::string Site;
  std::string Result = "*";
  std::string ECO;
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Round = 0;
  int32_t WhiteElo = 0;
  int32_t BlackElo = 0;
  uint32_t Moves = 0;
  int32_t EventYear = 0;
  int32_t EventMonth = 0;
  int32_t EventDay = 0;
  std::string FEN;
  int32_t TimeBase = 0;
  int32_t TimeIncrement = 0;
  std::string MetaDescription;
  std::string MetaKeywords;
  // Not owned: whoever holds the header provides the list; null drops unknown tags.
  std::vector<std::string>* OtherTags = nullptr;
};

void ClearEventData(TEventData& header);
// Stores one tag line ("[Name "value"]") into the header; never fails.
void ParsePGNTag(TEventData& header, const std::string& line);
// True when the file exists and looks like PGN text (see fen.cpp).
bool IsPGNFile(const std::string& fileName);

// Fischer-random information found by FENToPosition (7 bytes).
struct TFischerInfo {
  uint8_t FischerFlag = 0;
  uint8_t WhiteRook1 = 0;
  uint8_t WhiteRook2 = 0;
  uint8_t BlackRook1 = 0;
  uint8_t BlackRook2 = 0;
  uint8_t WhiteKing = 0;
  uint8_t BlackKing = 0;
};
static_assert(sizeof(TFischerInfo) == 7, "TFischerInfo is a 7-byte record");

// Writes the FEN of board and state (castling rights, en-passant square, side to move).
void PositionToFEN(const TSchachbrett& board, const TZug& state, int32_t moveNumber,
                   std::string& fen, bool fischer);
// A position the engine can play with sideToMove (1 White, -1 Black) to move: one king of each
// colour, no pawn on the first or last rank, and the side not to move not in check.
bool IsPlayable(const TSchachbrett& board, int32_t sideToMove);
// A pawn stands on the first or the last rank (one of the reasons IsPlayable refuses).
bool PawnOnBackRank(const TSchachbrett& board);
// The castlings whose king and rook stand on their home squares (e1/h1, e1/a1, e8/h8, e8/a8).
uint8_t HomeCastlingRights(const TSchachbrett& board);

// Reads a FEN. On success writes board, state (rights, en-passant, side; from/to kept) and
// the move number and returns true; on any failure returns false and changes nothing. Refused:
// a placement with anything but pieces, digits and slashes, fields out of order or of the
// wrong form, text after the sixth field, and positions the engine cannot play (not exactly
// one king of each colour, a pawn on the first or last rank, the side not to move in check).
bool FENToPosition(const std::string& fen, TSchachbrett& board, TZug& state,
                   uint16_t& moveNumber, TFischerInfo* fischer = nullptr);

// Reads a FEN and makes it the engine's position as a fresh one: SquareMoves cleared, then
// SetPositionFromZug (castling squares, en passant, side to move, king squares, material).
// False, and nothing changed, when the text is rejected.
bool LoadFENPosition(const std::string& fen);

extern const std::array<std::string, 64> SquareNames;
// Indexed by piece code + 6 (-6 black king .. 6 white king), blank for 0.
extern const std::array<char, 13> FENLetters;
inline char FENLetter(int32_t piece) { return FENLetters[piece + 6]; }
// Six messages, indexed as 2 * message - 1 for German and 2 * message for English
// (message 1..6); entry 0 is empty.
extern const std::array<std::string, 13> PGNMessages;
// Message 1..6 in German or English.
const std::string& PGNMessage(int message, bool english);

}  // namespace korvane::chess
