// The game scene: built once when the 3D view starts (the light, the 32 pieces, the check
// icons, the sounds, the environment, the new game, the physics), and the small operations
// that apply one scene setting again after the user changed it: sound volume, lighting and
// brightness, the mirrored board, the control panel's width, the shadow quality, and a wait
// that keeps the scene alive.
#pragma once

#include <array>
#include <cstdint>

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::game3d {

extern uint8_t SceneActive;      // 1 once CreateGameObjects has finished
extern uint8_t ResizePending;    // the 3D view needs a resize when it is next shown
extern vcl::TBitmap* CheckIconWhite;  // "schachw.bmp", blue transparent
extern vcl::TBitmap* CheckIconBlack;  // "schachs.bmp"

// Engine sound indices, -1 none.
extern int32_t MoveSound1, MoveSound2, MoveSound3;
extern std::array<int32_t, 5> CheckSounds;  // "check.wav", "check2.wav" ... "check5.wav"
extern int32_t CheckSound;                  // the current environment's, one of CheckSounds
extern int32_t CaptureSound, ButtonSound, PromotionSound, Collision2Sound;
extern std::array<int32_t, 5> HauntSounds;  // "envhr1.wav" ... "envhr5.wav"
extern int32_t SpiderSound;
// The canons' shot and impact sounds are the particle unit's (effects/particles.h), loaded here.

// The volume of every scene sound, hundredths of a decibel: VSound 50 is full volume.
int32_t SoundVolume();

// Builds the scene once per 3D start; false (after a message) when something failed: the
// caller gives up 3D.
bool CreateGameObjects();
// Keeps the program responsive and the scene animated for Milliseconds.
void WaitRendering(int32_t Milliseconds);
void ApplySoundVolume();
// Ambient level, light 0 and the background by the brightness slider.
void ApplyLighting();
// The mirror over the board by the mirror button; false (the button raised) when none could
// be made.
bool UpdateBoardMirror();
// Shows or hides the control panel (width 166 or 0) and fits the 3D view.
void ToggleControlPanel();
// The pieces' shadow detail by the shadow-quality combo.
void ApplyShadowQuality();

}  // namespace korvane::game3d
