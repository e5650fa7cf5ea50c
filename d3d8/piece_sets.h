// The figures' render objects for the one piece set of both colours (CurrentPieceSet,
// game_state.h): creating a figure's .x object or MD2 creature with its settings (sounds, sound
// mode, frames, speeds, scale, the set-9 rook's fly swarm), switching every figure to another
// set, and the look-ups a kind change uses. The models and creatures are piece_tables.h's.
#pragma once

#include <cstdint>

#include "engine/geometry.h"

namespace korvane::d3d8 {

class TFigur;

// True for sets 1 to 5 and for 0 (none chosen yet).
bool IsStaticPieceSet();

// Appends a figure of Kind and Colour (1 White, -1 Black) standing on Cell; its index, or -1
// (nothing added) when the engine is not ready.
int32_t AddFigure(uint8_t Kind, int32_t Colour, engine::TPos Cell);
// Turns figure Index to face the other side, builds its render object for the current set
// (none for set 0) and applies its settings. False only for an index outside Figures.
bool CreateFigures(int32_t Index, uint8_t Kind, int32_t Colour);
// The settings of Kind in the current set: the figure's reset, then its creature's sounds,
// sound mode, attack loop, frames and scale, its move speed and size.
void SetupFigureModel(int32_t Index, uint8_t Kind);
// Frees every figure's render object and its model, rebuilds the decorations and gives every
// figure its current kind's render object of the current set, with physics rebuilt around it.
// False when the engine is not ready.
bool SwitchPieceSet();

// The engine index of the loaded model (.x for a static set, MD2 for an animated one) of Kind
// in the current set, -1 none.
int32_t GetFigureModel(uint8_t Kind);
// The engine index of the loaded skin of Colour (1 White, else Black) and Kind, -1 none.
int32_t GetFigureSkin(int32_t Colour, uint8_t Kind);

// The model part of a kind change (TFigur::SetKind with the model): the loaded model of Kind in
// the current set (and for a creature its skin, only when both are loaded) and Kind's settings,
// which follow the new kind even when no model was found.
void TakeKindModel(TFigur& Figure, uint8_t Kind);

}  // namespace korvane::d3d8
