// The piece-set and figure-list operations the pieces call: which model and skin a piece of a
// colour and kind uses, the per-model settings, and standing every piece back on its square.
// Until the piece sets exist these answer -1 and do nothing.
#pragma once

#include <cstdint>

namespace korvane::game3d {

// Engine index of the model for a piece of Colour (1 / -1) and Kind in its colour's set, -1 none.
int32_t GetFigureModel(int8_t colour, uint8_t kind);
// Engine texture index of that piece's skin, -1 none.
int32_t GetFigureSkin(int8_t colour, uint8_t kind);
// Sounds, frames, speeds, scale and size of the piece's model.
void SetupFigureModel(int32_t index, uint8_t set, uint8_t kind);
// Every piece (All) or every piece on the board back onto its square, upright.
void RealignFigures(bool all);

}  // namespace korvane::game3d
