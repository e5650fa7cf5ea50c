// Image arrays: plant fields, grass and trees (effects/image.h).
#include <cmath>
#include <stdexcept>

#include "effects/image.h"
#include "effects/image_rules.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/terrain.h"

namespace korvane::engine {

namespace {

// The ground every layout without a terrain of its own stands on: terrains, objects and MD2
// models, unfiltered.
constexpr uint32_t kGroundMask = 0x200000;

float groundHeight(float x, float z) {
  return TheEngine ? TheEngine->GetGroundHeight(kGroundMask, 0, x, z, 0) : 0.0f;
}

float twoPi() { return 2.0f * float(M_PI); }

// Bounds of the top corners' x in the quad (before the item's width): the top left one swings
// between -1 and -0.5, the top right one between 0.5 and 1.
constexpr float kLeftLow = -1.0f, kLeftHigh = -0.5f, kRightLow = 0.5f, kRightHigh = 1.0f;

}  // namespace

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

// ---- Construction

TImageArray::TImageArray(NoItems, int32_t ATag, const D3DVECTOR& AAreaMin,
                         const D3DVECTOR& AAreaMax, const D3DVECTOR& ASwayVelocity,
                         int32_t ACountX, int32_t ACountZ, uint8_t AKind, float ASize,
                         uint8_t APlaceFlags, const std::string& ATextureName, D3DCOLOR AColour,
                         float ATransparency)
    : TD3DImage(ATag),  // the defaults only: the array sets up the rest itself
      AreaMin(AAreaMin),
      AreaMax(AAreaMax),
      SwayVelocity(ASwayVelocity),
      CountX(ACountX),
      CountZ(ACountZ),
      ArrayKind(AKind),
      PlaceFlags(APlaceFlags) {
  Scale = D3DXVECTOR3(ASize, ASize, 0);
  Finished = false;
  Billboard = false;
  Lit = Lighting = true;
  BlendMode = 5;
  Transparency = ATransparency;
  SetColor(AColour);
  WorldBox = MakeBox(AAreaMin.x, AAreaMax.x, AAreaMin.y, AAreaMax.y, AAreaMin.z, AAreaMax.z);
  KindItemSize(AKind, ASize, ItemWidth, ItemHeight);
  TextureName = KindTextureName(AKind, ATextureName);
  Texture = TheEngine ? TheEngine->LoadTexture(TextureName, false, 0) : -1;
  if (Texture == -1) throw std::runtime_error("Texture " + TextureName + " not found!");
  BuildVertices();
  LocalBox = MakeBox(-0.5f, 0.5f, 0, 1, 0, 0);
  CreateStateBlocks();
}

TImageArray::TImageArray(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
                         const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ,
                         uint8_t AKind, float ASize, uint8_t APlaceFlags,
                         const std::string& ATextureName, D3DCOLOR AColour, float ATransparency)
    : TImageArray(NoItems{}, ATag, AAreaMin, AAreaMax, ASwayVelocity, ACountX, ACountZ, AKind,
                  ASize, APlaceFlags, ATextureName, AColour, ATransparency) {
  BuildItems();
}

TImgArrGrass::TImgArrGrass(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
                           const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ,
                           uint8_t AKind, float ASize, uint8_t APlaceFlags, D3DCOLOR AColour,
                           float ATransparency)
    : TImageArray(NoItems{}, ATag, AAreaMin, AAreaMax, ASwayVelocity, ACountX, ACountZ, AKind,
                  ASize, APlaceFlags, "", AColour, ATransparency) {
  BuildItems();
}

TImgArrTrees::TImgArrTrees(int32_t ATag, const D3DVECTOR& AAreaMin, const D3DVECTOR& AAreaMax,
                           const D3DVECTOR& ASwayVelocity, int32_t ACountX, int32_t ACountZ,
                           uint8_t AKind, float ASize, uint8_t APlaceFlags, D3DCOLOR AColour,
                           float ATransparency)
    : TImageArray(NoItems{}, ATag, AAreaMin, AAreaMax, ASwayVelocity, ACountX, ACountZ, AKind,
                  ASize, APlaceFlags, "", AColour, ATransparency) {
  BuildItems();
}

TImageArray::~TImageArray() {
  Items.clear();
  ReleaseStateBlocks();
  // The reference LoadTexture gave the array.
  if (Texture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, Texture);
  Texture = -1;
}

// ---- Layouts

float TImageArray::StepX() const { return ImageGridStep(AreaMin.x, AreaMax.x, CountX); }

float TImageArray::StepZ() const { return ImageGridStep(AreaMin.z, AreaMax.z, CountZ); }

TImageItem TImageArray::MakeItem(const D3DXVECTOR3& P) const {
  TImageItem item;
  item.Position = P;
  item.Rotation = D3DXVECTOR3(0, SharedUniform() * twoPi(), 0);
  const float factor = 0.9f + 0.2f * SharedUniform();
  item.Width = ItemWidth * factor;
  item.Height = ItemHeight * factor;
  return item;
}

// Counts of 0 or below make no items; the grid spans AreaMin to AreaMax exactly.
void TImageArray::BuildItems() {
  Items.clear();
  if (CountX <= 0 || CountZ <= 0) return;
  Items.reserve(std::size_t(CountX) * std::size_t(CountZ));
  const float stepX = StepX(), stepZ = StepZ();
  for (int32_t ix = 0; ix < CountX; ++ix)
    for (int32_t iz = 0; iz < CountZ; ++iz) {
      D3DXVECTOR3 p;
      if (PlaceFlags & 2)
        p = D3DXVECTOR3(AreaMin.x + SharedUniform() * (AreaMax.x - AreaMin.x), AreaMin.y,
                        AreaMin.z + SharedUniform() * (AreaMax.z - AreaMin.z));
      else
        p = D3DXVECTOR3(AreaMin.x + float(ix) * stepX, AreaMin.y, AreaMin.z + float(iz) * stepZ);
      if (PlaceFlags & 1) {
        // On the terrain under the place; beside every terrain there is no item.
        const int32_t terrain = TheEngine ? TheEngine->FindTerrainAt(p.x, p.z) : -1;
        if (terrain < 0) continue;
        p.y = TheEngine->Terrains[std::size_t(terrain)]->HeightAt(p.x, p.z);
      } else {
        p.y = groundHeight(p.x, p.z);
      }
      TImageItem item = MakeItem(p);
      for (int c : {1, 3}) {
        item.CornerVelocity[c] = SwayVelocity;
        item.CornerMoving[c] = true;
      }
      Items.push_back(item);
    }
}

void TImgArrGrass::BuildItems() {
  Items.clear();
  if (CountX <= 0 || CountZ <= 0) return;
  Items.reserve(std::size_t(CountX) * std::size_t(CountZ));
  const float stepX = StepX(), stepZ = StepZ();
  for (int32_t ix = 0; ix < CountX; ++ix)
    for (int32_t iz = 0; iz < CountZ; ++iz) {
      const float x = AreaMin.x + float(ix) * stepX, z = AreaMin.z + float(iz) * stepZ;
      TImageItem item = MakeItem(D3DXVECTOR3(x, groundHeight(x, z), z));
      // Each tuft sways sideways at a speed of its own.
      const D3DXVECTOR3 velocity(0.1f - 0.2f * SharedUniform(), 0, 0);
      for (int c : {1, 3}) {
        item.CornerVelocity[c] = velocity;
        item.CornerMoving[c] = true;
      }
      Items.push_back(item);
    }
}

void TImgArrTrees::BuildItems() {
  Items.clear();
  if (CountX <= 0 || CountZ <= 0) return;
  Items.reserve(2 * std::size_t(CountX) * std::size_t(CountZ));
  const float stepX = StepX(), stepZ = StepZ();
  for (int32_t ix = 0; ix < CountX; ++ix)
    for (int32_t iz = 0; iz < CountZ; ++iz) {
      const float x = AreaMin.x + float(ix) * stepX, z = AreaMin.z + float(iz) * stepZ;
      const D3DXVECTOR3 p(x, groundHeight(x, z), z);
      // Two crossed pictures, a quarter turn apart, each with its own size.
      const float yaw = SharedUniform() * twoPi();
      for (float turn : {0.0f, float(M_PI) / 2}) {
        TImageItem item = MakeItem(p);
        item.Rotation.y = yaw + turn;
        Items.push_back(item);
      }
    }
}

// ---- Sway and drawing

void TImageArray::SetItemTransform(const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                                   float AWidth, float AHeight) {
  Position = APosition;
  Rotation = ARotation;
  Scale = D3DXVECTOR3(AWidth, AHeight, 0);
  UpdateMatrices();
}

void TImageArray::UpdateItem(int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= Items.size()) return;
  TImageItem& item = Items[std::size_t(Index)];
  // A pass that draws the frame again (mirror, water) shows the sway without advancing it.
  const bool advance = !TheEngine || !(TheEngine->PassFlags & 1);
  if (advance) {
    const float dt = TheEngine ? float(TheEngine->FrameTime) : 0.0f;
    for (int c = 0; c < 4; ++c)
      if (item.CornerMoving[c])
        item.CornerOffset[c] = VecAdd(item.CornerOffset[c], VecScale(item.CornerVelocity[c], dt));
  }
  // The corner is held at a bound, and its velocity turned back when it still heads outward
  // (so a corner past a bound by more than the next step is not turned back and forth).
  auto bounce = [advance](float& x, float low, float high, D3DXVECTOR3& velocity) {
    bool turn = false;
    if (x < low) {
      x = low;
      turn = velocity.x < 0;
    } else if (x > high) {
      x = high;
      turn = velocity.x > 0;
    }
    if (turn && advance) velocity = VecScale(velocity, -1);
  };
  float left = -0.5f + item.CornerOffset[1].x, right = 0.5f + item.CornerOffset[3].x;
  bounce(left, kLeftLow, kLeftHigh, item.CornerVelocity[1]);
  bounce(right, kRightLow, kRightHigh, item.CornerVelocity[3]);
  // The top corners lean in depth by their own offsets only: the quad stays flat at rest.
  QuadLit[1].X = left;
  QuadLit[1].Z = item.CornerOffset[1].z;
  QuadLit[3].X = right;
  QuadLit[3].Z = item.CornerOffset[3].z;
}

