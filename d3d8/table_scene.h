// The table scene: the table with the board, its labels, the light, the game's sounds and the 32
// figures, built once when 3D starts; and the routines that keep the scene in step with the
// options (the light, the mirror, the decorations the animated piece sets bring). The table and
// the board body are in game_state.h.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::d3d8 {

// The .x object of the board top, -1 until the scene makes it.
extern int32_t BoardTopObject;

// Engine texture indices of the scene's replaceable pictures, -1 when not loaded: the board
// body's frame, the board top, and the table's top, border and foot.
extern int32_t FrameTextureSlot, TopTextureSlot, TableTopTextureSlot, TableBorderTextureSlot,
    TableFootTextureSlot;

// The game's sounds (engine sound indices, -1 when not loaded).
extern int32_t SndMove1, SndMove2, SndMove3, SndCheck, SndCheck2, SndCheck3, SndCheck4, SndCheck5,
    SndButton, SndCapture, SndLazer, SndImpact, SndPlasma, SndPromotion, SndCollision, SndOwl,
    SndBird;
// The sound played for check, chosen by the piece set.
extern int32_t CurrentCheckSound;

// Something the decorations made: its engine list index (-1 none) and its engine object kind
// (0 .x object, 2 image, 9 particle system, 10 image array, 15 sound).
struct TDecoration {
  int32_t Index = -1;
  uint8_t Kind = 0;
};
extern std::vector<TDecoration> Decorations;
// Engine sounds the game tick plays now and then.
extern std::vector<int32_t> AmbientSounds;

// The camera's start view: eye and rotation (pitch, yaw, roll), looking at the camera's orbit
// centre from above White's side (so the camera command keeps it), high enough that every
// rank-2 pawn shows its head over the piece in front of it.
inline constexpr float StartEye[3] = {-0.256f, 14.55f, -11.825f};
inline constexpr float StartRotation[3] = {0.80f, -0.03f, 0.0f};
// Places the camera at the start view of Side (1 White, -1 Black): Black's is White's turned half
// round the camera's orbit centre.
void PlaceStartView(int8_t Side);

// Builds the scene; false (after the message "Error creating figure!") when a step failed.
bool CreateGameObjects();
// Light 0 and the background's brightness, then the mirror and the camera.
void ApplyLighting();
// The mirror the buttons and the table design ask for; false when a wanted one cannot be made
// (both mirror buttons are then released). False without an initialised engine.
bool UpdateBoardMirror();
// Replaces the scenery the current piece set brings.
void CreateDecorations();

}  // namespace korvane::d3d8
