/*
 * Steps a frame animation according to its mode and computes the texture and screen coordinates
 * for drawing. StartAnimation sets the first frame and state, AdvanceAnimation then moves by at
 * most one step per call, and AnimationSourceRect turns the current frame into texels. The
 * animation's whole state lives in the caller's TAnimationData; the cell and background functions
 * depend on their arguments alone.
 */
#include "effects/animation_rules.h"

#include <cmath>

namespace korvane::engine {

void StartAnimation(TAnimationData& A, int32_t Frame) {
  if (Frame < 0 || Frame >= MaxAnimationFrames) return;
  A.StartFrame = Frame;
  switch (A.Mode) {
    case 1: case 2: case 3: case 7: case 9:
      A.CurrentFrame = int8_t(Frame);
      A.State = AnimRunning;
      break;
    // These modes run backwards from the last frame: 8 frames start at 7. Mode 6 stops at
    // StartFrame, mode 5 at 0.
    case 5: case 6:
      if (A.FrameCount >= 1 && A.FrameCount <= MaxAnimationFrames)
        A.CurrentFrame = int8_t(A.FrameCount - 1);
      A.State = AnimRunning;
      break;
    case 8:
      A.CurrentFrame = int8_t(Frame);
      A.State = AnimRising;
      break;
    default:  // 0, 4 and unknown modes
      break;
  }
}

namespace {

// Frame numbers stay in the signed byte: a step beyond 127 is not taken.
bool fits(int32_t frame) { return frame >= -128 && frame < MaxAnimationFrames; }

// The state changes even when the frame is refused.
void stepTo(TAnimationData& A, int32_t frame, uint8_t state) {
  if (fits(frame)) A.CurrentFrame = int8_t(frame);
  A.State = state;
}

}  // namespace

uint8_t AdvanceAnimation(TAnimationData& A, float Dt, TUniformSource Uniform) {
  if (A.Mode == 1) {
    A.State = AnimRunning;
    return A.State;
  }
  A.Elapsed += Dt;
  // The rate is tested before the division. At 10 frames per second, a step is due only once more
  // than 0.1 s has gathered.
  if (A.FramesPerSecond <= 0 || 1.0f / float(A.FramesPerSecond) >= A.Elapsed) return A.State;
  const int32_t frame = A.CurrentFrame;
  const int32_t last = A.FrameCount - 1;
  switch (A.Mode) {
    case 2:
    case 3:
      if (frame < last) stepTo(A, frame + 1, AnimRunning);
      else A.State = A.Mode == 2 ? AnimHeld : AnimEnded;
      break;
    case 5:
      if (frame > 0) stepTo(A, frame - 1, AnimRunning);
      else A.State = AnimHeld;
      break;
    case 6:
      if (frame > A.StartFrame) stepTo(A, frame - 1, AnimRunning);
      else A.State = AnimEnded;
      break;
    // The wrap returns to StartFrame, not to 0, and AnimWrapped stays until the next step is due.
    case 7:
      if (frame < last) stepTo(A, frame + 1, AnimRunning);
      else stepTo(A, A.StartFrame, AnimWrapped);
      break;
    // The end frames are not repeated at a turn: 3 frames from 0 show 0, 1, 2, 1, 0, 1. In any
    // other state nothing moves, so StartAnimation must come first.
    case 8:
      if (A.State == AnimFalling) {
        if (frame > A.StartFrame) stepTo(A, frame - 1, AnimFalling);
        else stepTo(A, frame + 1, AnimRising);
      } else if (A.State == AnimRising) {
        if (frame < last) stepTo(A, frame + 1, AnimRising);
        else stepTo(A, frame - 1, AnimFalling);
      }
      break;
    case 9:
      // Another frame than the one shown: with fewer than two frames there is none.
      if (A.FrameCount >= 2 && Uniform) {
        // Starting from the current frame forces at least one draw. Draws repeat until the frame
        // differs, so Uniform has to vary.
        int32_t r = frame;
        while (r == frame) r = int32_t(std::nearbyint(Uniform() * float(last)));
        stepTo(A, r, AnimRunning);
      }
      break;
    default:  // 0, 4 and unknown modes
      break;
  }
  // Surplus time is dropped: 0.25 s at 10 frames per second still advances one frame.
  A.Elapsed = 0;
  return A.State;
}

// Frame 7 in 3 columns lies in row 2, column 1, both counted from 0.
void AnimationCell(int32_t Frame, int32_t Columns, int32_t& Column, int32_t& Row) {
  if (Columns < 1) Columns = 1;
  Row = Frame / Columns;
  Column = Frame - Row * Columns;
}

// Frames lie side by side in a single row, each as high as the texture: frame 3 at width 64 spans
// 192 to 256.
TTexelRect AnimationSourceRect(const TAnimationData& A) {
  TTexelRect r;
  r.Left = int32_t(A.CurrentFrame) * A.FrameWidth;
  r.Top = 0;
  r.Right = r.Left + A.FrameWidth;
  r.Bottom = A.TextureHeight;
  return r;
}

void BackgroundTexCoords(uint32_t ViewWidth, uint32_t ViewHeight, int32_t TextureWidth,
                         int32_t TextureHeight, bool TileTexels, float& U, float& V) {
  // The picture is stretched once over the view unless tiling applies; 800 pixels over a 256 texel
  // texture give U = 3.125.
  U = V = 1;
  if (!TileTexels || TextureWidth <= 0 || TextureHeight <= 0) return;
  U = float(ViewWidth) / float(TextureWidth);
  V = float(ViewHeight) / float(TextureHeight);
}

void BackgroundQuad(uint32_t ViewWidth, uint32_t ViewHeight, float U, float V,
                    TScreenCorner Corners[4]) {
  // Direct3D 8 puts pixel centres at whole coordinates, so the half-pixel shift aligns texels with
  // pixels. The corners follow triangle strip order.
  const float right = float(ViewWidth) - 0.5f, bottom = float(ViewHeight) - 0.5f;
  Corners[0] = {-0.5f, -0.5f, 0, 0};
  Corners[1] = {right, -0.5f, U, 0};
  Corners[2] = {-0.5f, bottom, 0, V};
  Corners[3] = {right, bottom, U, V};
}

}  // namespace korvane::engine
