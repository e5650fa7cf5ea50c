// The Direct3D 8 device: each call translated onto the Direct3D 9 device front underneath.
#include "platform/d3d8/bridge.h"
#include "platform/d3d8/objects8.h"
#include "platform/d3d9/front.h"
#include "platform/d3d9/null_backend.h"

namespace korvane::d3d8 {

namespace {

// Render states of Direct3D 8 that mean the same in Direct3D 9. Those Direct3D 9 dropped
// (LINEPATTERN, ZVISIBLE, EDGEANTIALIAS, ZBIAS, SOFTWAREVERTEXPROCESSING, PATCHSEGMENTS) and
// numbers Direct3D 8 does not have are refused.
bool IsRenderState8(DWORD s) {
  switch (s) {
    case 7: case 8: case 9: case 14: case 15: case 16: case 19: case 20: case 22: case 23:
    case 24: case 25: case 26: case 27: case 28: case 29: case 34: case 35: case 36: case 37:
    case 38: case 48: case 52: case 53: case 54: case 55: case 56: case 57: case 58: case 59:
    case 60: case 139: case 140: case 141: case 142: case 143: case 145: case 146: case 147:
    case 148: case 151: case 152: case 165: case 166: case 167: case 168: case 170: case 171:
    case 172: case 173:
      return true;
    default:
      // Two unbroken runs are tested as ranges. The numbers at their edges, 138, 153 and 164, are
      // in neither the ranges nor the cases and are refused.
      return (s >= 128 && s <= 137) || (s >= 154 && s <= 163);
  }
}

// The sampler state a Direct3D 8 stage state became, or 0 for a state that stayed a stage state.
DWORD SamplerStateOf(DWORD type) {
  // The two enumerations number these states differently, so each is translated by name. Direct3D
  // 9 numbers its sampler states from 1, which leaves 0 free to mean none.
  switch (type) {
    case D3DTSS_ADDRESSU: return d3d9::D3DSAMP_ADDRESSU;
    case D3DTSS_ADDRESSV: return d3d9::D3DSAMP_ADDRESSV;
    case D3DTSS_ADDRESSW: return d3d9::D3DSAMP_ADDRESSW;
    case D3DTSS_BORDERCOLOR: return d3d9::D3DSAMP_BORDERCOLOR;
    case D3DTSS_MAGFILTER: return d3d9::D3DSAMP_MAGFILTER;
    case D3DTSS_MINFILTER: return d3d9::D3DSAMP_MINFILTER;
    case D3DTSS_MIPFILTER: return d3d9::D3DSAMP_MIPFILTER;
    case D3DTSS_MIPMAPLODBIAS: return d3d9::D3DSAMP_MIPMAPLODBIAS;
    case D3DTSS_MAXMIPLEVEL: return d3d9::D3DSAMP_MAXMIPLEVEL;
    case D3DTSS_MAXANISOTROPY: return d3d9::D3DSAMP_MAXANISOTROPY;
    default: return 0;
  }
}

// Callers test this before SamplerStateOf, whose 0 does not tell a true stage state from a number
// Direct3D 8 lacks.
bool IsStageState8(DWORD type) { return type >= 1 && type <= 28 && type != 12; }

// The cast is unchecked: it holds only for blocks made by the device front, whose own class has
// the bind count used here.
d3d9::StateBlock* FrontBlock(d3d9::IDirect3DStateBlock9* block) {
  return static_cast<d3d9::StateBlock*>(block);
}

}  // namespace

// Takes over the caller's reference to inner, with no AddRef, while the Direct3D 8 object gets a
// reference of its own. The destructor gives back both.
Device8::Device8(Direct3D8* d3d, d3d9::IDirect3DDevice9* inner, bool null)
    : d3d_(d3d), inner_(inner), null_(null) {
  d3d_->AddRef();
}

Device8::~Device8() {
  // Drops the blocks the application never deleted, while the device they were made on is still
  // held. Slots of deleted tokens have a null block.
  for (Token& t : tokens_)
    if (t.block) t.block->DropBind();
  inner_->Release();
  d3d_->Release();
}

ULONG Device8::Release() {
  // A Release that comes in while the destructor runs finds 0 here, so the count cannot wrap and
  // the object is not deleted twice.
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

HRESULT Device8::GetDirect3D(IDirect3D8** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  // The caller gets a reference of its own and must release it.
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device8::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  d3d9::D3DCAPS9 c{};
  HRESULT hr = inner_->GetDeviceCaps(&c);
  // On failure the caller's structure stays as it was.
  if (SUCCEEDED(hr)) *caps = ToCaps8(c);
  return hr;
}

HRESULT Device8::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  // The inner device works on a converted copy. Only a successful reset writes back to the
  // caller's parameters, so a failed one leaves them as given.
  d3d9::D3DPRESENT_PARAMETERS p = ToParams9(*params);
  HRESULT hr = inner_->Reset(&p);
  if (SUCCEEDED(hr)) {
    CopyBack(p, *params);
    // A reset unbinds the indices, so the base kept beside them returns to its default too.
    baseVertex_ = 0;
  }
  // The reset ends a recording whether it succeeded or not.
  if (hr != D3DERR_INVALIDCALL) recording_ = false;
  return hr;
}

HRESULT Device8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                               IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  // The leading 0 is the swap chain, an argument Direct3D 8 does not have: its device's back
  // buffers belong to the first chain.
  HRESULT hr = inner_->GetBackBuffer(0, index, type, &inner);
  if (SUCCEEDED(hr)) *surface = new Surface8(this, inner);
  return hr;
}

