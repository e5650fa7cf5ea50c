// The older build's 3D text and the engine's creator of it.
#include "d3d8/text3d.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "d3d8/animation.h"
#include "d3d8/engine.h"
#include "d3d8/sprite.h"
#include "engine/frustum.h"

namespace korvane::d3d8 {

namespace {

// Turns a string into textured quads, one per character other than a space, and draws them in the
// scene or on the screen. SetText finds each picture through CharIndex and Images, then Layout
// places the quads with the widths gathered on the way. Render, unless the text is already culled,
// refreshes matrix, box and visibility through Update and draws between capturing and restoring
// device states. CreateText3D stores a text in the engine's Texts3D, where the row functions at
// the end reach it by slot.
constexpr DWORD kTextFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr float kHalfPi = float(M_PI) / 2;

// Empty entries are kept, so characters and pictures stay paired by index: "F1,,FA" gives three
// parts with an empty middle one. Only an empty string gives no parts.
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

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TD2DText::TD2DText(TEngine& AEngine, const std::string& CharList, const D3DXVECTOR3& APosition,
                   float ACharWidth, float ACharHeight, uint8_t AFlat, uint8_t AFaceCamera,
                   uint8_t AAlignment, int32_t AAlpha)
    : Position(APosition),
      CharWidth(ACharWidth),
      CharHeight(ACharHeight),
      Alpha(AAlpha),
      Flat(AFlat),
      FaceCamera(AFaceCamera),
      Alignment(AAlignment),
      Engine_(AEngine) {
  UpdateOrientation();
  const std::size_t bar = CharList.find('|');
  Chars = splitAtCommas(CharList.substr(0, bar));
  if (bar != std::string::npos) Images = splitAtCommas(CharList.substr(bar + 1));
  RecordStateBlocks();
}

TD2DText::~TD2DText() { InvalidateDeviceObjects(); }

// The scan runs to the end, which is why the last equal entry wins. With "1,2,A", "a" gives 2,
// while an unlisted "x" gives 0 and so takes the first entry's picture.
int32_t TD2DText::CharIndex(const std::string& C) const {
  int32_t found = 0;
  const std::string c = upper(C);
  for (std::size_t i = 0; i < Chars.size(); ++i)
    if (upper(Chars[i]) == c) found = int32_t(i);
  return found;
}

void TD2DText::SetText(const std::string& AText) {
  Text = AText;
  Quads.clear();
  TotalWidth = 0;
  for (char ch : Text) {
    // A space adds neither a quad nor width, so "A B" is laid out like "AB".
    if (ch == ' ') continue;
    TCharQuad q;
    const std::size_t i = std::size_t(CharIndex(std::string(1, ch)));
    // A character without a picture, or whose picture does not load, keeps texture -1.
    if (i < Images.size()) q.Texture = Engine_.LoadTexture(Images[i] + ".jpg", 1, 0);
    TextureLevelSize(Engine_, q.Texture, q.TexWidth, q.TexHeight);
    TotalWidth += float(q.TexWidth) * CharWidth;
    Quads.push_back(q);
  }
  // Layout has to follow the loop, because the alignment of a flat text needs the finished
  // TotalWidth.
  Layout(Position);
}

void TD2DText::Layout(const D3DXVECTOR3& P) {
  Position = P;
  const float w = CharWidth, h = CharHeight;
  // Pictures 32 and 16 wide at CharWidth 0.5 give TotalWidth 24. Alignment 1 then puts the quads
  // at x - 12 and x + 4, alignment 4 at x - 24 and x - 8.
  if (Flat) {
    // Any alignment but 1 and 4 starts at the position.
    const float offset = Alignment == 1 ? -TotalWidth / 2 : Alignment == 4 ? -TotalWidth : 0.0f;
    float advance = 0;
    for (TCharQuad& q : Quads) {
      q.Scale = D3DXVECTOR2(w, h);
      q.ScreenPos = D3DXVECTOR2(offset + Position.x + advance, Position.y);
      q.Centre = D3DXVECTOR2(w / 2, h / 2);
      q.Rotation = 0;
      advance += float(q.TexWidth) * q.Scale.x;
    }
  } else {
    for (std::size_t i = 0; i < Quads.size(); ++i) {
      // Quads are 2w wide and touch, the first centred on the origin: with w = 0.5 they span -0.5
      // to 0.5, then 0.5 to 1.5. Picture width and Alignment play no part here.
      const float left = (2 * float(i) - 1) * w, right = (2 * float(i) + 1) * w;
      engine::TVertexColorTex* v = Quads[i].Vertices;
      v[0] = engine::MakeVertexColorTex(left, 0, 0, 0xFFFFFFFF, 0x10101010, 0, 1);
      v[1] = engine::MakeVertexColorTex(left, 2 * h, 0, 0xFFFFFFFF, 0x10101010, 0, 0);
      v[2] = engine::MakeVertexColorTex(right, 0, 0, 0xFFFFFFFF, 0x10101010, 1, 1);
      v[3] = engine::MakeVertexColorTex(right, 2 * h, 0, 0xFFFFFFFF, 0x10101010, 1, 0);
    }
  }
  UpdateOrientation();
}

void TD2DText::SetRotation(const D3DXVECTOR3& R) {
  Rotation = R;
  UpdateOrientation();
}

void TD2DText::UpdateOrientation() {
  d3dx8::D3DXMatrixIdentity(&Orientation);
  if (Flat) return;
  if (FaceCamera) {
    D3DXVECTOR3 d = Engine_.Eye - Position;
    d3dx8::D3DXVec3Normalize(&d, &d);
    // The eye on the line of the z axis gives the quarter turn without dividing by zero, with
    // the sign the branch of d.x <= 0 tends to (so the text keeps facing the eye); the eye
    // straight above (or at the text) keeps the last turn.
    if (d.x != 0) {
      // Only the ratio of z to x counts, so the eye's height never tilts the text. An eye towards
      // +x gives a = 0 and a yaw of -90 degrees, which turns the local -z side to it.
      const float a = std::atan(d.z / d.x);
      FacingYaw_ = d.x > 0 ? -a - kHalfPi : -a + kHalfPi;
    } else if (d.z != 0) {
      const float a = d.z > 0 ? -kHalfPi : kHalfPi;
      FacingYaw_ = -a + kHalfPi;
    }
    d3dx8::D3DXMatrixRotationY(&Orientation, FacingYaw_);
  } else {
    d3dx8::D3DXMatrixRotationYawPitchRoll(&Orientation, Rotation.y, Rotation.x, Rotation.z);
  }
  // The translation is written last because the rotation calls above fill the whole matrix.
  Orientation._41 = Position.x;
  Orientation._42 = Position.y;
  Orientation._43 = Position.z;
}

void TD2DText::Update() {
  UpdateOrientation();
  if (Flat || Quads.empty()) return;
  // The strip is one flat rectangle, so the first quad's left edge and the last quad's right edge
  // bound it. Layout must have filled the vertices.
  const float left = Quads.front().Vertices[0].X, right = Quads.back().Vertices[3].X;
  const D3DXVECTOR3 corners[4] = {{left, 0, 0}, {left, 2 * CharHeight, 0}, {right, 0, 0},
                                  {right, 2 * CharHeight, 0}};
  for (int k = 0; k < 4; ++k) {
    D3DXVECTOR3 p;
    d3dx8::D3DXVec3TransformCoord(&p, &corners[k], &Orientation);
    // The first corner seeds the box, so nothing of the previous frame's box survives.
    if (k == 0) BoxMin = BoxMax = p;
    d3dx8::D3DXVec3Minimize(&BoxMin, &BoxMin, &p);
    d3dx8::D3DXVec3Maximize(&BoxMax, &BoxMax, &p);
  }
  if (FrustumCull)
    Visible = !Engine_.CullingOn || engine::BoxInFrustum(BoxMin, BoxMax, Engine_.FrustumPlanes);
}

void TD2DText::Render() {
  // This tests the result of an earlier Update. A text that the Update below finds out of view is
  // merely skipped in this call; Finished is set on the next one.
  if (!Visible && FrustumCull) {
    Finished = 1;
    return;
  }
  Update();
  IDirect3DDevice8* device = Engine_.Device;
  if (!Visible || !device) return;
  device->SetTransform(D3DTS_WORLD, &Orientation);
  // Capturing refreshes SavedBlock with the device's current values, which the ApplyStateBlock
  // after the loop puts back.
  if (SavedBlock) device->CaptureStateBlock(SavedBlock);
  if (DrawBlock) device->ApplyStateBlock(DrawBlock);
  // The clamp keeps Alpha within its byte: 300 becomes 255, where masking would leave 44. Only
  // flat texts use this colour.
  const D3DCOLOR colour = D3DCOLOR_ARGB(std::clamp(Alpha, 0, 255), 255, 255, 255);
  for (const TCharQuad& q : Quads) {
    // A character whose picture did not load is left out, not drawn with what is bound.
    IDirect3DTexture8* texture = EngineTexture(Engine_, q.Texture);
    if (!texture) continue;
    if (Flat) {
      // The drawer comes with the first screen text; until then a flat text draws nothing.
      if (Engine_.Sprite)
        Engine_.Sprite->Draw(texture, nullptr, &q.Scale, &q.Centre, q.Rotation, &q.ScreenPos,
                             colour);
      continue;
    }
    device->SetTexture(0, texture);
    device->SetVertexShader(kTextFVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.Vertices, sizeof(engine::TVertexColorTex));
  }
  if (SavedBlock) device->ApplyStateBlock(SavedBlock);
  // Blending ends up off even if the captured state had it on.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void TD2DText::RecordStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return;
  // Both blocks record the same states, so SavedBlock covers whatever DrawBlock changes. Calls
  // between begin and end are recorded, not applied. A handle left at 0 makes Render skip that
  // block.
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    if (FAILED(d->BeginStateBlock())) return;
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The source is multiplied by itself and added to the target: black adds nothing, a channel at
    // 0.5 adds 0.25.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (FAILED(d->EndStateBlock(block))) *block = 0;
  }
}

HRESULT TD2DText::InvalidateDeviceObjects() {
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    if (*block && Engine_.Device) Engine_.Device->DeleteStateBlock(*block);
    *block = 0;
  }
  return 0;
}

