// The values a caller hands to the older build's particle-effect catalogue
// (TEngine::CreateParticleEffect) with an effect: the canons' aim, target box and shot colour,
// and the picture of the freely textured sparkles. Zero-fill it and set what the effect reads.
// The current build has a record of its own (engine/particle_params.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

struct TParticleParams {
  // Longest picture name the record holds; a longer one is cut.
  static constexpr std::size_t MaxNameLength = 255;

  d3dx8::D3DXVECTOR3 Direction{0, 0, 0};  // canons: where the shots fly
  engine::TBoundingBox TargetBox;         // canons: a shot stops strictly inside it
  D3DCOLOR Color = 0;                     // canons: the shot colour; effect 30: the colour key
  char TextureName[MaxNameLength + 1] = {};  // effect 30: the picture

  // Stores Name, cut to MaxNameLength characters.
  void SetTextureName(std::string_view Name) {
    const std::size_t n = std::min(Name.size(), MaxNameLength);
    std::memcpy(TextureName, Name.data(), n);
    TextureName[n] = 0;
  }
  // The stored name; never reads past the field, even when a caller left it unterminated.
  std::string TextureNameString() const {
    return std::string(TextureName, strnlen(TextureName, MaxNameLength));
  }
};

}  // namespace korvane::d3d8
