// Scenes of the animated figures: one animated piece set in both colours, and the creatures of
// the environments (army_scenes.cpp).
#pragma once

#include <cstdint>

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// Piece set Set (5 to 10): its six figures for White (front rows) and Black (back rows), each
// standing idle, mid-walk, mid-strike and lying at the end of its death, on board squares.
void BuildArmy(engine::TEngine& engine, uint8_t set);
// The hall's spider on its cobweb, the station's ship with sails and its ringed station.
void BuildCreatures(engine::TEngine& engine);

}  // namespace korvane::viewer
