// The older build's texture font and the engine's creator of it.
#include "d3d8/texture_font.h"

#include "d3d8/animation.h"
#include "d3d8/engine.h"
#include "engine/geometry.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

using engine::TVertexScreenTex;

namespace {

// Draws a text of one or more lines as textured screen quads and hands the engine the functions to
// create, render, restore and free such texts. Restoring makes the texture, vertex buffer, state
// blocks and line layout that drawing reads, so it must come first; invalidating undoes all of
// these but the texture. Drawing saves the device states, applies its own, sends the quads through
// one buffer in batches and puts the states back. It also sets the flag that tells the engine a
// self-deleting text is over.
constexpr DWORD kFontFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kStride = sizeof(TVertexScreenTex);  // 28

}  // namespace

TD3DTextureFont::TD3DTextureFont(TEngine& AEngine, const std::string& AFontTexture,
                                 const std::string& AText, const D3DVECTOR& APosition,
                                 int32_t AColourKey, uint8_t AAutoDelete, int32_t ALifetime,
                                 uint8_t ACentred)
    : FontTexture(AFontTexture),
      ColourKey(AColourKey),
      Centred(ACentred),
      AutoDelete(AAutoDelete),
      Text(AText),
      X(APosition.x),
      Y(APosition.y),
      Lifetime(ALifetime),
      Engine_(AEngine) {
  // Compared with 0 because the failure value 1 is not negative, so FAILED would take it for
  // success.
  Valid = RestoreDeviceObjects() == 0;
}

TD3DTextureFont::~TD3DTextureFont() { InvalidateDeviceObjects(); }

HRESULT TD3DTextureFont::InvalidateDeviceObjects() {
  if (VertexBuffer) VertexBuffer->Release();
  VertexBuffer = nullptr;
  // A token is zeroed even when the device refuses the deletion or is gone, so a second call, such
  // as the destructor's after a reset, finds nothing left to delete.
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    if (*block && Engine_.Device && FAILED(Engine_.Device->DeleteStateBlock(*block)))
      vcl::ShowMessage("Cant delete Stateblock");
    *block = 0;
  }
  Lines.clear();
  return 0;
}

// Call InvalidateDeviceObjects before calling this a second time: RecordStateBlocks overwrites
// both tokens without deleting the old blocks.
HRESULT TD3DTextureFont::RestoreDeviceObjects() {
  // The entry stays in the engine's list across a reset: loaded once.
  if (TextureIndex < 0) TextureIndex = Engine_.LoadTexture(FontTexture, 1, vcl::TColor(ColourKey));
  if (TextureIndex < 0 || !TextureLevelSize(Engine_, TextureIndex, TextureWidth, TextureHeight))
    return 1;
  if (VertexBuffer) VertexBuffer->Release();
  VertexBuffer = nullptr;
  IDirect3DDevice8* device = Engine_.Device;
  // A dynamic buffer lives in the default pool, so it has to be released before a device reset and
  // made anew here. It takes 300 * 28 = 8400 bytes.
  if (!device || FAILED(device->CreateVertexBuffer(BufferVertices * kStride,
                                                   D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kFontFVF,
                                                   D3DPOOL_DEFAULT, &VertexBuffer))) {
    VertexBuffer = nullptr;
    return 1;
  }
  // The result is not needed: a block that could not be recorded keeps token 0, and DrawText
  // leaves out such a block.
  RecordStateBlocks();
  Layout();
  StartTime = Engine_.TotalTime;
  return 0;
}

// The lines hold positions within Text and are rebuilt only here, on a restore. A later change of
// Text, Advance or Centred does not break the lines anew by itself.
void TD3DTextureFont::Layout() {
  D3DVIEWPORT8 viewport{};
  Engine_.GetViewport(viewport);
  const engine::TFontMetrics m = engine::FontMetrics(TextureWidth, TextureHeight, Advance);
  Lines = engine::LayoutFontLines(Text, X, m.Advance, float(viewport.Width), Centred != 0);
  LayoutX = X;
}

void TD3DTextureFont::Render() {
  // The step scales with the frame time, so the speed does not depend on the frame rate: at -30
  // pixels a second, a frame of 0.02 seconds moves the text by -0.6.
  X += ScrollVelocity.x * float(Engine_.FrameTime);
  Y += ScrollVelocity.y * float(Engine_.FrameTime);
  DrawText(Centred ? 1 : 0, X, Y);
}

// Between BeginStateBlock and EndStateBlock the Set calls are recorded, not carried out. Capturing
// refreshes just the states a block contains, so both blocks need the same list; a state added for
// drawing is then restored as well.
HRESULT TD3DTextureFont::RecordStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  // The saved block first, then the drawing block: the same states.
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Each colour channel weighs itself: black leaves the background as it is and white replaces
    // it. A value of 0.5 over a background of 1.0 gives 0.25 + 0.5 = 0.75.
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
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    hr = d->EndStateBlock(block);
    if (FAILED(hr)) {
      *block = 0;
      return hr;
    }
  }
  return 0;
}

