// Scene "shadows" of d3d8-viewer: three pieces of the generated set standing on a plane, lit
// from the upper left by one light, casting stencil shadows toward the lower right; S switches
// the shadows off and on, L moves the light to the other side.
#pragma once

#include "d3d8/engine.h"

namespace korvane::viewer {

void BuildShadows(d3d8::TEngine& engine);
void KeyShadows(d3d8::TEngine& engine, unsigned key);
void DrawShadows(d3d8::TEngine& engine);  // the plane, before the objects and their shadows

}  // namespace korvane::viewer
