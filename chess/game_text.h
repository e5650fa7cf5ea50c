// Game text and PGN writing: the tables and text conversions behind TNotation::RebuildText
// and TNotation::BuildPGN (the members themselves are declared in notation.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::chess {

// Annotation glyphs of the codes 1..6 of TZug::Annotation (entry 0 is empty).
extern const std::array<std::string, 7> AnnotationGlyphs;
// PGN NAG number of an annotation code 1..6, 0 for anything else.
int32_t NAGFromAnnotation(int32_t code);
// Annotation code of a PGN NAG number ($1 to $6), 0 for anything else.
int32_t AnnotationFromNAG(int32_t nag);
// Annotation code of a suffix glyph ("!", "!?" ...), 0 when it is none.
int32_t AnnotationFromGlyph(const std::string& glyph);

// Piece letters by piece magnitude (0 and pawn empty): German T L S D K, English R B N Q K.
const std::string& PieceLetterOf(int32_t piece, bool english);

// Turns the game text of the panel (without heading) into PGN movetext lines: English piece
// letters, NAGs for glyphs, round brackets for variations, lines broken at the first blank
// after column 80.
std::vector<std::string> GameTextToPGNLines(const std::string& gameText);

// PGN date text ("2009.02.05", "1858.??.??", "????.??.??").
std::string PGNDate(int32_t year, int32_t month, int32_t day);

// One blank after "{" and one before "}" are the writer's padding, not the comment's.
std::string StripCommentPadding(std::string comment);

// Tag values in PGN escape "\" and a double quote with a backslash.
std::string EscapeTagValue(const std::string& value);

}  // namespace korvane::chess
