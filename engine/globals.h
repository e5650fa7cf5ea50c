// State shared by all 3D code, one instance each.
#pragma once

#include "platform/d3d9/d3d9types.h"

namespace korvane::engine {

// The result of the last Direct3D call whose result the engine or a scene object keeps
// (device creation, the frame's clears and present, texture and cube-map loading, vertex-buffer
// creation); each user tests it right after its own call.
extern d3d9::HRESULT LastResult;

}  // namespace korvane::engine