int32_t TImageArray::Render() {
  if (!TheEngine || !TheEngine->Device) return 0;
  TEngine& e = *TheEngine;
  d3d9::IDirect3DDevice9* device = e.Device;
  // Culling is read before the drawing block sets its own, so that it comes back as found.
  DWORD cull = D3DCULL_CCW;
  device->GetRenderState(D3DRS_CULLMODE, &cull);
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();
  // The texture straight from the engine's list: the blend mode's states stay as recorded.
  device->SetTexture(0, IsValidIndex(e.Textures, Texture) ? e.Textures[std::size_t(Texture)]->Texture
                                                           : nullptr);
  device->SetMaterial(&Material);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);

  int32_t drawn = 0;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const TImageItem& item = Items[i];
    SetItemTransform(item.Position, item.Rotation, item.Width, item.Height);
    bool visible = false;
    for (const D3DXVECTOR3& corner : Corners) {
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &corner, &World);
      if (e.PointVisible(p)) {
        visible = true;
        break;
      }
    }
    if (!visible) continue;
    device->SetTransform(D3DTS_WORLD, &World);
    UpdateItem(int32_t(i));
    if (SUCCEEDED(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, QuadLit, sizeof(TVertexNormalTex))))
      drawn += 4;
  }

  device->SetRenderState(D3DRS_CULLMODE, cull);
  if (SavedStates) SavedStates->Apply();
  return drawn;
}

}  // namespace korvane::engine
