#include "d3d8/table_scene.h"

namespace korvane::d3d8 {

int32_t BoardTopObject = -1;
int32_t FrameTextureSlot = -1, TopTextureSlot = -1, TableTopTextureSlot = -1,
        TableBorderTextureSlot = -1, TableFootTextureSlot = -1;
int32_t SndMove1 = -1, SndMove2 = -1, SndMove3 = -1, SndCheck = -1, SndCheck2 = -1, SndCheck3 = -1,
        SndCheck4 = -1, SndCheck5 = -1, SndButton = -1, SndCapture = -1, SndLazer = -1,
        SndImpact = -1, SndPlasma = -1, SndPromotion = -1, SndCollision = -1, SndOwl = -1,
        SndBird = -1;
int32_t CurrentCheckSound = -1;
std::vector<TDecoration> Decorations;
std::vector<int32_t> AmbientSounds;

bool CreateGameObjects() { return false; }
void ApplyLighting() {}
bool UpdateBoardMirror() { return false; }
void CreateDecorations() {}

}  // namespace korvane::d3d8
