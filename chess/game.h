// Game control: new game, the per-frame game tick (turn hand-over, clocks, the computer's
// start, the mate test of a human in check, the network send or the automatic save, edge
// scrolling), the installation of the game's engine callbacks, and the small services shared
// by the game: messages as screen text or message box, the camera reset, and whether a colour
// is played by a human at this computer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::chess {

// What the game still asks of the 3D engine through hooks: the screen texts and the ambient
// animation, whose classes do not exist yet. Everything else it calls on `TheEngine` directly.
struct EngineHooks {
  // TEngine.CreateScreenText at (x, y) with the game's fixed settings: font "Times New Roman",
  // shadow offset 2, flag 1, alpha 255, fade step -50, avoid overlap on; returns the screen
  // text's index.
  int32_t (*CreateScreenText)(const std::string& text, int32_t size, vcl::TColor colour,
                              float x, float y, int32_t duration, const void* picture,
                              vcl::TColor shadow) = nullptr;
  // The y of a screen text's position, or a negative value when it no longer exists.
  float (*ScreenTextTop)(int32_t index) = nullptr;
  void (*KillScreenText)(int32_t index) = nullptr;  // sets its dead flag
  void (*AnimateEnvironment)() = nullptr;  // ambient animation of the current environment
};
extern EngineHooks Engine;

// Whether the engine exists, is initialised and its device objects are valid.
bool EngineReady();

// Starts a new game: state reset, figures aside, a fresh move list, the book at its root.
// Refused (nothing happens) while the computer thinks.
void NewGame();
// The engine's initialisation callback: frame and scene callbacks, pick mask and projection.
void InstallEngineCallbacks();
// Once per frame (or per main-loop pass in 2D): hand-over, clocks, animation, edge scrolling.
void GameTick();
// Colour of the game's announcements (mate, draw, a king left in check).
constexpr vcl::TColor LightYellow = vcl::RGB(255, 255, 128);

// Shows Text as 3D screen text (returns its index) or, without 3D, in a message box (-1).
int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor FontColour,
                     vcl::TColor ShadowColour, int32_t Duration, const void* Picture);
// Puts the camera back to its start view.
void ResetCamera();
// True when side (1 White, -1 Black) is played by a human at this computer.
bool IsHumanSide(int8_t side);

}  // namespace korvane::chess
