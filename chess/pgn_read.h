// PGN movetext reading: TNotation::LoadPGN (declared in notation.h) and the helpers around it
// that also serve tools reading whole PGN files.
#pragma once

#include <string>
#include <vector>

#include "chess/fen.h"

namespace korvane::chess {

// Splits the text of a PGN file into the texts of its games: a tag line that follows movetext
// starts a new game, as does an Event tag in a game that has one; movetext after a game that
// ended with its result token ("1-0", "0-1", "1/2-1/2", "*") starts a new game too, so games
// written without tag lines keep their own text. Text before the first tag line that holds no
// move number or result (a preface) belongs to the first game. Lines keep their line breaks.
std::vector<std::string> SplitPGNGames(const std::string& fileText);

// The value of a tag line with PGN escapes (\" and \\) resolved; `escaped` tells whether the
// value held a backslash at all.
std::string TagLineValue(const std::string& line, bool& escaped);

// Whether a game's start can be set up: true without a FEN tag or with one the position reader
// takes (LoadPGN reads nothing of a game whose start it refuses). `fen` gets the tag's value.
bool PGNStartReadable(const std::string& gameText, std::string& fen);

// Reads one tag line into `header` as ParsePGNTag does, with PGN escapes resolved: the game
// list and the game reader take a value alike.
void ReadPGNTagLine(TEventData& header, const std::string& line);

}  // namespace korvane::chess
