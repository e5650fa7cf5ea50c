#include "d3d8/table_scene.h"

namespace korvane::d3d8 {

int32_t BoardTopObject = -1;
int32_t FrameTextureSlot = -1, TopTextureSlot = -1, TableTopTextureSlot = -1,
        TableBorderTextureSlot = -1, TableFootTextureSlot = -1;

// The light, the mirror and the decorations arrive with the scene's construction.
void ApplyLighting() {}
void CreateDecorations() {}

}  // namespace korvane::d3d8
