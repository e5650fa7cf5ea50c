// PGN movetext reading: TNotation::LoadPGN (declared in notation.h) and the helpers around it
// that also serve tools reading whole PGN files.
#pragma once

#include <string>
#include <vector>

namespace korvane::chess {

// Splits the text of a PGN file into the texts of its games: a game ends where, after its
// movetext, a line starts with "[Event ". Text before the first tag line belongs to the first
// game. Lines keep their line breaks. (A game without any tag lines before a tagged game
// therefore joins the next game, whose reading skips the text before its tags.)
std::vector<std::string> SplitPGNGames(const std::string& fileText);

// The value of a tag line with PGN escapes (\" and \\) resolved; `escaped` tells whether the
// value held a backslash at all.
std::string TagLineValue(const std::string& line, bool& escaped);

}  // namespace korvane::chess
