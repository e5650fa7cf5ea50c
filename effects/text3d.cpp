/*
 * Turns a string into a row of quads, one picture per character, and draws them in the 3D scene or
 * flat through the engine's sprite renderer. The constructor parses the character set; SetText
 * loads the glyph textures and calls Layout, which fills in the vertices or screen positions that
 * Render reads. For 3D text, Render first rebuilds the world matrix and the bounds taken from it,
 * then draws between a capture and a re-apply of device states. Glyphs own texture references,
 * while the state blocks belong to the device and are rebuilt separately.
 */
#include "effects/text3d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "effects/image.h"
#include "effects/sprite.h"
#include "engine/engine.h"

namespace korvane::engine {

namespace {

// Empty parts are kept so that characters and image names stay paired by position: "A,,B" gives
// three parts and "A," two, the last empty. An empty string gives no parts at all.
std::vector<std::string> splitAtCommas(const std::string& s) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

bool sameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // toupper is undefined for most negative values, so the cast matters for characters above 127
  // where char is signed.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

TD2DText::TD2DText(const std::string& CharSet, const D3DVECTOR& APosition, float AHalfWidth,
                   float AHalfHeight, bool AFlat, bool AFaceCamera, uint8_t AAlignment,
                   int32_t AAlpha)
    : Position(APosition),
      HalfWidth(AHalfWidth),
      HalfHeight(AHalfHeight),
      Alpha(AAlpha),
      Flat(AFlat),
      FaceCamera(AFaceCamera),
      Alignment(AAlignment) {
  // The first bar splits the set, so neither a bar nor a comma can be one of its characters. The
  // check comes before anything is acquired, as the destructor does not run when a constructor
  // throws.
  const std::size_t bar = CharSet.find('|');
  if (bar == std::string::npos)
    throw std::invalid_argument("character set without images (no \"|\"): \"" + CharSet + "\"");
  UpdateOrientation();
  Characters = splitAtCommas(CharSet.substr(0, bar));
  ImageNames = splitAtCommas(CharSet.substr(bar + 1));
  Material.Diffuse = Material.Ambient = Material.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  Material.Emissive = D3DCOLORVALUE{0, 0, 0, 0};
  Material.Power = 20;
  CreateStateBlocks();
}

TD2DText::~TD2DText() {
  ReleaseStateBlocks();
  ReleaseGlyphs();
}

void TD2DText::ReleaseGlyphs() {
  for (const TD2DGlyph& g : Glyphs)
    if (g.Texture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, g.Texture);
  Glyphs.clear();
}

// Later matches overwrite earlier ones: with the entries A, B, a, both "a" and "A" give 2. A
// caller cannot tell an unlisted character from a match at entry 0, so it gets the first picture.
// An entry longer than one letter never matches.
int32_t TD2DText::CharIndex(char Ch) const {
  int32_t found = 0;
  const std::string ch(1, Ch);
  for (std::size_t i = 0; i < Characters.size(); ++i)
    if (sameLetters(Characters[i], ch)) found = int32_t(i);
  return found;
}

void TD2DText::SetText(const std::string& AText) {
  TotalWidth = 0;
  Text = AText;
  ReleaseGlyphs();
  int32_t previousWidth = 0;  // of the image before a space
  for (char ch : Text) {
    if (ch == ' ') {
      TotalWidth += float(previousWidth) * HalfWidth;
      continue;
    }
    TD2DGlyph g;
    const std::size_t i = std::size_t(CharIndex(ch));
    // A set with fewer images than characters has no image here: the failed load's texture.
    if (TheEngine && i < ImageNames.size())
      g.Texture = TheEngine->LoadTexture(ImageNames[i] + ".jpg", true, vcl::TColor(0));
    if (!EngineTextureSize(g.Texture, g.ImageWidth, g.ImageHeight)) g.ImageWidth = g.ImageHeight = 0;
    TotalWidth += float(g.ImageWidth) * HalfWidth;
    previousWidth = g.ImageWidth;
    Glyphs.push_back(g);
  }
  Layout(Position);
}

void TD2DText::Layout(const D3DVECTOR& APosition) {
  Position = APosition;
  const float w = HalfWidth, h = HalfHeight;
  float offset = 0;
  if (Flat) {
    // TotalWidth is in screen pixels, image widths times HalfWidth: two 32-texel images at 0.5
    // give 32, so centring starts 16 to the left of Position and right alignment 32.
    if (Alignment == 1) offset = -TotalWidth / 2;
    if (Alignment == 4) offset = -TotalWidth;
  }
  float run = 0;
  for (std::size_t i = 0; i < Glyphs.size(); ++i) {
    TD2DGlyph& g = Glyphs[i];
    if (Flat) {
      g.Scale = D3DXVECTOR2(w, h);
      g.ScreenPosition = D3DXVECTOR2(offset + Position.x + run, Position.y);
      g.Centre = D3DXVECTOR2(w / 2, h / 2);
      run += float(g.ImageWidth) * w;
      continue;
    }
    // With a half width of 1 the first quad spans -1 to 1 and the second 1 to 3, so neighbours
    // touch. Image width and Alignment play no part in 3D.
    const float left = 2 * float(i) * w - w, right = 2 * float(i) * w + w;
    // Strip order: bottom left, top left, bottom right, top right.
    const float corners[4][4] = {{left, 0, 0, 1}, {left, 2 * h, 0, 0}, {right, 0, 1, 1},
                                 {right, 2 * h, 1, 0}};
    for (int k = 0; k < 4; ++k) {
      const float x = corners[k][0], y = corners[k][1], u = corners[k][2], v = corners[k][3];
      if (Lit) {
        // The normal leans with the corner's place (x, y, 1), made unit length so that lit
        // text keeps one brightness along the line.
        D3DXVECTOR3 n(x, y, 1);
        D3DXVec3Normalize(&n, &n);
        g.LitVertices[k] = MakeVertexNormalTex(x, y, 0, n, u, v);
      } else {
        g.ColouredVertices[k] = MakeVertexColorTex(x, y, 0, 0xFFFFFFFF, 0x10101010, u, v);
      }
    }
  }
}

void TD2DText::SetLighting(bool On) {
  Lit = On;
  // Layout fills just the vertex array that Lit selects, so without this call the text would be
  // drawn and bounded from stale vertices.
  Layout(Position);
}

void TD2DText::UpdateOrientation() {
  D3DXMatrixIdentity(&World);
  if (Flat) return;
  if (FaceCamera && TheEngine) {
    D3DXVECTOR3 d(TheEngine->Eye.x - Position.x, TheEngine->Eye.y - Position.y,
                  TheEngine->Eye.z - Position.z);
    D3DXVec3Normalize(&d, &d);
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float ratio = d.x != 0 ? d.z / d.x : (d.z > 0 ? inf : d.z < 0 ? -inf : 0.0f);
    const float half = float(M_PI) / 2;
    // Turning about y alone keeps the text upright while its -z side faces the eye. With the eye
    // straight along +x, d is (1, 0, 0), the ratio 0 and the angle -pi/2; along -x the angle is
    // +pi/2.
    D3DXMatrixRotationY(&World, d.x > 0 ? -std::atan(ratio) - half : -std::atan(ratio) + half);
  } else {
    D3DXMatrixRotationYawPitchRoll(&World, Rotation.y, Rotation.x, Rotation.z);
  }
  // The rotation calls overwrite the whole matrix, so the translation goes in afterwards; the
  // bounds need both.
  World._41 = Position.x;
  World._42 = Position.y;
  World._43 = Position.z;
  ComputeBounds();
}

void TD2DText::ComputeBounds() {
  float left = 0, right = 0;
  if (!Glyphs.empty()) {
    // Corner 0 of the first glyph and corner 3 of the last are the outer ends of the row, read
    // from the array that Layout fills for the current Lit.
    left = Lit ? Glyphs.front().LitVertices[0].X : Glyphs.front().ColouredVertices[0].X;
    right = Lit ? Glyphs.back().LitVertices[3].X : Glyphs.back().ColouredVertices[3].X;
  }
  const D3DXVECTOR3 corners[4] = {{left, 0, 0}, {left, 2 * HalfHeight, 0}, {right, 0, 0},
                                  {right, 2 * HalfHeight, 0}};
  for (int k = 0; k < 4; ++k) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &corners[k], &World);
    // Seeding from the first corner keeps the world origin out of the box when the text stands
    // elsewhere.
    if (k == 0) BoundsMin = BoundsMax = p;
    BoundsMin = D3DXVECTOR3(std::min(BoundsMin.x, p.x), std::min(BoundsMin.y, p.y), std::min(BoundsMin.z, p.z));
    BoundsMax = D3DXVECTOR3(std::max(BoundsMax.x, p.x), std::max(BoundsMax.y, p.y), std::max(BoundsMax.z, p.z));
  }
}

