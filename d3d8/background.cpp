// The older build's screen background, its creator and the game's background picture.
#include "d3d8/background.h"

#include <cstring>

#include "d3d8/animation.h"
#include "d3d8/engine.h"
#include "effects/animation_rules.h"

namespace korvane::d3d8 {

using engine::TVertexScreenTex;

namespace {

// XYZRHW marks vertices already in screen space, which Direct3D neither transforms nor lights. The
// flags must match the layout of TVertexScreenTex.
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kStride = sizeof(TVertexScreenTex);

const D3DMATRIX& identity() {
  static const D3DMATRIX m = [] {
    D3DMATRIX i{};
    i._11 = i._22 = i._33 = i._44 = 1.0f;
    return i;
  }();
  return m;
}

// A managed buffer holding Count vertices; null (the failure logged) when it cannot be made or
// filled.
IDirect3DVertexBuffer8* makeBuffer(TEngine& e, const TVertexScreenTex* vertices,
                                   std::size_t count, const char* failure, HRESULT& result) {
  // Needs a device. A buffer that was created but could not be locked is released at the common
  // exit, so the caller owns something only when the return is non-null.
  IDirect3DVertexBuffer8* buffer = nullptr;
  const UINT bytes = UINT(count * kStride);
  result = LastResult = e.Device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer);
  if (SUCCEEDED(result) && buffer) {
    BYTE* data = nullptr;
    result = buffer->Lock(0, 0, &data, 0);
    if (SUCCEEDED(result) && data) {
      std::memcpy(data, vertices, bytes);
      buffer->Unlock();
      return buffer;
    }
    // LastResult still holds the success of the creation here; the result of the failed lock
    // replaces it.
    LastResult = result;
  }
  if (buffer) buffer->Release();
  e.Log(failure);
  return nullptr;
}

}  // namespace

TD3DBackground::TD3DBackground(TEngine& AEngine, int32_t ATexture, uint8_t ATileTexels,
                               uint8_t AUseBuffers)
    : Texture(ATexture), TileTexels(ATileTexels), UseBuffers(AUseBuffers), Engine_(AEngine) {
  RestoreDeviceObjects();
}

TD3DBackground::~TD3DBackground() {
  InvalidateDeviceObjects();
  Stars.clear();
}

// Clearing the pointers makes a second call harmless and sends Render to the vertex arrays in
// memory.
HRESULT TD3DBackground::InvalidateDeviceObjects() {
  if (QuadBuffer) QuadBuffer->Release();
  if (StarBuffer) StarBuffer->Release();
  QuadBuffer = StarBuffer = nullptr;
  return 0;
}

// Works in two stages: the corners are computed from the present viewport and texture size into
// Vertices, then copied into buffers if these are wanted. A changed viewport therefore shows only
// after another call. If a buffer cannot be made, the failure is returned, yet Render can still
// draw from memory.
HRESULT TD3DBackground::RestoreDeviceObjects() {
  int32_t textureWidth = 0, textureHeight = 0;
  if (Texture >= 0) TextureLevelSize(Engine_, Texture, textureWidth, textureHeight);
  D3DVIEWPORT8 viewport{};
  Engine_.GetViewport(viewport);
  float u = 1, v = 1;
  engine::BackgroundTexCoords(viewport.Width, viewport.Height, textureWidth, textureHeight,
                              TileTexels != 0, u, v);
  engine::TScreenCorner corners[4];
  engine::BackgroundQuad(viewport.Width, viewport.Height, u, v, corners);
  for (int i = 0; i < 4; ++i)
    Vertices[i] = engine::MakeVertexScreenTex(corners[i].X, corners[i].Y, 0.5f, 1.0f, Colour,
                                              corners[i].U, corners[i].V);
  if (!UseBuffers || !Engine_.Device) return 0;
  // The pointers are overwritten below, so buffers from an earlier call must be released first or
  // they would leak.
  InvalidateDeviceObjects();
  HRESULT result = 0;
  QuadBuffer = makeBuffer(Engine_, Vertices, 4, "Create Vertexbuffer for Background failed", result);
  if (!QuadBuffer) return result;
  if (!Stars.empty()) {
    StarBuffer = makeBuffer(Engine_, Stars.data(), Stars.size(),
                            "Create Vertexbuffer for Background Stars failed", result);
    if (!StarBuffer) return result;
  }
  return 0;
}

