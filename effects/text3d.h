// A short text of one picture per character (kind 5): a character set maps each character to
// an image file ("<image>.jpg"), and each character of the text becomes one quad, in the 3D
// scene or flat on the screen.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD2DText {
 public:
  // CharSet: the comma-separated characters and the comma-separated image names, joined by
  // "|" (without "|" there are no images).
  TD2DText(const std::string& CharSet, const D3DVECTOR& APosition, float AHalfWidth,
           float AHalfHeight, bool AFlat, bool AFaceCamera, uint8_t AAlignment, int32_t AAlpha);
  TD2DText(const TD2DText&) = delete;
  TD2DText& operator=(const TD2DText&) = delete;

  int32_t Render() { return 0; }  // nothing is drawn yet
  HRESULT RestoreDeviceObjects() { return D3D_OK; }
  HRESULT InvalidateDeviceObjects() { return D3D_OK; }
  // The text; every character found in the set gets its image's file name.
  void SetText(const std::string& AText);
  void SetLighting(bool ALit) { Lit = ALit; }

  D3DXVECTOR3 Position;
  D3DXVECTOR3 Rotation;
  float HalfWidth = 0, HalfHeight = 0;
  int32_t Alpha = 0;
  bool Flat = false;
  bool FaceCamera = false;
  bool Lit = false;
  std::string Text;
  uint8_t Alignment = 0;
  std::vector<std::string> Characters;
  std::vector<std::string> ImageNames;
  std::vector<std::string> GlyphImages;  // the file of each character of Text with an image
  bool Visible = true;
  bool FrustumTest = false;
  // Set when the text has run its course; the engine deletes it after the draw.
  bool Finished = false;
};

}  // namespace korvane::engine
