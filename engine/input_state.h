// The mouse as the main window's handlers see it, read by the engine's frame: one record that
// both builds' engines share.
#pragma once

#include <cstdint>

namespace korvane::engine {

struct TMouseState {
  int32_t X = 0, Y = 0;          // client coordinates
  int32_t PrevX = 0, PrevY = 0;  // at the previous evaluation
  bool Left = false, Right = false, Middle = false;
  int32_t Wheel = 0;  // raw wParam of the last wheel message; positive forward
  int32_t Spare[3] = {};
};
extern TMouseState MouseState;

}  // namespace korvane::engine
