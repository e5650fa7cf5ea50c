/*
 * Draws text from one font texture as screen-space quads, and can mark itself finished after a
 * time or once it has moved off the top. RestoreDeviceObjects loads the texture once, then makes
 * the vertex buffer, the state blocks and the line starts. DrawText walks the characters against
 * those lines, writes quads into the buffer and draws it when it fills and at the end.
 * InvalidateDeviceObjects drops everything but the texture, so a restore has to follow before the
 * text shows again.
 */
#include "effects/texture_font.h"

#include <stdexcept>

#include "effects/image.h"
#include "effects/sprite.h"
#include "engine/engine.h"

namespace korvane::engine {

namespace {

// XYZRHW means positions already in screen pixels, so the device skips transform and lighting. The
// flags must match the fields of TVertexScreenTex: 16 bytes of position, 4 of colour and 8 of
// texture coordinates.
constexpr DWORD kFontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kStride = sizeof(TVertexScreenTex);  // 28

}  // namespace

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

TD3DTextureFont::~TD3DTextureFont() {
  ReleaseDeviceObjects();
  if (TextureIndex >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, TextureIndex);
}

void TD3DTextureFont::ReleaseDeviceObjects() {
  if (VertexBuffer) VertexBuffer->Release();
  if (SavedStates) SavedStates->Release();
  if (DrawStates) DrawStates->Release();
  VertexBuffer = nullptr;
  SavedStates = DrawStates = nullptr;
}

HRESULT TD3DTextureFont::InvalidateDeviceObjects() {
  ReleaseDeviceObjects();
  Lines.clear();
  return D3D_OK;
}

HRESULT TD3DTextureFont::RestoreDeviceObjects() {
  // The texture is the cache's and survives a reset: one reference is enough.
  if (TextureIndex < 0 && TheEngine)
    TextureIndex = TheEngine->LoadTexture(FontTexture, true, vcl::TColor(ColourKey));
  if (TextureIndex < 0 || !EngineTextureSize(TextureIndex, TextureWidth, TextureHeight))
    throw std::runtime_error("Can not create Texture Font");
  // Covers a restore without an invalidate before it: CreateStateBlocks releases nothing itself
  // and would overwrite live pointers.
  ReleaseDeviceObjects();
  d3d9::IDirect3DDevice9* device = TheEngine->Device;
  if (!device || FAILED(device->CreateVertexBuffer(BufferVertices * kStride,
                                                   D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFontFVF,
                                                   D3DPOOL_DEFAULT, &VertexBuffer, nullptr))) {
    VertexBuffer = nullptr;
    return 1;
  }
  CreateStateBlocks();
  // Laid out again here because the viewport may have a new width after a reset.
  Layout();
  StartTime = TheEngine->TotalTime;
  return D3D_OK;
}

void TD3DTextureFont::Layout() {
  D3DVIEWPORT9 viewport{};
  if (TheEngine) TheEngine->GetViewport(viewport);
  const TFontMetrics m = FontMetrics(TextureWidth, TextureHeight, Advance);
  Lines = LayoutFontLines(Text, X, m.Advance, float(viewport.Width), Centred);
}

HRESULT TD3DTextureFont::CreateStateBlocks() {
  d3d9::IDirect3DDevice9* d = TheEngine->Device;
  for (d3d9::IDirect3DStateBlock9** block : {&SavedStates, &DrawStates}) {
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Each channel blends as s*s + d*(1-s), so black texels leave the background as it is and
    // white ones replace it.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    d->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    hr = d->EndStateBlock(block);
    if (FAILED(hr)) {
      *block = nullptr;
      return hr;
    }
  }
  return D3D_OK;
}

int32_t TD3DTextureFont::Render() { return DrawText(Centred ? 1 : 0, X, Y); }

int32_t TD3DTextureFont::DrawText(uint32_t Flags, float AX, float AY) {
  // Stays at -1000 when no character is reached, so an empty text with AutoDelete finishes on its
  // first draw.
  MaxY = -1000;
  d3d9::IDirect3DDevice9* device = TheEngine ? TheEngine->Device : nullptr;
  // Without its buffer (a failed reset) the text draws nothing and keeps its lifetime.
  if (!device || !VertexBuffer) return 0;
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();
  // The depth states and the texture are not in the recorded blocks, so they are set and put back
  // by hand. The filters changed for flag 4 are in them and go back with SavedStates.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetTexture(0, EngineTexture(TextureIndex));
  device->SetFVF(kFontFVF);
  device->SetStreamSource(0, VertexBuffer, 0, kStride);
  if (Flags & 4) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }

  const TFontMetrics m = FontMetrics(TextureWidth, TextureHeight, Advance);
  const float w = m.CellWidth, h = m.GlyphHeight;
  int32_t drawn = 0;
  TVertexScreenTex* v = nullptr;
  UINT queued = 0;
  auto lock = [&] {
    void* data = nullptr;
    // DISCARD hands out fresh memory, so quads already sent for drawing are not overwritten. If a
    // lock fails, v is null and the rest of the text is measured but not drawn.
    if (FAILED(VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) data = nullptr;
    v = static_cast<TVertexScreenTex*>(data);
    queued = 0;
  };
  auto flush = [&] {
    if (v) VertexBuffer->Unlock();
    if (v && queued > 0) {
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, queued / 3);
      drawn += int32_t(queued);
    }
  };
  lock();
  float x = AX, y = AY;
  std::size_t nextLine = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const uint8_t code = uint8_t(Text[i]);
    if (code < 10) continue;  // skipped, no advance
    // Each line's first character (a skipped one hands its line on to the next drawn).
    while (nextLine < Lines.size() && std::size_t(Lines[nextLine].First) <= i) {
      x = (Flags & 1) ? float(Lines[nextLine].StartX) : AX;
      // The first line keeps AY. When several lines start at or before this character, each later
      // one moves y down, so two pending lines add two steps.
      if (nextLine > 0) y += h * LineSpacing;
      ++nextLine;
    }
    if (y > MaxY) MaxY = y;
    if (code != ' ' && v) {
      const TGlyphCoords c = FontGlyphCoords(code);
      // Two triangles, bottom left, top left, bottom right and then top right, bottom right, top
      // left. Both run clockwise on the screen, since the recorded state culls counter-clockwise
      // ones.
      const TVertexScreenTex quad[6] = {
          {x, y + h, 0.2f, 1, VertexColour, c.U0, c.V1}, {x, y, 0.2f, 1, VertexColour, c.U0, c.V0},
          {x + w, y + h, 0.2f, 1, VertexColour, c.U1, c.V1},
          {x + w, y, 0.2f, 1, VertexColour, c.U1, c.V0},
          {x + w, y + h, 0.2f, 1, VertexColour, c.U1, c.V1}, {x, y, 0.2f, 1, VertexColour, c.U0, c.V0}};
      for (const TVertexScreenTex& q : quad) v[queued++] = q;
      // Tested after the quad is written, so the next one has room for its 6 vertices. The fresh
      // lock may stay empty, and flush then unlocks without drawing.
      if (queued > BufferVertices - 6) {  // full: 50 characters
        flush();
        lock();
      }
    }
    x += w * Advance;
  }
  flush();
  if (SavedStates) SavedStates->Apply();
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

  // MaxY is the top of the lowest line reached, so the text ends once even that line starts above
  // the screen. A Lifetime of 0 or less sets no time limit.
  if (AutoDelete &&
      (MaxY < 0 || (Lifetime > 0 && TheEngine->TotalTime - StartTime > double(Lifetime))))
    Finished = true;
  return drawn;
}

}  // namespace korvane::engine
