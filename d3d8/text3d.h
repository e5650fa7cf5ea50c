// The older build's 3D text (kind 3): a line of characters, one textured quad each, whose
// pictures are texture files named by a character list ("1,2,A|F1,F2,FA": the n-th picture
// belongs to the n-th character, "<picture>.jpg"). A text stands in the scene (a strip in its
// own x-y plane, turned by a rotation or toward the camera) or, flat, is drawn on the screen
// through the engine's sprite drawer. The board's coordinate letters are such texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;
using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR2;
using d3dx8::D3DXVECTOR3;

// One drawn character.
struct TCharQuad {
  int32_t Texture = -1;  // engine texture of its picture; -1: left out of the draw
  float Rotation = 0;
  D3DXVECTOR2 ScreenPos{0, 0}, Centre{0, 0}, Scale{0, 0};  // flat texts
  engine::TVertexColorTex Vertices[4]{};                    // 3D texts, strip order
  int32_t TexWidth = 0, TexHeight = 0;                      // the picture's level 0
};

class TD2DText {
 public:
  // CharList: the characters and their pictures, each comma-separated, joined by "|" (a list
  // without "|" has no pictures: its characters are left out of the draw). CharWidth and
  // CharHeight: half sizes of a quad in 3D, the scale of the pictures when flat. Alignment of
  // flat texts: 1 centred on the position, 4 ending at it, any other starting at it.
  TD2DText(TEngine& AEngine, const std::string& CharList, const D3DXVECTOR3& APosition,
           float ACharWidth, float ACharHeight, uint8_t AFlat, uint8_t AFaceCamera,
           uint8_t AAlignment, int32_t AAlpha);
  ~TD2DText();
  TD2DText(const TD2DText&) = delete;
  TD2DText& operator=(const TD2DText&) = delete;

  // One quad per character other than a space, with its picture loaded (alpha flag on); then
  // Layout at Position.
  void SetText(const std::string& AText);
  void Layout(const D3DXVECTOR3& P);
  void SetRotation(const D3DXVECTOR3& R);
  // The world matrix of a 3D text: toward the eye about y (the eye straight above keeps the
  // last turn), or by Rotation; translated to Position. Flat texts: identity.
  void UpdateOrientation();
  // The orientation; the box; with FrustumCull, Visible from the view.
  void Update();
  // Finished and nothing drawn when hidden with FrustumCull; else update and, while visible,
  // draw the quads (flat ones through the sprite drawer, none before it exists).
  void Render();
  // The index of C in the character list, case ignored, the last equal entry; 0 when absent.
  int32_t CharIndex(const std::string& C) const;
  HRESULT InvalidateDeviceObjects();  // deletes both state blocks; 0
  HRESULT RestoreDeviceObjects();     // records them again; 0

  std::vector<TCharQuad> Quads;
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};  // pitch, yaw, roll
  float CharWidth = 0, CharHeight = 0;
  int32_t Alpha = 255;
  uint8_t Flat = 0;
  uint8_t FaceCamera = 0;
  D3DXVECTOR3 BoxMin{0, 0, 0}, BoxMax{0, 0, 0};
  D3DXMATRIX Orientation;
  std::string Text;
  float TotalWidth = 0;
  uint8_t Alignment = 0;
  std::vector<std::string> Chars, Images;
  DWORD DrawBlock = 0, SavedBlock = 0;
  uint8_t Finished = 0;
  uint8_t Visible = 1;
  uint8_t FrustumCull = 0;

 private:
  void RecordStateBlocks();
  float FacingYaw_ = 0;  // the last turn toward the eye
  TEngine& Engine_;
};

// The rows of the 3D texts (kind 3).
void FillText3DOps(THolderOps& Texts);
void FillText3DFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
