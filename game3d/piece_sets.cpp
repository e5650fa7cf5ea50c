#include "game3d/piece_sets.h"

namespace korvane::game3d {

int32_t GetFigureModel(int8_t, uint8_t) { return -1; }
int32_t GetFigureSkin(int8_t, uint8_t) { return -1; }
void SetupFigureModel(int32_t, uint8_t, uint8_t) {}
void RealignFigures(bool) {}

}  // namespace korvane::game3d
