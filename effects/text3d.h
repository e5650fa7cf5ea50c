// A short text of one picture per character (kind 5): a character set maps each character to
// an image file ("<image>.jpg"), and each character of the text becomes one quad, in the 3D
// scene (side by side on a pitch of twice the half width, the first centred on the origin) or
// flat on the screen through the engine's sprite renderer.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

// One character of the text.
struct TD2DGlyph {
  int32_t Texture = -1;  // engine texture of the character's image (one reference held)
  int32_t Spare = 0;
  D3DXVECTOR2 ScreenPosition, Centre, Scale;  // flat
  TVertexNormalTex LitVertices[4]{};         // 3D, strip order
  TVertexColorTex ColouredVertices[4]{};
  int32_t ImageWidth = 0, ImageHeight = 0;  // texels
};

class TD2DText {
 public:
  // CharSet: the comma-separated characters and the comma-separated image names, joined by
  // "|"; a set without "|" raises std::invalid_argument naming the set.
  TD2DText(const std::string& CharSet, const D3DVECTOR& APosition, float AHalfWidth,
           float AHalfHeight, bool AFlat, bool AFaceCamera, uint8_t AAlignment, int32_t AAlpha);
  ~TD2DText();
  TD2DText(const TD2DText&) = delete;
  TD2DText& operator=(const TD2DText&) = delete;

  // One glyph per character but spaces, each with its image's texture; then Layout.
  void SetText(const std::string& AText);
  // Places the glyphs at APosition: flat, by the alignment (1 centred, 4 right-aligned, any
  // other code left-aligned); in 3D, lit or coloured quads.
  void Layout(const D3DVECTOR& APosition);
  void SetLighting(bool On);
  void SetRotation(const D3DVECTOR& ARotation) { Rotation = ARotation; }
  // The entry of Ch in the set, without regard to case; the last of several; 0 when none.
  int32_t CharIndex(char Ch) const;
  // The world matrix: turned toward the camera about y, or by the rotation; then the bounds.
  void UpdateOrientation();
  void ComputeBounds();
  // UpdateOrientation; with the frustum test, Visible from the view.
  void Update();
  // Draws the glyphs when visible (a hidden text with the frustum test is still tested, so it
  // comes back into view); the vertices drawn.
  int32_t Render();
  HRESULT CreateStateBlocks();
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();

  std::vector<TD2DGlyph> Glyphs;
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Rotation;  // pitch, yaw, roll
  float HalfWidth = 0, HalfHeight = 0;
  int32_t Alpha = 0;
  bool Flat = false;
  bool FaceCamera = false;
  bool Lit = false;
  D3DXVECTOR3 BoundsMin, BoundsMax;
  D3DXMATRIX World;
  std::string Text;
  D3DMATERIAL9 Material{};
  float TotalWidth = 0;
  uint8_t Alignment = 0;
  std::vector<std::string> Characters;
  std::vector<std::string> ImageNames;
  d3d9::IDirect3DStateBlock9* DrawStates = nullptr;
  d3d9::IDirect3DStateBlock9* SavedStates = nullptr;
  bool Visible = true;
  bool FrustumTest = false;

 private:
  void ReleaseGlyphs();
  void ReleaseStateBlocks();
};

}  // namespace korvane::engine
