// One compiled effect of the engine's effect catalogue with the parameters the engine fills
// before each draw: for each effect kind a fixed list of (value code, parameter handle) pairs,
// bound by name when the effect is made. Also the effect state manager that changes nothing.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9effect.h"

namespace korvane::engine {

using d3dx9::D3DXHANDLE;
using d3dx9::ID3DXEffect;

struct TEffectParam {
  uint8_t Code = 0;              // which engine value goes into the parameter
  D3DXHANDLE Handle = nullptr;   // null when the effect does not declare the name
};
using TArrEffectParam = std::vector<TEffectParam>;

// The effect catalogue: the file of each kind 0-9 in the Shader folder and the lowest vertex and
// pixel shader versions it needs (major + minor / 10). Null for any other kind.
struct TEffectCatalogueEntry {
  const char* File;
  float MinVS, MinPS;
};
const TEffectCatalogueEntry* EffectCatalogueEntry(uint8_t Kind);

class TEffectFile {
 public:
  // Keeps a reference to Effect and binds the parameters of Kind.
  TEffectFile(ID3DXEffect* Effect, uint8_t Kind);
  virtual ~TEffectFile();
  TEffectFile(const TEffectFile&) = delete;
  TEffectFile& operator=(const TEffectFile&) = delete;

  // The effect with a reference added for the caller.
  void GetEffect(ID3DXEffect*& E) const;
  uint8_t GetKind() const { return Kind; }
  // The list itself: changes through it change the effect's list.
  TArrEffectParam& GetParams() { return Params; }
  HRESULT OnLostDevice() { return Effect ? Effect->OnLostDevice() : D3D_OK; }
  HRESULT OnResetDevice() { return Effect ? Effect->OnResetDevice() : D3D_OK; }

 private:
  // Sizes Params to the kind's list and looks every name up (a kind above 9 binds nothing).
  void BindParameters();

  ID3DXEffect* Effect = nullptr;
  uint8_t Kind = 0;
  TArrEffectParam Params;
};

// An effect state manager whose every call succeeds and changes nothing; its reference count
// does not count.
class TEffectStateManager final : public d3dx9::ID3DXEffectStateManager {
 public:
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryInterface(const void*, void**) override { return D3D_OK; }
  HRESULT SetTransform(d3d9::D3DTRANSFORMSTATETYPE, const d3d9::D3DMATRIX*) override { return D3D_OK; }
  HRESULT SetMaterial(const d3d9::D3DMATERIAL9*) override { return D3D_OK; }
  HRESULT SetLight(DWORD, const d3d9::D3DLIGHT9*) override { return D3D_OK; }
  HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
  HRESULT SetRenderState(d3d9::D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT SetTexture(DWORD, d3d9::IDirect3DBaseTexture9*) override { return D3D_OK; }
  HRESULT SetTextureStageState(DWORD, d3d9::D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT SetSamplerState(DWORD, d3d9::D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT SetNPatchMode(float) override { return D3D_OK; }
  HRESULT SetFVF(DWORD) override { return D3D_OK; }
  HRESULT SetVertexShader(d3d9::IDirect3DVertexShader9*) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
  HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShader(d3d9::IDirect3DPixelShader9*) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return D3D_OK; }
  HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return D3D_OK; }
};

}  // namespace korvane::engine
