// Effects: a text file of GLSL shaders with named techniques, passes and parameters (the format
// is written down in README.md), compiled into device programs and driven as ID3DXEffect.
#pragma once

#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::d3dx9 {

using d3d9::D3DLIGHT9;
using d3d9::D3DMATERIAL9;
using d3d9::D3DMATRIX;
using d3d9::IDirect3DBaseTexture9;
using d3d9::IDirect3DDevice9;

// A parameter or technique of an effect; null when there is none.
using D3DXHANDLE = const char*;

// Begin flags: by default Begin keeps the states the passes set and End puts them back.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1, D3DXFX_DONOTSAVESHADERSTATE = 2,
                D3DXFX_DONOTSAVESAMPLERSTATE = 4;

// Preprocessor definitions, include handlers and effect pools exist only so calls read as
// usual: effects here take none (a non-null one is refused).
struct D3DXMACRO {
  const char* Name;
  const char* Definition;
};
class ID3DXInclude;
class ID3DXEffectPool;

// Where an effect sends the states of its passes instead of the device.
class ID3DXEffectStateManager : public d3d9::IUnknown {
 public:
  virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
  virtual HRESULT SetTransform(d3d9::D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT SetRenderState(d3d9::D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, d3d9::D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, d3d9::D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetNPatchMode(float segments) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT SetVertexShader(d3d9::IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
  virtual HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) = 0;
  virtual HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
  virtual HRESULT SetPixelShader(d3d9::IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
  virtual HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) = 0;
  virtual HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
};

class ID3DXEffect : public d3d9::IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;

  // Parameters: by name under a structure or array element (null parent: the top level; "a.b"
  // walks members), and array elements by index. Null for a name or index that is not there.
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
  virtual D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) = 0;
  // Values: floats, ints and Booleans (4 bytes each), vectors and matrices as Direct3D lays
  // them out. SetValue takes at most the parameter's size; textures only on samplers.
  virtual HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes) = 0;
  virtual HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
  virtual HRESULT SetInt(D3DXHANDLE parameter, int value) = 0;
  virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
  virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
  virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
  virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;

  // Techniques and passes.
  virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
  virtual D3DXHANDLE GetTechnique(UINT index) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;
  virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
  // Begin answers the pass count of the current technique. A pass is applied by Pass(i) (until
  // the next Pass or End) or by BeginPass(i) ... EndPass(); values set inside a pass reach the
  // next draw without CommitChanges, which exists for callers that use it.
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT Pass(UINT pass) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  virtual HRESULT SetStateManager(ID3DXEffectStateManager* manager) = 0;
  virtual HRESULT GetStateManager(ID3DXEffectStateManager** manager) = 0;
};

// Reads, checks and compiles an effect file (the name without regard to case in its folder).
// On failure: D3DXERR_INVALIDDATA for a file that does not parse or compile, with the messages
// ("file(line): text") in *errors when errors is given; D3DERR_INVALIDCALL for bad arguments;
// E_FAIL for a file that cannot be read. defines, include and pool must be null.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* file, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
// The same from text in memory; `name` only labels the messages.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);

}  // namespace korvane::d3dx9
