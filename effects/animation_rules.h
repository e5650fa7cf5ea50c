// The rules of a flip-book animation over a texture atlas, free of the engine: how a run starts,
// how it steps with the frame time in each play mode, and where the current frame lies in the
// atlas. The engine's animation (effects/image.h) and the older build's animation keep their
// state in a TAnimationData and call these. At the end, the screen background's quad, which both
// builds' backgrounds lay out with it.
#pragma once

#include <cstdint>

namespace korvane::engine {

// Play modes: 0 and 4 no stepping (time still runs and is reset each period), 1 still, 2 forward
// then hold, 3 forward then end, 5 backward to frame 0 then hold, 6 backward to StartFrame then
// end, 7 loop, 8 ping-pong between StartFrame and the last frame, 9 random frames.

// Run states, which the owner of the animation gives their effect.
enum : uint8_t {
  AnimWrapped = 0,  // a loop has just wrapped (or nothing has run yet)
  AnimEnded = 1,    // a run ended: back to the idle animation
  AnimHeld = 2,     // a run ended and holds its last frame
  AnimRunning = 3,
  AnimFalling = 4,  // ping-pong going down
  AnimRising = 5,   // ping-pong going up
};

// Frames are numbered row by row and held in a signed byte.
constexpr int32_t MaxAnimationFrames = 128;

struct TAnimationData {
  int8_t CurrentFrame = 0;
  uint8_t Mode = 1;
  uint8_t Spare = 0;
  int8_t FramesPerSecond = 5;
  int32_t Texture = -1;  // engine texture index
  float Elapsed = 0;     // seconds since the last step
  int32_t StartFrame = 0;
  int32_t TextureWidth = 0, TextureHeight = 0;
  int32_t FrameWidth = 0, FrameHeight = 0;  // TextureWidth div Columns, TextureHeight div Rows
  int32_t Columns = 1, Rows = 1;
  int32_t FrameCount = 1;
  uint8_t State = AnimWrapped;
};

// A uniform number in [0, 1) from the program's shared generator.
using TUniformSource = float (*)();

// Restarts a run at Frame (in every mode StartFrame := Frame). A frame outside 0..127 changes
// nothing.
void StartAnimation(TAnimationData& A, int32_t Frame);
// One call per drawn frame with the frame time Dt: at most one step, and only when more than
// one period has passed since the last (Elapsed then restarts at 0). Returns the run state.
// Step rates of 0 or below never step; a random animation of fewer than two frames never steps.
uint8_t AdvanceAnimation(TAnimationData& A, float Dt, TUniformSource Uniform);
// Column and row of Frame in an atlas of Columns columns (at least 1).
void AnimationCell(int32_t Frame, int32_t Columns, int32_t& Column, int32_t& Row);

// Left and top inclusive, right and bottom exclusive, in texels.
struct TTexelRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The current frame's texels when the atlas is one row of frames (sprite sheets).
TTexelRect AnimationSourceRect(const TAnimationData& A);

// One corner of the screen background: pixel position and texture coordinates.
struct TScreenCorner {
  float X = 0, Y = 0, U = 0, V = 0;
};
// The largest texture coordinates of a background: with TileTexels the viewport over the
// texture size, so that one texel covers one pixel and the picture repeats; else, or for a
// texture of no size (it did not load), (1, 1).
void BackgroundTexCoords(uint32_t ViewWidth, uint32_t ViewHeight, int32_t TextureWidth,
                         int32_t TextureHeight, bool TileTexels, float& U, float& V);
// The background's quad over a ViewWidth x ViewHeight viewport as a triangle strip (top left,
// top right, bottom left, bottom right), shifted by half a pixel so that texel centres fall on
// pixel centres. A viewport of 0 x 0 gives a degenerate quad.
void BackgroundQuad(uint32_t ViewWidth, uint32_t ViewHeight, float U, float V,
                    TScreenCorner Corners[4]);

}  // namespace korvane::engine
