// The sprite core: states saved and set around the sprite's draws, and the rectangles drawn as
// pre-transformed vertices.
#include "platform/d3dx9/sprite_core.h"

#include <cmath>
#include <iterator>

namespace korvane::d3dx9 {

using namespace d3d9;

namespace {

// Begin saves and sets these in table order, and End puts them back from the same indices of
// Saved::render.
constexpr DWORD kRenderStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,      D3DRS_BLENDOP,
    D3DRS_ALPHATESTENABLE,  D3DRS_ALPHAFUNC,    D3DRS_ALPHAREF,       D3DRS_ZENABLE,
    D3DRS_CULLMODE,         D3DRS_FILLMODE,     D3DRS_LIGHTING,       D3DRS_FOGENABLE,
    D3DRS_STENCILENABLE,    D3DRS_SPECULARENABLE, D3DRS_COLORWRITEENABLE, D3DRS_VERTEXBLEND,
};
// Entry i is the value for kRenderStates[i]. The assert below compares only the lengths, so a
// state inserted in one table must go at the same place in the other.
constexpr DWORD kRenderValues[] = {
    TRUE,  D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD,
    TRUE,  D3DCMP_GREATER,    0,                    D3DZB_FALSE,
    D3DCULL_NONE, D3DFILL_SOLID, FALSE,             FALSE,
    FALSE, FALSE,             0xF,                  D3DVBF_DISABLE,
};
static_assert(std::size(kRenderStates) == std::size(kRenderValues));

struct StageValue {
  DWORD stage, type, value;
};
// The stage is part of each entry because stage 1 must be switched off as well: a MODULATE left
// there by the application would otherwise go on combining after stage 0.
constexpr StageValue kStageStates[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_TEXCOORDINDEX, 0},         {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},  {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};
constexpr StageValue kSamplerStates[] = {
    {0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},   {0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {0, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
};

// The field order is fixed by kSpriteFVF: position with rhw, then diffuse colour, then one pair of
// texture coordinates.
struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kSpriteFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

}  // namespace

// What Begin found on the device, index for index with the tables above. The three interface
// pointers hold references from the device's Get calls until End releases them.
struct SpriteCore::Saved {
  DWORD render[std::size(kRenderStates)] = {};
  DWORD stage[std::size(kStageStates)] = {};
  DWORD sampler[std::size(kSamplerStates)] = {};
  IDirect3DBaseTexture9* texture = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  DWORD fvf = 0;
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT offset = 0, stride = 0;
};

// With row vectors this is p' = (p * S - centre) * R + centre + translation, so the centre is
// given in already scaled coordinates.
D3DXMATRIX SpriteTransform2D(const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                             float rotation, const D3DXVECTOR2* translation) {
  const float sx = scaling ? scaling->x : 1.0f, sy = scaling ? scaling->y : 1.0f;
  const float cx = rotationCenter ? rotationCenter->x : 0.0f;
  const float cy = rotationCenter ? rotationCenter->y : 0.0f;
  const float tx = translation ? translation->x : 0.0f, ty = translation ? translation->y : 0.0f;
  const float c = std::cos(rotation), s = std::sin(rotation);
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  m._11 = sx * c;
  m._12 = sx * s;
  m._21 = -sy * s;
  m._22 = sy * c;
  // The centre must map to itself plus the translation. For a quarter turn (c = 0, s = 1) about
  // (10, 20), _41 = 10 + 20 = 30 and _42 = 20 - 10 = 10, so (10, 20) goes to (-20 + 30, 10 + 10) =
  // (10, 20).
  m._41 = cx - cx * c + cy * s + tx;
  m._42 = cy - cx * s - cy * c + ty;
  return m;
}

SpriteCore::SpriteCore(IDirect3DDevice9* device) : device_(device), saved_(new Saved) {
  device_->AddRef();
}

// An open Begin is ended first, because End needs both saved_ and the device reference that are
// given up next.
SpriteCore::~SpriteCore() {
  if (begun_) End();
  delete saved_;
  device_->Release();
}

// A second Begin without End does nothing; saving again would overwrite the application's states
// with the sprite's own.
void SpriteCore::Begin() {
  if (begun_) return;
  begun_ = true;
  Saved& s = *saved_;
  for (std::size_t i = 0; i < std::size(kRenderStates); ++i) {
    device_->GetRenderState(D3DRENDERSTATETYPE(kRenderStates[i]), &s.render[i]);
    device_->SetRenderState(D3DRENDERSTATETYPE(kRenderStates[i]), kRenderValues[i]);
  }
  for (std::size_t i = 0; i < std::size(kStageStates); ++i) {
    const StageValue& v = kStageStates[i];
    device_->GetTextureStageState(v.stage, D3DTEXTURESTAGESTATETYPE(v.type), &s.stage[i]);
    device_->SetTextureStageState(v.stage, D3DTEXTURESTAGESTATETYPE(v.type), v.value);
  }
  for (std::size_t i = 0; i < std::size(kSamplerStates); ++i) {
    const StageValue& v = kSamplerStates[i];
    device_->GetSamplerState(v.stage, D3DSAMPLERSTATETYPE(v.type), &s.sampler[i]);
    device_->SetSamplerState(v.stage, D3DSAMPLERSTATETYPE(v.type), v.value);
  }
  device_->GetTexture(0, &s.texture);
  device_->GetVertexDeclaration(&s.declaration);
  device_->GetFVF(&s.fvf);
  device_->GetStreamSource(0, &s.stream, &s.offset, &s.stride);
  // This replaces the current vertex declaration, so it must come after the declaration and FVF
  // have been read.
  device_->SetFVF(kSpriteFVF);
}

void SpriteCore::End() {
  if (!begun_) return;
  begun_ = false;
  Saved& s = *saved_;
  for (std::size_t i = 0; i < std::size(kRenderStates); ++i)
    device_->SetRenderState(D3DRENDERSTATETYPE(kRenderStates[i]), s.render[i]);
  for (std::size_t i = 0; i < std::size(kStageStates); ++i)
    device_->SetTextureStageState(kStageStates[i].stage,
                                  D3DTEXTURESTAGESTATETYPE(kStageStates[i].type), s.stage[i]);
  for (std::size_t i = 0; i < std::size(kSamplerStates); ++i)
    device_->SetSamplerState(kSamplerStates[i].stage,
                             D3DSAMPLERSTATETYPE(kSamplerStates[i].type), s.sampler[i]);
  // A null texture is restored too, which unbinds the one the last Draw left on stage 0.
  device_->SetTexture(0, s.texture);
  if (s.declaration)
    device_->SetVertexDeclaration(s.declaration);
  else
    device_->SetFVF(s.fvf);
  // The drawing from memory unbound stream 0.
  device_->SetStreamSource(0, s.stream, s.offset, s.stride);
  // The device keeps its own references to what was just set, so the ones taken by Begin can go
  // now, but not before.
  for (IUnknown* held : {static_cast<IUnknown*>(s.texture),
                         static_cast<IUnknown*>(s.declaration), static_cast<IUnknown*>(s.stream)})
    if (held) held->Release();
  // Nulls the released pointers, so that a Get call that fails in the next Begin cannot leave an
  // old one to be released twice.
  s = Saved{};
}

HRESULT SpriteCore::Draw(IDirect3DTexture9* texture, const RECT* source,
                         const D3DXMATRIX& transform, D3DCOLOR color) {
  if (!begun_ || !texture) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = texture->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  RECT r{0, 0, LONG(desc.Width), LONG(desc.Height)};
  if (source) r = *source;
  // Empty and mirrored rectangles are refused. One that reaches beyond the texture passes: its
  // coordinates leave 0..1 and the clamped addressing repeats the edge texels.
  if (r.right <= r.left || r.bottom <= r.top || desc.Width == 0 || desc.Height == 0)
    return D3DERR_INVALIDCALL;
  const float w = float(r.right - r.left), h = float(r.bottom - r.top);
  // For a level 64 texels wide, a source from 16 to 48 gives u0 = 0.25, u1 = 0.75 and a quad 32
  // pixels wide.
  const float u0 = float(r.left) / float(desc.Width), u1 = float(r.right) / float(desc.Width);
  const float v0 = float(r.top) / float(desc.Height), v1 = float(r.bottom) / float(desc.Height);
  SpriteVertex quad[4];
  const float corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {0, h, u0, v1}, {w, h, u1, v1}};
  // The corners run top left, top right, bottom left, bottom right, the order in which a strip of
  // two triangles covers the rectangle.
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0], y = corners[i][1];
    // Half a pixel back, so that texel centres land on pixel centres.
    quad[i] = {x * transform._11 + y * transform._21 + transform._41 - 0.5f,
               x * transform._12 + y * transform._22 + transform._42 - 0.5f,
               0.0f, 1.0f, color, corners[i][2], corners[i][3]};
  }
  device_->SetTexture(0, texture);
  return device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

}  // namespace korvane::d3dx9
