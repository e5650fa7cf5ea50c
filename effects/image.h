// Billboard images: a textured quad render object with sprite-sheet animations of engine
// textures (kind 4), and the image arrays the image factories also make (plant fields, grass,
// trees). The engine keeps them in its Images list and deletes a finished one after its
// draw.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "effects/animation_rules.h"
#include "scene/render_object.h"

namespace korvane::engine {

// One animation over an engine texture holding Columns x Rows frames. It owns one reference
// to its texture and gives it back when it goes.
class TAnimation : public TAnimationData {
 public:
  // Texture must name a loaded entry of the engine's texture list (its size is read) and
  // Columns and Rows must be at least 1: std::out_of_range otherwise. Mode 1 at 5 frames a
  // second, frame 0.
  TAnimation(int32_t ATexture, int32_t AFrameCount, int32_t AColumns, int32_t ARows);
  ~TAnimation();
  TAnimation(TAnimation&& Other) noexcept;
  TAnimation& operator=(TAnimation&& Other) noexcept;
  TAnimation(const TAnimation&) = delete;
  TAnimation& operator=(const TAnimation&) = delete;

  void SetMode(uint8_t AMode) { Mode = AMode; }
  void SetFramesPerSecond(int8_t Fps) { FramesPerSecond = Fps; }
  void Start(int32_t AStartFrame) { StartAnimation(*this, AStartFrame); }
  // One step with the engine's frame time; the run state.
  uint8_t Advance();
  // Texture and frame size again from the engine's entry (after its picture was replaced).
  void RefreshSize();
  int32_t GetTexture() const { return Texture; }
  int16_t GetFrame() const { return CurrentFrame; }
  // Switches to engine texture Index when it is loaded and exactly as large as the current
  // one; no reference changes hands. False, changing nothing, otherwise.
  bool SetTexture(int32_t Index);
  void GetCell(int32_t& Column, int32_t& Row) const {
    AnimationCell(CurrentFrame, Columns, Column, Row);
  }
  TTexelRect GetSourceRect() const { return AnimationSourceRect(*this); }
};

// The program's shared generator as a uniform number in [0, 1) (the C library's, seeded at
// start-up).
float SharedUniform();

// The top-level size of engine texture Index; false when it names no loaded texture.
bool EngineTextureSize(int32_t Index, int32_t& Width, int32_t& Height);

// A textured quad in the scene (kind 4): its origin is the bottom centre, its size the scale's
// x and y. It plays one of its atlas animations, may turn toward the camera about its vertical
// axis, fly to a point, repeat its frame (tiles) and blend in one of seven modes. The engine
// draws it through Render (which updates first), in its transparent pass when Transparency is
// above 0, and deletes it after the draw that finds Finished set.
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
  ~TD3DImage() override;  // 3: the animations (and their texture references), both blocks

  HRESULT InvalidateDeviceObjects() override;  // 4: releases both state blocks
  HRESULT RestoreDeviceObjects() override;     // 5: records them again
  // 14: the object's texture, and animation 0's when it is as large.
  void SetTexture(int32_t Index) override;
  using TRenderobject::SetTexture;

  virtual void SetDefaults();  // 25
  // 26: world, inverse and box from the transform; a billboard first turns its yaw toward the
  // camera (and keeps the previous matrices when the eye is straight above or below it in x).
  virtual void UpdateMatrices(const D3DVECTOR* PositionOverride = nullptr,
                              const D3DVECTOR* ScaleOverride = nullptr,
                              const D3DVECTOR* RotationOverride = nullptr);
  // 27: the animation's step and its consequences, then the flight's step.
  void Update() override;
  virtual HRESULT CreateStateBlocks();  // 28
  // 29: updates (unless the engine's pass flags have bit 1), draws the quad with the current
  // frame and leaves the device's states as it found them; 4 vertices drawn, or 0.
  int32_t Render() override;
  virtual void SetPositionRaw(const D3DVECTOR& P) { Position = P; }  // 30

