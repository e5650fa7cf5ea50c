// The values an object hands to its effect before a draw: one shared record, `EffectParams`,
// that every object fills and the engine's SetEffectParams uploads through the (code, handle)
// pairs of the effect's parameter list (scene/effect_file.h).
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

struct TEffectParams {
  int32_t EffectIndex = -1;  // index in the engine's EffectFiles; -1 no effect
  float F0 = 0, F1 = 0, F2 = 0, F3 = 0, F4 = 0;  // free scalars (codes 0-4)
  int32_t B0 = 0;                                // free switch (code 13)
  D3DVECTOR V0{}, V1{}, V2{}, V3{}, V4{};        // free vectors (codes 5-9)
  D3DMATRIX M0{}, M1{}, M2{};                    // free matrices (codes 10-12)
  D3DMATRIX World{};
  D3DMATERIAL9 Material{};
  // Indices into the engine's Textures (CubeTex: into CubicEnvs); -1 none.
  int32_t Tex0 = -1, Tex1 = -1, Tex2 = -1, CubeTex = -1;
  int32_t Tex4 = -1, Tex5 = -1, Tex6 = -1, Tex7 = -1, Tex8 = -1, Tex9 = -1;
  // Textures given directly (render targets), null none.
  d3d9::IDirect3DTexture9* TexIntf0 = nullptr;
  d3d9::IDirect3DTexture9* TexIntf1 = nullptr;
  d3d9::IDirect3DTexture9* TexIntf2 = nullptr;
  float ScaleBias[2] = {0, 0};  // parallax scale and bias
  std::string Technique;        // the technique the object draws with
};

// The shared record. "Clearing" it means giving it the values above: no effect and no texture
// indices, so that a texture slot an object leaves alone never binds texture 0 by accident.
extern TEffectParams EffectParams;
void ClearEffectParams(TEffectParams& Params);

}  // namespace korvane::engine
