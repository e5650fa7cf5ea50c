// The 3D scene's shared state: the pieces, the physics switch, the board's engine objects and
// boxes, and the options the shell owns (read from the settings at start, written at exit),
// each with its initial value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry.h"

namespace korvane::game3d {

class TFigur;

// The 32 pieces in creation order; a piece's index never changes.
extern std::vector<std::unique_ptr<TFigur>> Figures;
// The piece at Index, or null.
TFigur* FigureAt(int32_t index);

extern uint8_t PhysicsOn;         // the pieces have physics bodies
extern int32_t PickedFigure;      // the piece held by the player, -1 none
extern float EnvironmentScale;    // the environment's size factor
extern int32_t BoardTerrain;      // engine terrain of the board, -1 none
extern int32_t BoardBase;         // engine .x object under the board terrain, -1 none
extern int32_t TableObject;       // engine .x object of the table, -1 none
extern engine::TBoundingBox FloorBox;    // the environment's floor
extern engine::TBoundingBox PhysicsBox;  // a second static box of some environments; empty none

// Options the shell owns.
extern uint8_t Animated;          // animated pieces play their animations
extern uint8_t UseODEStatic;      // physics for static piece sets
extern uint8_t UseODEAnim;        // physics for animated piece sets
extern uint8_t SoundOn;
extern uint8_t MusicOn;
extern int8_t VSound;             // 0 ... 50
extern int8_t VMusic;
extern uint8_t AskLowFrameRate;
extern uint8_t TeachingMode;      // stored as "Lernmodus"
extern uint8_t UseOpenLib;
extern uint8_t UseAutoSave;
extern uint8_t ShowCoordinates;
extern uint8_t ReflectionsOn;     // piece reflections
extern uint8_t Mode3D;            // the 3D view is shown
extern float PieceSize;
extern uint8_t Environment;       // 0 the 2D board, 1 ... 9
extern int8_t DesignIndex;
extern int8_t MaterialIndex;
extern uint8_t WhitePieceSet;
extern uint8_t BlackPieceSet;
extern uint8_t UseMultiSampling;  // the device renders with multisampling

// A box with no extent counts as none.
bool IsEmptyBox(const engine::TBoundingBox& box);

}  // namespace korvane::game3d
