// The PGN side of the file panel: the collection that comes with the program, the texts and the
// drawing of a game list row, shared by both builds. The handlers themselves are members of the
// main window (pgn_import.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::chess {
struct TEventData;
}

namespace korvane::vcl {
class TCanvas;
class THeaderControl;
}  // namespace korvane::vcl

namespace korvane::app {

inline constexpr const char* PGNHintText = "Double click on list entry to open a game";
// The game list's columns: their captions and widths in pixels.
inline constexpr std::array<const char*, 5> PGNColumnCaptions = {"Nr.", "Player", "Source", "Year", "Result"};
inline constexpr std::array<int, 5> PGNColumnWidths = {50, 200, 130, 50, 50};
// The game list's row height.
inline constexpr int PGNRowHeight = 16;

// The program's own collection of PGN files beside the program (listed after the user's own).
std::string PGNCollectionFolder();

// The five texts of a game's row: its number (game index + 1, six places wide), White " - "
// Black, Event and Site joined by ", " (each left out when empty or "?"), the year (empty when
// unknown) and the result.
std::array<std::string, 5> GameRowTexts(const chess::TEventData& game, int32_t gameIndex);

// Draws a game's row on `canvas`: the row filled with the canvas's brush, then the five texts at
// the top of `rect`, column k from the left edge of header section k (column 0 five pixels
// further in) and clipped 2 * (k + 1) pixels before that section's right edge; the players and
// the result bold.
void DrawGameRow(vcl::TCanvas& canvas, const vcl::THeaderControl& header, const vcl::TRect& rect,
                 const chess::TEventData& game, int32_t gameIndex);

}  // namespace korvane::app
