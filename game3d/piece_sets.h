// The twelve piece sets: sets 0 to 4 and 11 are static .x models, sets 5 to 10 animated MD2
// creatures with a skin per colour, their own sounds, scale, frame ranges, speed and effects.
// Which model and skin a piece uses, the per-model settings, creating a piece's render object
// and switching a colour to another set while a game runs.
#pragma once

#include <cstdint>
#include <string>

namespace korvane::game3d {

constexpr uint8_t PieceSetCount = 12;

// The model file of a set and kind ("" for set 11, kinds outside 0..5 and sets without a row).
std::string ModelFileName(uint8_t set, uint8_t kind);
// The skin of an animated set's piece of Colour (1 White, else Black); "" for static sets,
// the knight of set 8 and anything without a row.
std::string SkinFileName(uint8_t set, uint8_t kind, int8_t colour);

// The model scale of an animated set's piece (its row's), 1.0 for static sets and pairs without one.
float FigureModelScale(uint8_t set, uint8_t kind);

// Engine index of the model for a piece of Colour (1 / -1) and Kind in its colour's set, -1 none.
int32_t GetFigureModel(int8_t colour, uint8_t kind);
// Engine texture index of that piece's skin, -1 none.
int32_t GetFigureSkin(int8_t colour, uint8_t kind);
// Sounds, frames, speeds, scale and size of piece Index's model.
void SetupFigureModel(int32_t index, uint8_t set, uint8_t kind);
// Creates piece Index's render object of Set for its Kind and Colour and sets it up.
void CreateFigures(int32_t index, uint8_t set, uint8_t kind, int8_t colour);
// Gives a colour another set (Force: even the one it has); false when nothing was done.
bool SwitchPieceSet(uint8_t set, int8_t colour, bool force);

}  // namespace korvane::game3d