void TD2DText::Update() {
  UpdateOrientation();
  if (!Flat && FrustumTest && TheEngine)
    Visible = TheEngine->BoxVisible(TBoundingBox{BoundsMin.x, BoundsMin.y, BoundsMin.z,
                                                 BoundsMax.x, BoundsMax.y, BoundsMax.z});
}

int32_t TD2DText::Render() {
  Update();
  if (!Visible || !TheEngine || !TheEngine->Device) return 0;
  TEngine& e = *TheEngine;
  d3d9::IDirect3DDevice9* device = e.Device;
  device->SetTransform(D3DTS_WORLD, &World);
  // Capture reads the device's current values into the saved block. It must precede DrawStates, or
  // the Apply at the end would bring back the drawing states.
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  int32_t drawn = 0;
  const D3DCOLOR white = D3DCOLOR_ARGB(std::clamp(Alpha, 0, 255), 255, 255, 255);
  for (const TD2DGlyph& g : Glyphs) {
    if (Flat) {
      if (e.SpriteRenderer)
        e.SpriteRenderer->Draw(EngineTexture(g.Texture), nullptr,
                               D3DXVECTOR3(g.Centre.x, g.Centre.y, 0),
                               D3DXVECTOR3(g.ScreenPosition.x, g.ScreenPosition.y, 0), white);
      drawn += 4;
      continue;
    }
    device->SetTexture(0, EngineTexture(g.Texture));
    if (Lit) {
      device->SetRenderState(D3DRS_LIGHTING, TRUE);
      device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
      device->SetMaterial(&Material);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, g.LitVertices, sizeof(TVertexNormalTex));
    } else {
      device->SetRenderState(D3DRS_LIGHTING, FALSE);
      device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, g.ColouredVertices, sizeof(TVertexColorTex));
    }
    drawn += 4;
  }
  if (SavedStates) SavedStates->Apply();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  return drawn;
}