// ---- Resources

HRESULT Device8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  d3d9::IDirect3DTexture9* inner = nullptr;
  // No branch on failure is needed: inner then stays null, and Wrap turns null into null, so the
  // caller never reads a stale pointer. On success Wrap takes over the one reference. The last
  // argument, a shared handle, exists only in Direct3D 9.
  HRESULT hr = inner_->CreateTexture(width, height, levels, usage, format, pool, &inner, nullptr);
  *texture = Wrap(this, inner);
  return hr;
}

HRESULT Device8::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DCubeTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  d3d9::IDirect3DCubeTexture9* inner = nullptr;
  HRESULT hr = inner_->CreateCubeTexture(edge, levels, usage, format, pool, &inner, nullptr);
  *texture = Wrap(this, inner);
  return hr;
}

HRESULT Device8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  d3d9::IDirect3DVertexBuffer9* inner = nullptr;
  // The same pattern as CreateTexture: a refused buffer comes back as null along with the error.
  HRESULT hr = inner_->CreateVertexBuffer(length, usage, fvf, pool, &inner, nullptr);
  *buffer = Wrap(this, inner);
  return hr;
}

HRESULT Device8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  d3d9::IDirect3DIndexBuffer9* inner = nullptr;
  HRESULT hr = inner_->CreateIndexBuffer(length, usage, format, pool, &inner, nullptr);
  *buffer = Wrap(this, inner);
  return hr;
}

HRESULT Device8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, BOOL lockable,
                                    IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  // Direct3D 9 asks for a multisample quality after the type; 0 is the lowest level.
  HRESULT hr = inner_->CreateRenderTarget(width, height, format, multisample, 0, lockable,
                                          &inner, nullptr);
  if (SUCCEEDED(hr) && inner) *surface = new Surface8(this, inner);
  return hr;
}

HRESULT Device8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                           D3DMULTISAMPLE_TYPE multisample,
                                           IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  // The FALSE is Direct3D 9's discard flag: the depth contents must outlive the binding of another
  // depth surface, as Direct3D 8 has no way to ask for less.
  HRESULT hr = inner_->CreateDepthStencilSurface(width, height, format, multisample, 0, FALSE,
                                                 &inner, nullptr);
  if (SUCCEEDED(hr) && inner) *surface = new Surface8(this, inner);
  return hr;
}

// ---- Targets