int32_t TD3DTextureFont::DrawText(uint32_t Flags, float AX, float AY) {
  // An empty text never raises this value, so with AutoDelete it finishes at its first completed
  // draw.
  MaxY = -1000;
  IDirect3DDevice8* device = Engine_.Device;
  // Without its buffer (a failed reset) the text draws nothing and keeps its lifetime.
  if (!device || !VertexBuffer) return 0;
  if (SavedBlock) device->CaptureStateBlock(SavedBlock);
  if (DrawBlock) device->ApplyStateBlock(DrawBlock);
  // The depth states are not part of the blocks. They are switched off by hand and switched on at
  // the end, whatever they were before.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetTexture(0, EngineTexture(Engine_, TextureIndex));
  device->SetVertexShader(kFontFVF);
  device->SetStreamSource(0, VertexBuffer, kStride);
  // Must follow the drawing block, which sets point filtering. The saved block holds both filters
  // too, so this choice ends with the draw.
  if (Flags & 4) {
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  }

  const engine::TFontMetrics m = engine::FontMetrics(TextureWidth, TextureHeight, Advance);
  const float w = m.CellWidth, h = m.GlyphHeight;
  int32_t drawn = 0;
  TVertexScreenTex* v = nullptr;
  UINT queued = 0;
  const auto lock = [&] {
    BYTE* data = nullptr;
    // Discarding yields fresh memory, so the batch before, which the card may still be reading, is
    // neither waited for nor overwritten. After a failed lock v is null and characters are passed
    // over, but the pen and MaxY still move.
    if (FAILED(VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD))) data = nullptr;
    v = reinterpret_cast<TVertexScreenTex*>(data);
    queued = 0;
  };
  const auto flush = [&] {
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
      // Laid out at X = 100 with a line start of 260, a text now drawn at 130 puts that line at
      // 260 + 30 = 290.
      x = (Flags & 1) ? float(Lines[nextLine].StartX) + (AX - LayoutX) : AX;
      if (nextLine > 0) y += h * LineSpacing;
      ++nextLine;
    }
    if (y > MaxY) MaxY = y;
    if (code != ' ' && v) {
      const engine::TGlyphCoords c = engine::FontGlyphCoords(code);
      const D3DCOLOR k = VertexColour;
      // Both triangles run clockwise on the screen, as culling removes counter-clockwise ones.
      const TVertexScreenTex quad[6] = {
          {x, y + h, 0.2f, 1, k, c.U0, c.V1},     {x, y, 0.2f, 1, k, c.U0, c.V0},
          {x + w, y + h, 0.2f, 1, k, c.U1, c.V1}, {x + w, y, 0.2f, 1, k, c.U1, c.V0},
          {x + w, y + h, 0.2f, 1, k, c.U1, c.V1}, {x, y, 0.2f, 1, k, c.U0, c.V0}};
      for (const TVertexScreenTex& q : quad) v[queued++] = q;
      // With 49 characters queued is 294, and one more quad still fits; the 50th makes it 300, and
      // the next would overrun the buffer.
      if (queued > BufferVertices - 6) {  // full: 50 characters
        flush();
        lock();
      }
    }
    // The pen moves by less than the quad's width when Advance is below 1: at 0.5, quads 32 wide
    // start 16 apart and overlap.
    x += w * Advance;
  }
  flush();
  if (SavedBlock) device->ApplyStateBlock(SavedBlock);
  // The device holds references to what is bound. Unbinding lets the buffer really go when
  // InvalidateDeviceObjects releases it.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);

  if (AutoDelete &&
      (MaxY < 0 || (Lifetime > 0 && Engine_.TotalTime - StartTime > double(Lifetime))))
    Finished = 1;
  return drawn;
}

// ---- The engine's rows and creator

namespace {

// These adapters do not test the slot, so the index must name one that holds a font.
void freeFont(TEngine& e, int32_t i) { delete e.TextureFonts[std::size_t(i)]; }
void invalidateFont(TEngine& e, int32_t i) { e.TextureFonts[std::size_t(i)]->InvalidateDeviceObjects(); }
HRESULT restoreFont(TEngine& e, int32_t i) { return e.TextureFonts[std::size_t(i)]->RestoreDeviceObjects(); }
void renderFont(TEngine& e, int32_t i) { e.TextureFonts[std::size_t(i)]->Render(); }
bool fontFinished(const TEngine& e, int32_t i) { return e.TextureFonts[std::size_t(i)]->Finished; }

}  // namespace

void FillTextureFontOps(THolderOps& Fonts) {
  Fonts.Free = &freeFont;
  Fonts.Invalidate = &invalidateFont;
  Fonts.Restore = &restoreFont;
}

void FillTextureFontFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderFont;
  Frame.Finished = &fontFinished;
}

int32_t TEngine::CreateTextureFont(const std::string& FontTexture, const std::string& Text,
                                   const D3DXVECTOR3& Position, uint8_t AutoDelete,
                                   int32_t Lifetime, uint8_t Centred) {
  // The slot is taken first but filled only with a valid font; after a failure it is given back
  // and the caller gets -1. The colour key passed on is 0, so black in the font texture becomes
  // transparent.
  const int32_t slot = TakeFreeSlot(TextureFonts);
  auto* font = new TD3DTextureFont(*this, FontTexture, Text, Position, 0, AutoDelete, Lifetime,
                                   Centred);
  if (!font->Valid) {
    Log("Can not create Texture Font");
    delete font;
    GiveBackSlot(TextureFonts, slot);
    return -1;
  }
  TextureFonts[std::size_t(slot)] = font;
  return slot;
}

}  // namespace korvane::d3d8