  // Appends an animation of engine texture Texture (taking over one reference to it) and makes
  // Texture the current texture; the new index. A 129th animation, more than 128 frames, no
  // columns or rows or a texture that is not loaded: -1, one engine-log line, nothing added.
  int32_t AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                       int32_t AFrameCount, int32_t AColumns, int32_t ARows);
  // Starts animation Index from frame 0 and makes it current; the current one is not restarted.
  void SetAnimation(int32_t Index);
  bool SetAnimationTexture(int32_t Index, int32_t ATexture);
  void SetTiling(int16_t ATilesU, int16_t ATilesV) {
    TilesU = ATilesU;
    TilesV = ATilesV;
  }
  // Colour from a packed ARGB value; its alpha becomes 1 - Transparency; vertex colours and
  // material follow.
  void SetColor(D3DCOLOR AColour);
  void BuildVertices();
  void SetBlendMode(uint8_t Mode);
  // For particle systems, which draw their own geometry: the vertices are not rebuilt.
  void SetLighting(bool On);
  // A straight flight from the position to Target; the image passes it by up to two steps.
  void FlyTo(const D3DVECTOR& Target, bool AHideOnArrival, float Speed, float Acceleration);
  // |target - start| - |position - start|: negative once the target is passed.
  float RemainingDistance() const;
  // The segment RayStart..RayEnd against the quad: true when it crosses it (U, V, HitData the
  // local hit, Dist the world distance, HitPoint a little in front of the surface); Hit is
  // whether the hit stands: the current frame's texel there is not fully transparent.
  // Invisible or unpickable images are never crossed.
  bool Intersect(const D3DVECTOR& RayStart, const D3DVECTOR& RayEnd, float& U, float& V,
                 float& Dist, D3DXVECTOR3& HitData, D3DXVECTOR3& HitPoint, bool& Hit);

  TVertexColorTex QuadColoured[4]{};
  TVertexNormalTex QuadLit[4]{};
  D3DXVECTOR3 Corners[4];
  int16_t TilesU = 1, TilesV = 1;
  std::vector<TAnimation> Animations;
  int8_t CurrentAnimation = 0;
  D3DCOLORVALUE Colour{1, 1, 1, 1};
  D3DCOLOR PackedColour = 0xFFFFFFFF;  // as given
  // The flight, cleared as a whole by FlyTo.
  bool Flying = false;
  float FlySpeed = 0;
  float FlyAcceleration = 0;
  bool HideOnArrival = false;
  D3DXVECTOR3 FlyStart, FlyTarget;
  int16_t FlySteps = 0;         // kept by particle systems
  float ArriveDistance = 0;     // used by particle systems
  float NearDistance = 0;
  bool TwoSided = false;
  bool Lit = false;
  d3d9::IDirect3DStateBlock9* DrawStates = nullptr;
  d3d9::IDirect3DStateBlock9* SavedStates = nullptr;
  uint8_t BlendMode = 5;
  uint8_t UserKind = 0;  // the owner's; the game's pick handler reads it
  // Set by the image when it has run its course; the engine deletes it after the draw.
  bool Finished = false;
  bool Billboard = false;

 protected:
  explicit TD3DImage(int32_t ATag);
  void Setup(float AWidth, float AHeight, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
             uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard, D3DCOLOR AColour);
  void ReleaseStateBlocks();
  // Draws the quad in use (lit or coloured): 4, or 0 when the draw failed.
  int32_t DrawQuad(d3d9::IDirect3DDevice9* Device);
  // The first effect entry's technique, pass by pass; false when nothing was drawn.
  bool RenderEffect(d3d9::IDirect3DDevice9* Device);
};

