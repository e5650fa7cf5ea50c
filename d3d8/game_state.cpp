/*
 * Gives the shared globals their storage and start values; writing one only stores it, and in the
 * index variables -1 or 255 stands for nothing chosen.
 */
#include "d3d8/game_state.h"

#include "d3d8/figure.h"

namespace korvane::d3d8 {

// Owns the figures: erasing or resetting an element destroys its figure, which needs TFigur
// complete, hence figure.h.
std::vector<std::unique_ptr<TFigur>> Figures;

uint8_t PhysicsOn = 0;
uint8_t Animated = 1;
uint8_t UseODEStatic = 1;
uint8_t UseODEAnim = 0;
uint8_t SoundOn = 1;
int8_t VSound = 50;
float PieceSize = 1.3f;
uint8_t CurrentPieceSet = 0;
int8_t AppliedMaterial = -1;
int32_t PickedFigure = -1;
uint8_t Mode3D = 1;
uint8_t ReflectionsOn = 1;
uint8_t ShowCoordinates = 1;
uint8_t AskLowFrameRate = 1;
uint8_t UseMultiSampling = 1;
vcl::TBitmap* PieceBitmap2D = nullptr;

uint8_t SceneReady = 0;
uint8_t PickState = 0;
int32_t CursorSprite = -1;
uint8_t AwaitingAnimation = 0;
uint8_t AwaitedIndex = 255;
uint8_t AwaitedKind = 0;
uint8_t ResizePending = 0;
int32_t LastGameText = -1;
uint8_t TeachingMode = 1;
int8_t StartViewSide = 1;

int32_t TableObject = -1;
int32_t BoardObject = -1;

}  // namespace korvane::d3d8
