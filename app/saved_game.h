// The saved-game file: its record, its bytes and the checks a file must pass before anything of
// the game is touched. A file is little-endian and packed, 775 + N bytes:
//   0    comment, a length byte and up to 255 characters (256 bytes)
//   256  int32 N, then N bytes of PGN text, no terminator
//   260+N, 304+N  the two players: a length byte and 40 name characters, IsComputer, int16 colour
//   348+N int16 PlayerToMove, 350+N int16 SideToMove, 352+N InCheck, 353+N int32 Ply,
//   357+N int16 EngineSide, 359+N int32 MoveIndex, 363+N 99 int32 SquareMoves,
//   759+N and 767+N doubles WhiteTime and BlackTime (days).
// Text is stored in code page 1252, one byte a character; a character outside it is stored as
// "?". The writer puts zeros past a string's length; the reader ignores those bytes.
// Knows no window: the codec is shared by both builds, the tools and the fuzz target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace korvane::app {

// The bytes of a file without its PGN text.
inline constexpr std::size_t SavedGameFixedSize = 775;
inline constexpr std::size_t SavedCommentSize = 256;
inline constexpr std::size_t SavedCommentMax = 255;
inline constexpr std::size_t SavedNameMax = 40;
// The longest PGN text a file may hold: a file that claims more is refused unread.
inline constexpr std::int64_t SavedPGNMax = 16 * 1024 * 1024;
// The largest clock a file may hold (days): the most a game's clock counts.
inline constexpr double SavedClockMax = chess::ClockLimit;
// The largest move count of a square a file may hold: every move the game counted stands in its
// move list, whose text takes at least two bytes a move. Far enough below the counter's limit
// that a search's moves on top of it cannot overflow it.
inline constexpr std::int32_t SavedSquareMovesMax = std::int32_t(SavedPGNMax / 2);

struct TSavedGame {
  std::string Comment;  // UTF-8
  std::string PGNText;  // UTF-8
  std::array<chess::TPlayer, 2> Players{};
  int16_t PlayerToMove = 0;
  int16_t SideToMove = 1;
  bool InCheck = false;
  int32_t Ply = 0;
  int16_t EngineSide = 1;
  int32_t MoveIndex = 0;
  std::array<int32_t, 99> SquareMoves{};
  double WhiteTime = 0;
  double BlackTime = 0;
};

// The file's bytes for a record: the comment cut to 255 characters, names to 40.
std::string EncodeSavedGame(const TSavedGame& game);

// Reads a whole file. False with the first problem found ("the file is cut short", ...) when the
// bytes are no sound saved game; `game` is then unchanged.
bool DecodeSavedGame(std::string_view bytes, TSavedGame& game, std::string& problem);

// The comment of a file from its first bytes (at most 256; fewer when the file is shorter, the
// comment then cut where the bytes end).
std::string DecodeSavedComment(std::string_view firstBytes);

// Code page 1252: UTF-8 in, one byte a character out ("?" for a character outside the code page
// and for bytes that are no UTF-8), at most maxChars characters.
std::string ToAnsi(std::string_view utf8, std::size_t maxChars = std::string::npos);
// Code page 1252 bytes to UTF-8 (the five unassigned bytes become the control characters of the
// same number, so every byte reads back as itself).
std::string FromAnsi(std::string_view ansi);
// Whether text is sound UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);

}  // namespace korvane::app