HRESULT TD2DText::RestoreDeviceObjects() {
  // Recording overwrites both handles, so InvalidateDeviceObjects must have run first.
  RecordStateBlocks();
  return 0;
}

// ---- The engine's rows and creator

namespace {

// These functions index and dereference unchecked: i must be a slot that holds a text.
void freeText(TEngine& e, int32_t i) { delete e.Texts3D[std::size_t(i)]; }
void invalidateText(TEngine& e, int32_t i) { e.Texts3D[std::size_t(i)]->InvalidateDeviceObjects(); }
HRESULT restoreText(TEngine& e, int32_t i) { return e.Texts3D[std::size_t(i)]->RestoreDeviceObjects(); }
void renderText(TEngine& e, int32_t i) { e.Texts3D[std::size_t(i)]->Render(); }
bool textFinished(const TEngine& e, int32_t i) { return e.Texts3D[std::size_t(i)]->Finished; }

}  // namespace

void FillText3DOps(THolderOps& Texts) {
  Texts.Free = &freeText;
  Texts.Invalidate = &invalidateText;
  Texts.Restore = &restoreText;
}

void FillText3DFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderText;
  Frame.Finished = &textFinished;
}

int32_t TEngine::CreateText3D(const std::string& Text, const D3DXVECTOR3& Position,
                              float CharWidth, float CharHeight, uint8_t Flat, uint8_t FaceCamera,
                              const std::string& CharList, uint8_t FrustumCull,
                              uint8_t Alignment, int32_t Alpha) {
  const int32_t slot = TakeFreeSlot(Texts3D);
  auto* text = new TD2DText(*this, CharList, Position, CharWidth, CharHeight, Flat, FaceCamera,
                            Alignment, Alpha);
  // From here Texts3D holds the text, and freeText is what deletes it.
  Texts3D[std::size_t(slot)] = text;
  text->SetText(Text);
  text->FrustumCull = FrustumCull;
  return slot;
}

}  // namespace korvane::d3d8
