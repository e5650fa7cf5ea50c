// The engine's waters: CreateWater makes one with its targets and the water effect.
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/simple_obj.h"
#include "scene/water.h"

namespace korvane::engine {

int32_t TEngine::CreateWater(float Height, const D3DVECTOR& Size) {
  if (!Device) return -1;
  const int32_t slot = TakeSlot(*this, KindWater, Waters);
  auto* water = new TD3DWater(Height, Size);
  if (!water->Usable()) {
    delete water;
    GiveBackSlot(Waters, slot);
    return -1;
  }
  // Without shaders the surface keeps its own colour (the fixed-function box).
  water->Surface->AddEffect(6, "Water");
  Waters[std::size_t(slot)] = water;
  return slot;
}

}  // namespace korvane::engine
