/*
 * Defines the one shared Direct3D result, which starts out as success.
 */
#include "engine/globals.h"

namespace korvane::engine {

d3d9::HRESULT LastResult = d3d9::D3D_OK;

}  // namespace korvane::engine