HRESULT Device8::SetRenderTarget(IDirect3DSurface8* renderTarget,
                                 IDirect3DSurface8* depthStencil) {
  // What was bound, to go back to when the depth surface is refused after the colour one took.
  d3d9::IDirect3DSurface9* oldTarget = nullptr;
  d3d9::D3DVIEWPORT9 oldViewport{};
  // This hands out a reference, which also keeps the old target alive until a possible rollback.
  // It is released at the end on every path.
  inner_->GetRenderTarget(0, &oldTarget);
  inner_->GetViewport(&oldViewport);
  HRESULT hr = D3D_OK;
  // A null colour surface skips this call, so hr stays D3D_OK and only the depth surface changes.
  if (renderTarget) hr = inner_->SetRenderTarget(0, d3d8::Inner(renderTarget));
  if (SUCCEEDED(hr)) {
    hr = inner_->SetDepthStencilSurface(d3d8::Inner(depthStencil));
    // With no colour surface given there is nothing to undo. The rollback's own results are
    // ignored, so the caller sees why the depth surface was refused.
    if (FAILED(hr) && renderTarget) {
      inner_->SetRenderTarget(0, oldTarget);
      // Must follow the target: setting a render target resets the viewport to the whole surface,
      // which would overwrite a viewport restored earlier.
      inner_->SetViewport(&oldViewport);
    }
  }
  if (oldTarget) oldTarget->Release();
  return hr;
}

HRESULT Device8::GetRenderTarget(IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  HRESULT hr = inner_->GetRenderTarget(0, &inner);
  // Each call makes a new wrapper, so two calls for the same target give different pointers; do
  // not compare them to see whether the target changed.
  if (SUCCEEDED(hr) && inner) *surface = new Surface8(this, inner);
  return hr;
}

HRESULT Device8::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  // With no depth surface bound, Direct3D 9 answers with an error and the caller gets null.
  HRESULT hr = inner_->GetDepthStencilSurface(&inner);
  if (SUCCEEDED(hr) && inner) *surface = new Surface8(this, inner);
  return hr;
}

// ---- States

HRESULT Device8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (!IsRenderState8(state)) return D3DERR_INVALIDCALL;
  return inner_->SetRenderState(state, value);
}

HRESULT Device8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!IsRenderState8(state)) return D3DERR_INVALIDCALL;
  return inner_->GetRenderState(state, value);
}

HRESULT Device8::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  // Direct3D 9 accepts sampler numbers beyond the Direct3D 8 stages, so the limit has to be kept
  // here.
  if (stage >= D3DMAXSTAGES8) return D3DERR_INVALIDCALL;
  return inner_->SetTexture(stage, d3d8::Inner(texture));
}

HRESULT Device8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                      DWORD* value) {
  if (stage >= D3DMAXSTAGES8 || !IsStageState8(type)) return D3DERR_INVALIDCALL;
  // A nonzero result is the sampler state to read: D3DTSS_MAGFILTER, for one, is read as
  // D3DSAMP_MAGFILTER. With 0 the type is passed on unchanged as a stage state.
  if (DWORD sampler = SamplerStateOf(type))
    return inner_->GetSamplerState(stage, d3d9::D3DSAMPLERSTATETYPE(sampler), value);
  return inner_->GetTextureStageState(stage, d3d9::D3DTEXTURESTAGESTATETYPE(type), value);
}

HRESULT Device8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3DMAXSTAGES8 || !IsStageState8(type)) return D3DERR_INVALIDCALL;
  // Must route exactly as GetTextureStageState does, or a value set here would be read back from
  // another place.
  if (DWORD sampler = SamplerStateOf(type))
    return inner_->SetSamplerState(stage, d3d9::D3DSAMPLERSTATETYPE(sampler), value);
  return inner_->SetTextureStageState(stage, d3d9::D3DTEXTURESTAGESTATETYPE(type), value);
}

// ---- Vertex input

HRESULT Device8::SetVertexShader(DWORD handle) {
  // Handles of programmable shaders have the lowest bit set; none is ever made here.
  if (handle & D3DFVF_RESERVED0) return D3DERR_INVALIDCALL;
  return inner_->SetFVF(handle);
}