// The colour is stored in each corner vertex, so changing it means building the vertices, and any
// buffer holding a copy of them, again.
void TD3DBackground::SetColor(D3DCOLOR AColour) {
  InvalidateDeviceObjects();
  Colour = AColour;
  RestoreDeviceObjects();
}

int32_t TD3DBackground::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device) return 0;
  DWORD lighting = 0;
  D3DMATRIX view{};
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->GetTransform(D3DTS_VIEW, &view);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // With ZENABLE off Direct3D neither tests nor writes depth, whatever ZWRITEENABLE says. The quad
  // covers the screen at depth 0.5 without hiding what is drawn later.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTransform(D3DTS_WORLD, &identity());
  device->SetTransform(D3DTS_VIEW, &identity());
  // Wrapping is what makes tiling work: a texture coordinate running from 0 to 4 repeats the
  // picture four times.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Straight from the list: the engine's SetTexture would switch blending by the entry's flag.
  device->SetTexture(0, EngineTexture(Engine_, Texture));
  device->SetVertexShader(kScreenFVF);
  if (QuadBuffer) {
    device->SetStreamSource(0, QuadBuffer, kStride);
    // The four corners form a strip of two triangles, so their order in Vertices matters.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  } else {
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Vertices, kStride);
  }
  // The stars are drawn without the picture, using the same vertex format.
  device->SetTexture(0, nullptr);
  if (!Stars.empty()) {
    if (StarBuffer) {
      device->SetStreamSource(0, StarBuffer, kStride);
      device->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(Stars.size()));
    } else {
      device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(Stars.size()), Stars.data(), kStride);
    }
  }
  // The device holds its own reference to a bound buffer, so unbinding lets a later Release really
  // free it. The drawing calls from memory clear stream 0 themselves.
  if (QuadBuffer || StarBuffer) device->SetStreamSource(0, nullptr, 0);
  // Lighting and view return to the values read at the start. Depth and culling get fixed values
  // whatever the caller had set, and the world transform stays at identity.
  device->SetRenderState(D3DRS_LIGHTING, lighting);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return 4;
}

// ---- The engine's rows, creator and picture

namespace {

void freeBackground(TEngine& e, int32_t) { delete e.Background; }
// This and the two functions below use e.Background unchecked, so they may run only while a
// background exists. The index is ignored because the engine has just one.
void invalidateBackground(TEngine& e, int32_t) { e.Background->InvalidateDeviceObjects(); }
HRESULT restoreBackground(TEngine& e, int32_t) { return e.Background->RestoreDeviceObjects(); }
void renderBackground(TEngine& e, int32_t) { e.Background->Render(); }

}  // namespace

void FillBackgroundOps(THolderOps& Background) {
  Background.Free = &freeBackground;
  Background.Invalidate = &invalidateBackground;
  Background.Restore = &restoreBackground;
}

void FillBackgroundFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderBackground;
}

// The old background goes first, so an empty name simply removes it. Stars is passed on as
// AUseBuffers: it chooses vertex buffers over drawing from memory and adds no points to the star
// list. SizeMode becomes ATileTexels, where any non-zero value counts as on.
void TEngine::CreateBackground(const std::string& TextureName, uint8_t Stars, uint8_t SizeMode,
                               uint8_t ColorKeyed, vcl::TColor ColorKey) {
  FreeBackground();
  if (TextureName.empty()) return;
  const int32_t texture = LoadTexture(TextureName, ColorKeyed, ColorKey);
  // A picture that does not load leaves no background: the clear colour shows.
  if (texture < 0) return;
  Background = new TD3DBackground(*this, texture, SizeMode, Stars);
}

// The 1 asks for vertex buffers, and the zeros load the picture without a colour key.
void TEngine::SetBackgroundPicture(const std::string& Name, uint8_t Tile) {
  CreateBackground(Name, 1, Tile, 0, 0);
}

}  // namespace korvane::d3d8
