// Billboard images: a textured quad render object with sprite-sheet animations of engine
// textures (kind 4), and the fields of billboards the image factories also make (grass, trees,
// any texture). The engine keeps them in its Images list and deletes a finished one after its
// draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/render_object.h"

namespace korvane::engine {

// One animation over an engine texture holding Columns x Rows frames.
class TAnimation {
 public:
  // Texture must name a loaded entry of the engine's texture list (its size is read) and
  // Columns and Rows must be at least 1: std::out_of_range otherwise.
  TAnimation(int32_t ATexture, int16_t AFrameCount, int16_t AColumns, int16_t ARows);
  // Texture, frame and picture size again from the engine's entry.
  void RefreshSize();

  int32_t Texture;
  int16_t FrameCount, Columns, Rows;
  uint8_t Mode = 1;
  int8_t FramesPerSecond = 5;
  int32_t CurrentFrame = 0;
  float Elapsed = 0;
  int32_t TextureWidth = 0, TextureHeight = 0;
  int32_t FrameWidth = 0, FrameHeight = 0;
};

// The top-level size of engine texture Index; false when it names no loaded texture.
bool EngineTextureSize(int32_t Index, int32_t& Width, int32_t& Height);

class TD3DImage : public TRenderobject {
 public:
  static constexpr int MaxAnimations = 128;

  // A quad of Width x Height; blend mode 5 with Transparency.
  static TD3DImage* Create(int32_t ATag, float AWidth, float AHeight, const D3DVECTOR& APosition,
                           const D3DVECTOR& ARotation, uint8_t AUserKind, bool ALit,
                           bool ATwoSided, bool ABillboard, D3DCOLOR AColour,
                           float ATransparency);
  // The same with a blend mode and no transparency.
  static TD3DImage* CreateBlend(int32_t ATag, float AWidth, float AHeight,
                                const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                                uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard,
                                D3DCOLOR AColour, uint8_t ABlendMode);
  ~TD3DImage() override;

  int32_t Render() override;  // 29: nothing is drawn yet
  virtual void SetDefaults();  // 25

  // Appends an animation of engine texture Texture and makes it the current texture; the
  // index of the new animation. A bad texture or a 129th animation: std::out_of_range.
  int32_t AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                       int16_t AFrameCount, int16_t AColumns, int16_t ARows);
  void SetTiling(int16_t ATilesU, int16_t ATilesV) {
    TilesU = ATilesU;
    TilesV = ATilesV;
  }
  // Colour from a packed ARGB value; its alpha becomes 1 - Transparency.
  void SetColor(D3DCOLOR AColour);
  void SetBlendMode(uint8_t Mode) { BlendMode = Mode; }
  void SetLighting(bool On) {
    Lit = On;
    Lighting = On;
  }

  uint8_t UserKind = 0;
  bool Lit = false;
  bool TwoSided = false;
  bool Billboard = false;
  uint8_t BlendMode = 5;
  D3DCOLORVALUE Colour{1, 1, 1, 1};
  D3DCOLOR PackedColour = 0xFFFFFFFF;  // as given
  int16_t TilesU = 1, TilesV = 1;
  std::vector<TAnimation> Animations;
  int32_t CurrentAnimation = 0;
  // Set by the image when it has run its course; the engine deletes it after the draw.
  bool Finished = false;

 protected:
  explicit TD3DImage(int32_t ATag);
  void Setup(float AWidth, float AHeight, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
             uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard, D3DCOLOR AColour);
};

// A field of billboards spread over AreaMin..AreaMax: CountX x CountZ items of one texture,
// chosen with the item size by the array kind (kind 0: TextureName at Size x Size).
class TImageArray : public TD3DImage {
 public:
  // A texture that cannot be loaded raises std::runtime_error "Texture " + name + " not found!".
  TImageArray(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
              const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
              float ASize, uint8_t APlaceFlags, const std::string& ATextureName,
              D3DCOLOR AColour, float ATransparency);

  // The texture and item size of an array kind.
  static std::string KindTextureName(uint8_t Kind, const std::string& Given);
  static void KindItemSize(uint8_t Kind, float Size, float& Width, float& Height);

  D3DXVECTOR3 AreaMin, AreaMax, SwayVelocity;
  int32_t CountX = 0, CountZ = 0;
  uint8_t ArrayKind = 0;
  uint8_t PlaceFlags = 0;
  float ItemWidth = 0, ItemHeight = 0;
  std::string TextureName;  // the name loaded
};

// Grass, flowers and bushes (array kinds 1 to 6) and trees (7 to 11): no texture name of their
// own.
class TImgArrGrass : public TImageArray {
 public:
  TImgArrGrass(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
               const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
               float ASize, uint8_t APlaceFlags, D3DCOLOR AColour, float ATransparency)
      : TImageArray(ATag, AAreaMin, AAreaMax, ASwayVelocity, ACountX, ACountZ, AKind, ASize,
                    APlaceFlags, "", AColour, ATransparency) {}
};

class TImgArrTrees : public TImageArray {
 public:
  TImgArrTrees(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
               const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
               float ASize, uint8_t APlaceFlags, D3DCOLOR AColour, float ATransparency)
      : TImageArray(ATag, AAreaMin, AAreaMax, ASwayVelocity, ACountX, ACountZ, AKind, ASize,
                    APlaceFlags, "", AColour, ATransparency) {}
};

}  // namespace korvane::engine
