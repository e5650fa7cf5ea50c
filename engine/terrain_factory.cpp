// The terrain factory: the heightmap picture is read by its file name, the terrain built from it
// and the picture freed again, whatever happened.
#include <exception>
#include <memory>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/vcl/graphics.h"
#include "scene/terrain.h"

namespace korvane::engine {

int32_t TEngine::CreateTerrain(const std::string& HeightmapName, const std::string& TextureName,
                               const D3DVECTOR& Origin, float HeightScale, float ScaleX,
                               float ScaleZ, int32_t GridX, int32_t GridZ, float TexRepeatU,
                               float TexRepeatV, bool GridIsCount, bool Centre, uint8_t Group) {
  // Only the file name counts: the picture comes from Textures/ or the data pack.
  const std::size_t slash = HeightmapName.find_last_of("/\\");
  const std::string file =
      slash == std::string::npos ? HeightmapName : HeightmapName.substr(slash + 1);
  vcl::TBitmap* raw = nullptr;
  const bool loaded = LoadPictureBitmap(raw, file, false, 0);
  std::unique_ptr<vcl::TBitmap> picture(raw);
  if (!loaded) return -1;

  const int32_t slot = TakeSlot(*this, KindTerrain, Terrains);
  auto* terrain = new TD3DTerrain(Origin, slot, Group);
  Terrains[std::size_t(slot)] = terrain;
  const int32_t texture = TextureName.empty() ? -1 : LoadTexture(TextureName, false, 0);
  bool built = false;
  try {
    built = terrain->Build(picture.get(), texture, TexRepeatU, TexRepeatV, HeightScale, ScaleX,
                           ScaleZ, GridX, GridZ, GridIsCount, Centre);
  } catch (...) {
    Terrains[std::size_t(slot)] = nullptr;
    delete terrain;
    GiveBackSlot(Terrains, slot);
    throw;
  }
  if (!built) {
    Terrains[std::size_t(slot)] = nullptr;
    delete terrain;
    GiveBackSlot(Terrains, slot);
    return -1;
  }
  LogObject(KindTerrain, slot);
  return slot;
}

}  // namespace korvane::engine
