// The values a caller hands to the particle-effect catalogue (TEngine::CreateParticleEffect)
// to adjust an effect. Zero-fill it and set what the effect kind reads.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3d9/d3d9types.h"

namespace korvane::engine {

struct TParticleParams {
  int32_t Count = 0;            // particle count of kind 32
  D3DVECTOR Direction{0, 0, 0};  // smoke (kind 2) and shots (27, 28)
  float Beam[6] = {};           // shot values of kinds 27 and 28 (a target box)
  uint32_t Colour = 0;          // ARGB; the colour key of kind 32's texture
  float Value1 = 0, Value2 = 0;
  float Factor1 = 0, Factor2 = 0, Factor3 = 0;
  char TextureName[41] = {};    // replaces the kind's texture; at most 40 characters
  char Texture2Name[41] = {};   // second texture of kind 12

  // Stores a name cut to 40 characters.
  static void SetName(char (&Field)[41], const std::string& Name) {
    const std::size_t n = Name.size() < 40 ? Name.size() : 40;
    std::memcpy(Field, Name.data(), n);
    Field[n] = 0;
  }
};
static_assert(sizeof(TParticleParams) == 148);

}  // namespace korvane::engine
