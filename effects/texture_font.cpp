#include "effects/texture_font.h"

#include <stdexcept>

#include "effects/image.h"
#include "engine/engine.h"

namespace korvane::engine {

TD3DTextureFont::TD3DTextureFont(const std::string& AFontTexture, const std::string& AText,
                                 const D3DVECTOR& APosition, int32_t AColourKey,
                                 bool AAutoDelete, int32_t ALifetime, bool ACentred)
    : FontTexture(AFontTexture),
      ColourKey(AColourKey),
      Centred(ACentred),
      AutoDelete(AAutoDelete),
      Text(AText),
      X(APosition.x),
      Y(APosition.y),
      Lifetime(ALifetime) {
  RestoreDeviceObjects();
  Valid = true;
}

TD3DTextureFont::~TD3DTextureFont() { InvalidateDeviceObjects(); }

HRESULT TD3DTextureFont::RestoreDeviceObjects() {
  TextureIndex = TheEngine ? TheEngine->LoadTexture(FontTexture, true, vcl::TColor(ColourKey)) : -1;
  if (TextureIndex < 0) throw std::runtime_error("Can not create Texture Font");
  EngineTextureSize(TextureIndex, TextureWidth, TextureHeight);
  StartTime = TheEngine->TotalTime;
  return D3D_OK;
}

}  // namespace korvane::engine
