/*
 * Draws one texture over the whole viewport as a four-vertex strip in screen coordinates.
 * RestoreDeviceObjects computes the quad from the viewport, the texture size, TileTexels and
 * Colour, and both the constructor and SetColor go through it. It fills Vertices in memory first
 * and, with UseBuffers, copies them and Stars into managed buffers. Render draws from a buffer
 * where one exists and from memory otherwise, so a failed buffer does not cost the picture. After
 * a change of viewport the quad stays as it was until RestoreDeviceObjects runs again.
 */
#include "effects/background.h"

#include <cstring>
#include <string>

#include "effects/animation_rules.h"
#include "effects/image.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/globals.h"
#include "engine/object_lists.h"

namespace korvane::engine {

namespace {

// XYZRHW marks the positions as already in pixels, so Direct3D neither transforms nor lights them
// and the diffuse colour is used as given. The flags must match the member layout of
// TVertexScreenTex.
constexpr DWORD kScreenFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A managed buffer holding Count vertices; null (the failure logged as Failure) when it cannot
// be made or filled.
d3d9::IDirect3DVertexBuffer9* makeBuffer(d3d9::IDirect3DDevice9* device,
                                         const TVertexScreenTex* vertices, std::size_t count,
                                         const char* failure, HRESULT& result) {
  d3d9::IDirect3DVertexBuffer9* buffer = nullptr;
  const UINT bytes = UINT(count * sizeof(TVertexScreenTex));
  result = LastResult = device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr);
  void* data = nullptr;
  // Creation, lock and fill must all succeed before the buffer passes to the caller; the other
  // paths fall through to the release below.
  if (SUCCEEDED(result) && buffer) {
    result = buffer->Lock(0, 0, &data, 0);
    if (SUCCEEDED(result) && data) {
      std::memcpy(data, vertices, bytes);
      buffer->Unlock();
      return buffer;
    }
    LastResult = result;
  }
  if (buffer) buffer->Release();
  if (TheEngine) TheEngine->Log(failure);
  return nullptr;
}

}  // namespace

TD3DBackground::TD3DBackground(int32_t ATexture, bool ATileTexels, bool AUseBuffers)
    : Texture(ATexture), TileTexels(ATileTexels), UseBuffers(AUseBuffers) {
  RestoreDeviceObjects();
}

TD3DBackground::~TD3DBackground() {
  InvalidateDeviceObjects();
  Stars.clear();
  // The reference the engine's factory loaded for it.
  if (Texture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, Texture);
}

void TD3DBackground::ReleaseBuffers() {
  if (QuadBuffer) QuadBuffer->Release();
  if (StarBuffer) StarBuffer->Release();
  QuadBuffer = StarBuffer = nullptr;
}

HRESULT TD3DBackground::InvalidateDeviceObjects() {
  ReleaseBuffers();
  return D3D_OK;
}

HRESULT TD3DBackground::RestoreDeviceObjects() {
  int32_t textureWidth = 0, textureHeight = 0;
  if (Texture >= 0) EngineTextureSize(Texture, textureWidth, textureHeight);
  D3DVIEWPORT9 viewport{};
  if (TheEngine) TheEngine->GetViewport(viewport);
  float u = 1, v = 1;
  BackgroundTexCoords(viewport.Width, viewport.Height, textureWidth, textureHeight, TileTexels, u,
                      v);
  TScreenCorner corners[4];
  BackgroundQuad(viewport.Width, viewport.Height, u, v, corners);
  for (int i = 0; i < 4; ++i)
    Vertices[i] = MakeVertexScreenTex(corners[i].X, corners[i].Y, 0.5f, 1.0f, Colour, corners[i].U,
                                      corners[i].V);

  d3d9::IDirect3DDevice9* device = TheEngine ? TheEngine->Device : nullptr;
  // Without buffers or a device this is still a success: Vertices is up to date by now and Render
  // can draw from it.
  if (!UseBuffers || !device) return D3D_OK;
  ReleaseBuffers();
  HRESULT result = D3D_OK;
  QuadBuffer = makeBuffer(device, Vertices, 4, "Create Vertexbuffer for Background failed", result);
  if (!QuadBuffer) return result;
  if (!Stars.empty()) {
    StarBuffer = makeBuffer(device, Stars.data(), Stars.size(),
                            "Create Vertexbuffer for Background Stars failed", result);
    if (!StarBuffer) return result;
  }
  return D3D_OK;
}

// The colour is baked into each vertex, so a new one needs new vertices and new buffers.
void TD3DBackground::SetColor(D3DCOLOR AColour) {
  InvalidateDeviceObjects();
  Colour = AColour;
  RestoreDeviceObjects();
}

int32_t TD3DBackground::Render() {
  d3d9::IDirect3DDevice9* device = TheEngine ? TheEngine->Device : nullptr;
  if (!device) return 0;
  DWORD lighting = FALSE;
  D3DMATRIX view{};
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->GetTransform(D3DTS_VIEW, &view);

  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // With depth testing off Direct3D writes no depth either, so the picture cannot hide the scene
  // drawn after it.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetTransform(D3DTS_WORLD, &identity);
  device->SetTransform(D3DTS_VIEW, &identity);
  // With TileTexels the coordinates can pass 1, for example 800 / 256 = 3.125 across, and wrapping
  // is what repeats the picture there.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  // The texture straight from the engine's list (none when it did not load).
  TEngine& e = *TheEngine;
  device->SetTexture(0, IsValidIndex(e.Textures, Texture) ? e.Textures[std::size_t(Texture)]->Texture
                                                           : nullptr);
  device->SetFVF(kScreenFVF);
  if (QuadBuffer) {
    device->SetStreamSource(0, QuadBuffer, 0, sizeof(TVertexScreenTex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  } else {
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Vertices, sizeof(TVertexScreenTex));
  }
  device->SetTexture(0, nullptr);
  if (!Stars.empty()) {
    // The count comes from Stars but the points come from the buffer, which holds Stars as they
    // were when it was built. Whoever changes Stars must call RestoreDeviceObjects before the next
    // Render.
    if (StarBuffer) {
      device->SetStreamSource(0, StarBuffer, 0, sizeof(TVertexScreenTex));
      device->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(Stars.size()));
    } else {
      device->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(Stars.size()), Stars.data(),
                              sizeof(TVertexScreenTex));
    }
  }
  if (QuadBuffer || StarBuffer) device->SetStreamSource(0, nullptr, 0, 0);

  device->SetRenderState(D3DRS_LIGHTING, lighting);
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return 4;
}

}  // namespace korvane::engine
