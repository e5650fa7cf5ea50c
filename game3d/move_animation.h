// Showing a move on the 3D board: the mover walks or hops to its square while the game waits
// (rendering and pumping messages), a static victim is knocked aside, an animated one is
// fought (the attacker stops short and attacks, the victim dies under a beam and is put
// aside, the attacker walks on), and a stored move is played backwards. Also the move sounds.
#pragma once

#include <cstdint>

#include "chess/hooks.h"
#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::engine {
struct TParticleParams;
}

namespace korvane::game3d {

using engine::TPos;

// The wait state: WaitFlag is 1 while WaitForAnimation runs; the object whose arrival ends
// the wait (index 255 none; kind 0 .x piece, 1 MD2 piece, 10 effect, 22 none).
extern uint8_t WaitFlag;
extern uint8_t AwaitedIndex;
extern uint8_t AwaitedKind;
// Waits ended by their bound since the start (arrivals and fights).
extern int32_t WaitTimeouts;

// Renders frames, steps the physics and pumps messages until the awaited object arrives, with
// the wait cursor and the move list disabled. Timeout in seconds of engine time (0 none); a
// wait ended by it puts the awaited piece on its target square.
void WaitForAnimation(double timeout);
// Whether any figure walks (awaited or not), and every walking figure stood on its target at once
// (a scene no longer updated, a close): the walk ends there as if it had arrived.
bool AnyFigureWalking();
void StandWalkingFiguresOnTargets();
// Shows an accepted move: instantly outside the 3D view or above the animation slider's
// maximum, else walked or hopped (Style 4: by the options), waited for when Wait. The 2D board
// is ShowMoveOn2D's.
void AnimateMove(const chess::TAnimMove& move, bool wait);
// Plays move-stack entry N backwards: the castling rook first, the mover, the captured piece
// back on its square and its place beside the board freed, a promotion undone.
void AnimateMoveBack(int32_t n);
// The 2D board's half of showing a move (the host's board, when it has one): the board makes
// the move and shows a promoted piece on its target square.
void ShowMoveOn2D(const chess::TAnimMove& move);
// The 2D board's half of taking a shown move back: the board as it stood before the last move
// ShowMoveOn2D made, once (a hint is the one move shown on it and taken back). Restoring the
// board, rather than moving the piece back, also gives back its castling rights and en-passant
// square, which a backward move would lose.
void ShowMoveBackOn2D();

// The pieces' arrival and near events and a projectile's landing.
void FigureArrived(int32_t index, TPos square);
void FigureNearTarget(int32_t index, TPos square);
void EffectArrived(uint8_t kind, int32_t effectIndex, d3dx9::D3DXVECTOR3& point);

// The move sounds of the static sets (Colour's set decides): by board design, and one of the
// three at random; MoveSoundFor is the choice for r in 0..100.
void PlayMoveSound(int8_t colour);
int32_t MoveSoundOf(int8_t colour);  // -1 when Colour's set is animated
void PlayRandomMoveSound(int8_t colour);
int32_t MoveSoundFor(int32_t r);

// The particle effects of the scene's fights, made through the engine's catalogue. Observer,
// when set, is told each one made (tests).
struct TSceneEffect {
  uint8_t Kind = 0;
  int32_t Index = -1;
  d3dx9::D3DXVECTOR3 Position{0, 0, 0};
  uint8_t EmitMode = 0;
  bool HasParams = false;
  const engine::TParticleParams* Params = nullptr;  // valid during the call only
};
int32_t CreateSceneEffect(const d3dx9::D3DXVECTOR3& position, uint8_t kind, uint8_t emitMode,
                          const engine::TParticleParams* params);
extern void (*SceneEffectObserver)(const TSceneEffect& effect);

}  // namespace korvane::game3d
