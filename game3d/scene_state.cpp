/*
 * Defines the scene's shared variables, which other code reads and writes directly, with the
 * values they hold until something assigns them. FigureAt turns a stored index into a piece, so a
 * value such as PickedFigure's -1 simply yields null.
 */
#include "game3d/scene_state.h"

#include "game3d/figure.h"

namespace korvane::game3d {

// The list owns the pieces, so pointers from FigureAt end with their entry.
std::vector<std::unique_ptr<TFigur>> Figures;

TFigur* FigureAt(int32_t index) {
  if (index < 0 || index >= int32_t(Figures.size())) return nullptr;
  return Figures[std::size_t(index)].get();
}

uint8_t PhysicsOn = 0;
int32_t PickedFigure = -1;
float EnvironmentScale = 1.0f;
int32_t BoardTerrain = -1;
int32_t BoardBase = -1;
int32_t TableObject = -1;
engine::TBoundingBox FloorBox;
engine::TBoundingBox PhysicsBox;

uint8_t Animated = 1;
uint8_t UseODEStatic = 1;
uint8_t UseODEAnim = 0;
uint8_t SoundOn = 1;
uint8_t MusicOn = 0;
int8_t VSound = 50;
int8_t VMusic = 50;
uint8_t AskLowFrameRate = 1;
uint8_t TeachingMode = 1;
uint8_t UseOpenLib = 1;
uint8_t UseAutoSave = 1;
uint8_t ShowCoordinates = 1;
uint8_t ReflectionsOn = 1;
uint8_t Mode3D = 1;
float PieceSize = 1.4f;
uint8_t Environment = 1;
int8_t DesignIndex = 0;
int8_t MaterialIndex = 4;
uint8_t WhitePieceSet = 2;
uint8_t BlackPieceSet = 2;
uint8_t UseMultiSampling = 1;

bool IsEmptyBox(const engine::TBoundingBox& b) {
  // A box flat along even one axis counts as empty.
  return !(b.MaxX > b.MinX && b.MaxY > b.MinY && b.MaxZ > b.MinZ);
}

}  // namespace korvane::game3d