void TD2DText::ReleaseStateBlocks() {
  if (SavedStates) SavedStates->Release();
  if (DrawStates) DrawStates->Release();
  SavedStates = DrawStates = nullptr;
}

HRESULT TD2DText::CreateStateBlocks() {
  ReleaseStateBlocks();
  d3d9::IDirect3DDevice9* d = TheEngine ? TheEngine->Device : nullptr;
  if (!d) return D3D_OK;
  // The first recording is the saved block, the second the drawing block: the same states.
  for (d3d9::IDirect3DStateBlock9** block : {&SavedStates, &DrawStates}) {
    // Between BeginStateBlock and EndStateBlock the calls are recorded, not applied to the device.
    HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // Adds the squared picture colour to the background, so black texels leave it unchanged and a
    // channel of 0.5 adds 0.25.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    hr = d->EndStateBlock(block);
    if (FAILED(hr)) {
      *block = nullptr;
      return hr;
    }
  }
  return D3D_OK;
}

HRESULT TD2DText::RestoreDeviceObjects() {
  CreateStateBlocks();
  return D3D_OK;
}

HRESULT TD2DText::InvalidateDeviceObjects() {
  // State blocks have to be released before the device can be reset; the glyph textures are kept.
  ReleaseStateBlocks();
  return D3D_OK;
}

}  // namespace korvane::engine
