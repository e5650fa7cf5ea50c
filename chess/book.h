// OpenBook: the opening library olib.lib, a file of 52-byte records forming a tree of book
// positions. Each record lists up to six continuations (from, to, record of the position
// after the move, mark 0 regular / 1 secondary). The game follows the tree as moves are
// played and the computer may pick a random continuation instead of searching.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"

namespace korvane::chess {

constexpr const char* BookFileBaseName = "olib.lib";
constexpr int BookRecordSize = 52;
constexpr int BookContinuationCount = 6;
constexpr int BookNameLength = 20;
constexpr uint8_t BookRegular = 0;
constexpr uint8_t BookSecondary = 1;
// Mark of the unused continuations of a newly created root record.
constexpr uint8_t BookRootMark = BookSecondary;

// One continuation: squares in book numbering (12 x 12, a1 = 26, h8 = 117).
struct TBookContinuation {
  uint8_t From = 0;
  uint8_t To = 0;
  int16_t Next = -1;  // record of the position after the move, -1 none
  uint8_t Mark = BookRootMark;
};

// One book position: a name (at most 20 characters) and its continuations 1..Count.
struct TBookRecord {
  std::string Name;
  uint8_t Count = 0;
  std::array<TBookContinuation, BookContinuationCount> Continuations{};
};

// Book state.
extern bool BookOpen;
extern uint8_t LastMark;          // mark of the last continuation followed or picked
extern int16_t CurrentRecord;     // record of the current position, -1 when closed
extern TBookRecord BookRecord;    // the current record after a successful read

// Opens (or creates) the book at the root; called for each new or loaded game.
void OpenBookOpen();
// Opens the file again after the user switched the book back on.
void OpenBookReopen();
// Reads CurrentRecord into BookRecord; false when it is not a sound record of the file.
bool OpenBookReadRecord();
// Chooses a continuation of the current record; move gets from and to in book numbering and
// zeros elsewhere (all zero: no book move). With update the book advances to it.
void OpenBookPickMove(bool update, TMoveStackEntry& move);
// Follows a played move given in book numbering; leaves book mode when it is not in the book.
void OpenBookFollowMove(const TMoveStackEntry& move);
// Leaves book mode.
void OpenBookClose();
// Convert the from and to squares of a move between mailbox and book numbering in place;
// squares off the board pass unchanged.
void ToBookSquares(TMoveStackEntry& move);
void FromBookSquares(TMoveStackEntry& move);
int32_t ToBookSquare(int32_t mailbox);
int32_t FromBookSquare(int32_t book);

// The book file: the user's data folder first, unless its book offers no move at the root or
// is damaged and the program folder has a book; then the program folder; with neither, the
// path in the user's folder (where a missing book is created). Opening tells the user once
// about a damaged book of theirs and about a book that could not be created.
std::string BookFileName();
// Checks the structure of a whole book file: whole records only, each a book position, each
// link in use -1 (the line ends) or another record of the file. False with the reason in
// problem ("record 3 links to record 500, which is not in the file") when it is not sound.
bool CheckBookFile(const std::string& path, std::string& problem);

// Record coding. DecodeBookRecord refuses a record that cannot be a book position (more than
// six continuations, a continuation in use with a square off the board).
std::array<uint8_t, BookRecordSize> EncodeBookRecord(const TBookRecord& record);
bool DecodeBookRecord(const uint8_t* bytes, TBookRecord& record);
// Writes a whole book; on failure returns false with the errno value in error.
bool WriteBookFile(const std::string& path, const std::vector<TBookRecord>& records, int& error);
// Reads a whole book (tools and tests); false on an I/O error or a damaged record.
bool ReadBookFile(const std::string& path, std::vector<TBookRecord>& records);

}  // namespace korvane::chess
