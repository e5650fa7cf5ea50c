#include "effects/image.h"

#include <stdexcept>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"

namespace korvane::engine {

bool EngineTextureSize(int32_t Index, int32_t& Width, int32_t& Height) {
  if (!TheEngine || !IsValidIndex(TheEngine->Textures, Index)) return false;
  d3d9::IDirect3DTexture9* texture = TheEngine->Textures[std::size_t(Index)]->Texture;
  D3DSURFACE_DESC desc{};
  if (!texture || texture->GetLevelDesc(0, &desc) != D3D_OK) return false;
  Width = int32_t(desc.Width);
  Height = int32_t(desc.Height);
  return true;
}

// ---- TAnimation

TAnimation::TAnimation(int32_t ATexture, int16_t AFrameCount, int16_t AColumns, int16_t ARows)
    : Texture(ATexture), FrameCount(AFrameCount), Columns(AColumns), Rows(ARows) {
  if (Columns < 1 || Rows < 1) throw std::out_of_range("animation without columns or rows");
  RefreshSize();
}

void TAnimation::RefreshSize() {
  if (!EngineTextureSize(Texture, TextureWidth, TextureHeight))
    throw std::out_of_range("texture index " + std::to_string(Texture) + " out of range");
  FrameWidth = TextureWidth / Columns;
  FrameHeight = TextureHeight / Rows;
}

// ---- TD3DImage

TD3DImage::TD3DImage(int32_t ATag) : TRenderobject(ATag) { SetDefaults(); }

TD3DImage::~TD3DImage() = default;

void TD3DImage::Setup(float AWidth, float AHeight, const D3DVECTOR& APosition,
                      const D3DVECTOR& ARotation, uint8_t AUserKind, bool ALit, bool ATwoSided,
                      bool ABillboard, D3DCOLOR AColour) {
  Scale = D3DXVECTOR3(AWidth, AHeight, 0);
  Rotation = ARotation;
  Position = APosition;
  UserKind = AUserKind;
  Billboard = ABillboard;
  SetLighting(ALit);
  TwoSided = ATwoSided;
  SetColor(AColour);
  UpdateWorldMatrix();
}

TD3DImage* TD3DImage::Create(int32_t ATag, float AWidth, float AHeight,
                             const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                             uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard,
                             D3DCOLOR AColour, float ATransparency) {
  auto* image = new TD3DImage(ATag);
  image->BlendMode = 5;
  image->Transparency = ATransparency;
  image->Setup(AWidth, AHeight, APosition, ARotation, AUserKind, ALit, ATwoSided, ABillboard,
               AColour);
  return image;
}

TD3DImage* TD3DImage::CreateBlend(int32_t ATag, float AWidth, float AHeight,
                                  const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                                  uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard,
                                  D3DCOLOR AColour, uint8_t ABlendMode) {
  auto* image = new TD3DImage(ATag);
  image->BlendMode = ABlendMode;
  image->Setup(AWidth, AHeight, APosition, ARotation, AUserKind, ALit, ATwoSided, ABillboard,
               AColour);
  return image;
}

void TD3DImage::SetDefaults() {
  Finished = false;
  CurrentAnimation = 0;
  TilesU = TilesV = 1;
  Scale = D3DXVECTOR3(1, 1, 0);
  Transparency = 0;
  Kind = KindImage;
}

int32_t TD3DImage::Render() { return 0; }

int32_t TD3DImage::AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                                int16_t AFrameCount, int16_t AColumns, int16_t ARows) {
  if (Animations.size() >= std::size_t(MaxAnimations))
    throw std::out_of_range("too many animations");
  TAnimation animation(ATexture, AFrameCount, AColumns, ARows);
  animation.Mode = AMode;
  animation.FramesPerSecond = AFramesPerSecond;
  Animations.push_back(animation);
  Texture = ATexture;
  return int32_t(Animations.size() - 1);
}

void TD3DImage::SetColor(D3DCOLOR AColour) {
  PackedColour = AColour;
  Colour = D3DCOLORVALUE{float((AColour >> 16) & 0xFF) / 255.0f,
                         float((AColour >> 8) & 0xFF) / 255.0f, float(AColour & 0xFF) / 255.0f,
                         1.0f - Transparency};
  SetMaterial(MaterialRGBA(Colour.r, Colour.g, Colour.b, Colour.a));
}

// ---- Image arrays

std::string TImageArray::KindTextureName(uint8_t Kind, const std::string& Given) {
  static const char* const names[] = {"",          "pgrass1.jpg", "pgrass2.jpg", "plant0.tga",
                                      "pgrass4.jpg", "pgrass5.jpg", "plant1.jpg",  "tree1.jpg",
                                      "tree2.jpg", "tree3.jpg",   "tree4.jpg",   "tree5.jpg"};
  if (Kind == 0) return Given;
  return Kind <= 11 ? names[Kind] : "plant1.jpg";
}

void TImageArray::KindItemSize(uint8_t Kind, float Size, float& Width, float& Height) {
  static const float sizes[][2] = {{0, 0},       {0.2f, 0.2f}, {0.1f, 0.1f},  {0.2f, 0.4f},
                                   {0.05f, 0.1f}, {0.05f, 0.1f}, {0.1f, 0.4f}, {0.2f, 0.4f},
                                   {0.4f, 0.8f},  {0.2f, 0.4f}, {0.2f, 0.4f},  {0.2f, 0.4f}};
  if (Kind == 0) {
    Width = Height = Size;
  } else if (Kind <= 11) {
    Width = sizes[Kind][0];
    Height = sizes[Kind][1];
  } else {
    Width = 0.2f;
    Height = 0.3f;
  }
}

TImageArray::TImageArray(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
                         const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ,
                         uint8_t AKind, float ASize, uint8_t APlaceFlags,
                         const std::string& ATextureName, D3DCOLOR AColour, float ATransparency)
    : TD3DImage(ATag),
      AreaMin(AAreaMin),
      AreaMax(AAreaMax),
      SwayVelocity(ASwayVelocity),
      CountX(ACountX),
      CountZ(ACountZ),
      ArrayKind(AKind),
      PlaceFlags(APlaceFlags) {
  Scale = D3DXVECTOR3(ASize, ASize, 0);
  Billboard = false;
  SetLighting(true);
  BlendMode = 5;
  Transparency = ATransparency;
  SetColor(AColour);
  WorldBox = MakeBox(AAreaMin.x, AAreaMax.x, AAreaMin.y, AAreaMax.y, AAreaMin.z, AAreaMax.z);
  KindItemSize(AKind, ASize, ItemWidth, ItemHeight);
  TextureName = KindTextureName(AKind, ATextureName);
  Texture = TheEngine ? TheEngine->LoadTexture(TextureName, false, 0) : -1;
  if (Texture == -1) throw std::runtime_error("Texture " + TextureName + " not found!");
}

}  // namespace korvane::engine