HRESULT Device8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // The 0 is the byte offset into the stream, which Direct3D 8 cannot give.
  return inner_->SetStreamSource(stream, d3d8::Inner(buffer), 0, stride);
}

HRESULT Device8::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  // Direct3D 9 takes the base vertex with each indexed draw, not here, so the device has to
  // remember it. A refused buffer leaves the old base in force.
  HRESULT hr = inner_->SetIndices(d3d8::Inner(buffer));
  if (FAILED(hr)) return hr;
  // While a block is recorded, calls are noted and not carried out, so the base goes to the block
  // and the current one stays. If the base is 0 and SetIndices(buffer, 100) is recorded, it stays
  // 0 until the block is applied.
  if (recording_) {
    recordedBase_ = true;
    recordedBaseValue_ = baseVertexIndex;
  } else {
    baseVertex_ = baseVertexIndex;
  }
  return hr;
}

// ---- State blocks

Device8::Token* Device8::FindToken(DWORD token) {
  // A token is its slot number plus 1, which keeps 0 invalid. An emptied slot has a null block, so
  // a deleted token is refused until its slot is used again.
  if (token == 0 || token > tokens_.size() || !tokens_[token - 1].block) return nullptr;
  return &tokens_[token - 1];
}

UINT Device8::LiveTokens() const {
  UINT n = 0;
  for (const Token& t : tokens_) n += t.block != nullptr;
  return n;
}

HRESULT Device8::BeginStateBlock() {
  HRESULT hr = inner_->BeginStateBlock();
  if (SUCCEEDED(hr)) {
    recording_ = true;
    // Otherwise a base from an earlier recording would end up in a block that never set indices.
    recordedBase_ = false;
  }
  return hr;
}

HRESULT Device8::EndStateBlock(DWORD* token) {
  if (!token) return D3DERR_INVALIDCALL;
  d3d9::IDirect3DStateBlock9* block = nullptr;
  HRESULT hr = inner_->EndStateBlock(&block);
  if (FAILED(hr)) return hr;
  recording_ = false;
  // Held as the device's own from now on: a bind in place of the application's reference.
  d3d9::StateBlock* front = FrontBlock(block);
  // The bind comes before the Release, so the block is never without a holder in between.
  front->AddBind();
  block->Release();
  // The first empty slot is reused: with tokens 1, 2 and 3 alive, deleting 2 makes the next block
  // token 2 again, and without a gap it becomes 4.
  std::size_t slot = 0;
  while (slot < tokens_.size() && tokens_[slot].block) ++slot;
  if (slot == tokens_.size()) tokens_.emplace_back();
  tokens_[slot] = Token{front, recordedBase_, recordedBaseValue_};
  *token = DWORD(slot + 1);
  return D3D_OK;
}

HRESULT Device8::ApplyStateBlock(DWORD token) {
  Token* t = FindToken(token);
  if (!t) return D3DERR_INVALIDCALL;
  HRESULT hr = t->block->Apply();
  // The inner block knows nothing of the base, so it is restored here, and only if the recording
  // called SetIndices.
  if (SUCCEEDED(hr) && t->hasBase) baseVertex_ = t->base;
  return hr;
}

HRESULT Device8::CaptureStateBlock(DWORD token) {
  Token* t = FindToken(token);
  if (!t) return D3DERR_INVALIDCALL;
  HRESULT hr = t->block->Capture();
  // Mirrors Apply: only a block that holds a base refreshes it from the current one.
  if (SUCCEEDED(hr) && t->hasBase) t->base = baseVertex_;
  return hr;
}

HRESULT Device8::DeleteStateBlock(DWORD token) {
  Token* t = FindToken(token);
  // The forced failure is for the null backend only. It returns before anything is dropped, so the
  // token stays usable and LiveTokens still counts it.
  if (!t || (null_ && d3d9::NullConfig().failStateBlockDeletion)) return D3DERR_INVALIDCALL;
  t->block->DropBind();
  *t = Token{};
  return D3D_OK;
}

}  // namespace korvane::d3d8
