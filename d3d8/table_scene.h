// The table scene: the texture slots whose pictures the designs replace, the board top, and the
// routines that keep the scene in step with the options (the light and the mirror, the
// decorations of the animated piece sets). The table and the board body are in game_state.h.
#pragma once

#include <cstdint>

namespace korvane::d3d8 {

// The .x object of the board top, -1 until the scene makes it.
extern int32_t BoardTopObject;

// Engine texture indices of the scene's replaceable pictures, -1 when not loaded: the board
// body's frame, the board top, and the table's top, border and foot.
extern int32_t FrameTextureSlot, TopTextureSlot, TableTopTextureSlot, TableBorderTextureSlot,
    TableFootTextureSlot;

// Light 0 and the background's brightness, then the mirror and the camera.
void ApplyLighting();
// Replaces the scenery the current piece set brings.
void CreateDecorations();

}  // namespace korvane::d3d8
