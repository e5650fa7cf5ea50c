// Showing a move on the older game's figures: the mover slides along the board or flies over an
// apex and descends, the game renders until it arrives (the waits), and a stored move is played
// backwards. The 2D board's half of a shown move, too.
#pragma once

#include <cstdint>

#include "chess/hooks.h"

namespace korvane::d3d8 {

// The record of a shown move: from and to squares, the promotion piece (signed code, 0 none)
// and the lift mode (0 slide, 1 low lift, 2 high lift, 3 lift by 2.5 x piece size, 4 chosen by
// the piece).
using chess::TAnimMove;

// Shows a move on the figures: animated while the speed slider is below its maximum in 3D,
// else at once; with On2D also on the 2D board; with Wait the game renders until the mover
// has arrived.
void AnimateMove(const TAnimMove& Move, bool On2D, bool Wait);
// Plays move-stack entry N backwards: the castling rook, the mover, the captured figure back
// from its place, a promotion undone; with On2D the 2D board as it stood before.
void AnimateMoveBack(int32_t N, bool On2D);

// The wait for an arrival: the awaited figure, and the end of the wait (what an arrival report
// does when it names the awaited object).
void AwaitFigure(int32_t Index);
void EndAnimationWait();
// Renders frames, steps the physics and processes messages until the awaited object arrives
// (Milliseconds 0), or for at most that long; the move list is disabled meanwhile. A figure
// that does not arrive within Bound seconds of engine time is put on its target and the wait
// ends ("wait bound" in the engine's log).
void WaitForAnimation(int32_t Milliseconds, double Bound = chess::AnimationWaitBound);
// Awaits, one by one, every figure still walking (a move may set more than its mover going);
// one that no frame would move on any more stands on its target at once.
void AwaitEveryWalk();
// Renders frames, steps the physics and processes messages for that long (engine time).
void WaitRendering(int32_t Milliseconds);
// One of the two waits above runs: a figure walks, fights, falls or is shown, and the figures
// stand where the move's steps put them, not yet where the board says.
bool FigureWaitRunning();

}  // namespace korvane::d3d8
