// The engine's factories for boxes and lights.
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/light.h"
#include "scene/simple_obj.h"

namespace korvane::engine {

int32_t TEngine::CreateBox(const D3DVECTOR& Position, const D3DVECTOR& Rotation,
                           const D3DVECTOR& Size, int32_t Colour, bool Solid) {
  // The slot is taken first because the constructor needs it; it is also the returned index into
  // Boxes.
  const int32_t slot = TakeSlot(*this, KindBox, Boxes);
  auto* box = new TSObjCube(slot, Position, Rotation, Size, D3DCOLOR(Colour));
  Boxes[std::size_t(slot)] = box;
  box->Wireframe = !Solid;
  LogObject(KindBox, slot);
  return slot;
}

int32_t TEngine::CreateLight(const std::string& Name) {
  // The slot doubles as the device light index. Constructing the light leaves the device alone;
  // Apply sets and enables it.
  const int32_t slot = TakeSlot(*this, KindNone, Lights);
  Lights[std::size_t(slot)] = new TD3DLight(Name, slot);
  return slot;
}

}  // namespace korvane::engine
