// The older game's shared state: the figures and the options and choices that the game, the
// scene, the settings and the main window read and write across their units.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::d3d8 {

class TFigur;

// Every 3D figure; a figure's index here is its identity in moves and in physics data.
extern std::vector<std::unique_ptr<TFigur>> Figures;

extern uint8_t PhysicsOn;     // the figures have physics bodies and the world is stepped
extern uint8_t Animated;      // animated (MD2) pieces play their animations
extern uint8_t UseODEStatic;  // physics chosen for the static piece sets
extern uint8_t UseODEAnim;    // physics chosen for the animated piece sets
extern uint8_t SoundOn;
extern int8_t VSound;         // sound volume 0 ... 50 (and a little beyond from settings)
extern float PieceSize;       // the size factor of the figures
extern uint8_t CurrentPieceSet;  // one set for both colours; 0 until a design is applied
extern int8_t AppliedMaterial;   // the applied piece material, -1 none
extern int32_t PickedFigure;     // the figure held by the player, -1 none
extern uint8_t Mode3D;           // the 3D view is shown
extern uint8_t ReflectionsOn;    // the static pieces reflect their cube maps
extern uint8_t ShowCoordinates;  // the board's file and rank labels are shown
extern uint8_t AskLowFrameRate;  // a low frame rate may ask to switch options off
extern uint8_t UseMultiSampling; // the device renders with multisampling
// The strip of the 2D board's twelve piece pictures, loaded by the board design (the main
// window owns it).
extern vcl::TBitmap* PieceBitmap2D;

// The game scene's own state.
extern uint8_t SceneReady;         // the scene is built: the tick and picking act only then
extern uint8_t PickState;          // 0 nothing held, 1 a figure is held
extern int32_t CursorSprite;       // engine index of the 3D cursor sprite, -1 the window's cursor
extern uint8_t AwaitingAnimation;  // an animation wait runs; clearing it ends the wait
// The object whose arrival ends the wait: a figure index (255 none) and its kind (1 a figure,
// 2 a fight effect, 0 none).
extern uint8_t AwaitedIndex;
extern uint8_t AwaitedKind;
extern uint8_t ResizePending;  // the 2D view's device reset waits for the main loop
extern int32_t LastGameText;   // the sprite index of the last game text, -1 none
extern uint8_t TeachingMode;   // threatened figures are marked for the human side
// The side whose start view the camera was last placed at (1 White, -1 Black); the captured
// places stand where that view shows them.
extern int8_t StartViewSide;

// The table scene's table and board body (.x objects), -1 until the scene makes them; the
// physics world gives each a box.
extern int32_t TableObject;
extern int32_t BoardObject;

}  // namespace korvane::d3d8