// One picture of an image array: where it stands, its yaw, its size and, for swaying kinds,
// the offsets of its two top corners. Corners are numbered as the quad's strip: 0 bottom left,
// 1 top left, 2 bottom right, 3 top right; only 1 and 3 ever move.
struct TImageItem {
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Rotation;  // only the yaw is set
  D3DXVECTOR3 CornerVelocity[4];
  D3DXVECTOR3 CornerOffset[4];
  bool CornerMoving[4] = {};
  float Width = 0, Height = 0;
};

// A field of upright pictures spread over AreaMin..AreaMax (x and z): CountX x CountZ items
// sharing one texture, one material and one lit quad, drawn as one image (kind 4). The plain
// array lays a grid (or random places) on the ground or on a terrain, its items swaying with
// SwayVelocity; grass and trees (the subclasses) lay their own grids.
class TImageArray : public TD3DImage {
 public:
  // Sets itself up (not as an image is), loads the kind's texture and builds the items. A
  // texture that cannot be loaded raises std::runtime_error "Texture " + name + " not found!".
  TImageArray(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
              const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
              float ASize, uint8_t APlaceFlags, const std::string& ATextureName,
              D3DCOLOR AColour, float ATransparency);
  // 34: the items go, and the texture reference the array holds.
  ~TImageArray() override;

  // 29: each item whose quad has a corner in view, one lit strip each, culling off for the
  // draws; the device's states as found afterwards. The vertices drawn (4 per item).
  int32_t Render() override;
  // 31: the sway of the item's top corners (advanced only outside pass flag 1), written into
  // the shared quad; a corner bounces back at its bounds.
  virtual void UpdateItem(int32_t Index);
  // 32: the plain layout: CountX x CountZ places from AreaMin to AreaMax (or random ones with
  // PlaceFlags bit 1), on the terrain under each (bit 0; a place beside every terrain is left
  // out) or on the ground.
  virtual void BuildItems();
  // 33: the image's transform for one item.
  virtual void SetItemTransform(const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                                float AWidth, float AHeight);

  // The texture and item size of an array kind.
  static std::string KindTextureName(uint8_t Kind, const std::string& Given);
  static void KindItemSize(uint8_t Kind, float Size, float& Width, float& Height);

  D3DXVECTOR3 AreaMin, AreaMax;  // AreaMin.y: the height of random places
  D3DXVECTOR3 SwayVelocity;
  int32_t CountX = 0, CountZ = 0;
  uint8_t ArrayKind = 0;
  std::vector<TImageItem> Items;
  uint8_t PlaceFlags = 0;  // bit 0 on the terrain, bit 1 random places
  float ItemWidth = 0, ItemHeight = 0;  // before each item's own factor
  std::string TextureName;  // the name loaded

 protected:
  // The set-up without the items, for the subclasses, which build their own layout.
  struct NoItems {};
  TImageArray(NoItems, int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
              const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
              float ASize, uint8_t APlaceFlags, const std::string& ATextureName,
              D3DCOLOR AColour, float ATransparency);
  // Grid steps: the area over CountX - 1 and CountZ - 1 (0 for a count of 1 or less).
  float StepX() const;
  float StepZ() const;
  // A new item at P with a random yaw and its own size factor (0.9 to 1.1).
  TImageItem MakeItem(const D3DXVECTOR3& P) const;
};

// Grass, flowers and bushes (array kinds 1 to 6): a grid of CountX x CountZ tufts on the ground,
// each swaying sideways at a speed of its own.
class TImgArrGrass : public TImageArray {
 public:
  TImgArrGrass(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
               const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
               float ASize, uint8_t APlaceFlags, D3DCOLOR AColour, float ATransparency);
  void BuildItems() override;
};

// Trees (array kinds 7 to 11): on each point of a CountX x CountZ grid two crossed pictures, a
// quarter turn apart; they do not sway.
class TImgArrTrees : public TImageArray {
 public:
  TImgArrTrees(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
               const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ, uint8_t AKind,
               float ASize, uint8_t APlaceFlags, D3DCOLOR AColour, float ATransparency);
  void UpdateItem(int32_t) override {}
  void BuildItems() override;
};

}  // namespace korvane::engine
