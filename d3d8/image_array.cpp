// The older build's image arrays (d3d8/image_array.h).
#include "d3d8/image_array.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "d3d8/animation.h"
#include "d3d8/engine.h"
#include "d3d8/frame_ops.h"
#include "effects/image_rules.h"

namespace korvane::d3d8 {

using namespace d3dx8;

namespace {

// It is written out because the yaw folding in SetItemTransform and the random yaws below need the
// same value.
constexpr float kPi = 3.14159265358979f;
constexpr DWORD kQuadFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A uniform number in [0, 1) from the C library's generator (seeded at start-up).
float uniform() { return float(std::rand()) / (float(RAND_MAX) + 1.0f); }

// Indexed directly by Kind, so the order is fixed. Entries 0 to 5 are the ones MakeImageArray
// builds as grass and 6 to 10 as trees; inserting a row means moving those limits too.
const TImageArrayKind kKinds[] = {
    {"pgrass1.jpg", 0.2f, 0.2f},  {"pgrass2.jpg", 0.1f, 0.1f}, {"pgrass3.jpg", 0.2f, 0.4f},
    {"pgrass4.jpg", 0.05f, 0.1f}, {"pgrass5.jpg", 0.05f, 0.1f}, {"plant1.jpg", 0.1f, 0.4f},
    {"tree1.jpg", 0.2f, 0.4f},    {"tree2.jpg", 0.4f, 0.8f},   {"tree3.jpg", 0.2f, 0.4f},
    {"tree4.jpg", 0.2f, 0.4f},    {"tree5.jpg", 0.2f, 0.4f}};
const TImageArrayKind kOtherKind{"plant1.jpg", 0.2f, 0.3f};

// The height of the engine's first terrain under (x, z): a vertical ray through its own ray
// test. False when there is no terrain or the point lies beside it.
bool terrainHeight(TEngine& e, float x, float z, float& y) {
  // Only the first used terrain slot is asked: the loop returns on its hit or its miss, so a
  // second terrain is never tried. The ray runs from 10000 down to -10000, and ground outside that
  // span is not found. y is written only on success, so the caller's own height survives a miss.
  const TFrameOps& ops = e.FrameOps[KindTerrain];
  if (!ops.IntersectRay) return false;
  for (int32_t i = 0; i < e.SlotCount(KindTerrain); ++i) {
    if (!e.SlotUsed(KindTerrain, i)) continue;
    engine::TCollisionInfo hit;
    const D3DXVECTOR3 start(x, 10000, z), end(x, -10000, z);
    if (!ops.IntersectRay(e, i, start, end, 1, hit)) return false;
    y = hit.HitPoint.y;
    return true;
  }
  return false;
}

}  // namespace

// The table has 11 entries, so kinds 11 to 255 get the fallback, and no value of Kind reads past
// the end.
const TImageArrayKind& ImageArrayKind(uint8_t Kind) {
  return Kind < std::size(kKinds) ? kKinds[Kind] : kOtherKind;
}

// ---- TImageArray

TImageArray::TImageArray(TEngine& AEngine, const D3DXVECTOR3& AFirst, const D3DXVECTOR3& ASecond,
                         int32_t ACountX, int32_t ACountZ, uint8_t AKind, float AScale,
                         uint8_t AFlags)
    : First(AFirst),
      Second(ASecond),
      CountX(ACountX),
      CountZ(ACountZ),
      Kind(AKind),
      Flags(AFlags),
      Engine_(AEngine) {
  // The table size times the scale gives the item size: kind 7 (0.4 by 0.8) at scale 10 gives
  // quads 4 wide and 8 high.
  const TImageArrayKind& k = ImageArrayKind(AKind);
  Texture = Engine_.LoadTexture(k.Texture, 1, vcl::TColor(0));
  Width = k.Width * AScale;
  Height = k.Height * AScale;
  D3DXMatrixIdentity(&ItemMatrix);
  // A unit quad standing on its lower edge, facing +z.
  const float xs[4] = {-0.5f, -0.5f, 0.5f, 0.5f}, ys[4] = {0, 1, 0, 1};
  // V runs from 1 at the foot to 0 at the top, which puts the picture upright. The U values are
  // only a start, as SetItemTransform rewrites them for every item.
  const float us[4] = {0, 0, 1, 1}, vs[4] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) Quad[i] = {xs[i], ys[i], 0, {0, 0, 1}, us[i], vs[i]};
  Material.Diffuse = Material.Ambient = {1, 1, 1, 1};
  Material.Specular = Material.Emissive = {0, 0, 0, 1};
  Material.Power = 0;
}

// This is kept out of the constructor because both calls are virtual: during base construction
// they would reach TImageArray's own versions, and grass and trees would get the plain grid.
void TImageArray::Create() {
  CreateStateBlocks();
  BuildItems();
}

TImageArray::~TImageArray() {
  Items.clear();
  InvalidateDeviceObjects();
}

void TImageArray::InvalidateDeviceObjects() {
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    // Each token is zeroed even when there is no device to delete it on, so Render skips it and it
    // cannot be deleted twice.
    if (*block && Engine_.Device) Engine_.Device->DeleteStateBlock(*block);
    *block = 0;
  }
}

// Both blocks record the same list of states. For DrawBlock the values count; for SavedBlock only
// the list does, since CaptureStateBlock overwrites its values with the device's current ones. A
// state added for drawing must be recorded in both, or Render will not put it back.
HRESULT TImageArray::CreateStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return D3D_OK;
  InvalidateDeviceObjects();  // a block held is not recorded over
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    // Until EndStateBlock, the Set calls below are recorded into the block and do not change the
    // device.
    const HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The source colour is multiplied by itself and added to the scene: a channel of 0.5 adds
    // 0.25, and black adds nothing. Adding does not depend on the order of drawing, so the items
    // need no sorting by distance.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Pixels with alpha below 8 of 255 are dropped before they reach the colour or depth buffer.
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // Only one side of a quad is drawn, which is why SetItemTransform has to turn items seen from
    // behind.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    const HRESULT end = d->EndStateBlock(block);
    if (FAILED(end)) {
      *block = 0;
      return end;
    }
  }
  return D3D_OK;
}

std::vector<D3DXVECTOR3> TImageArray::GridPoints() const {
  std::vector<D3DXVECTOR3> points;
  // Besides giving an empty field, this keeps a negative count from becoming a huge size in the
  // reserve below.
  if (CountX <= 0 || CountZ <= 0) return points;
  const float stepX = engine::ImageGridStep(First.x, Second.x, CountX);
  const float stepZ = engine::ImageGridStep(First.z, Second.z, CountZ);
  points.reserve(std::size_t(CountX) * std::size_t(CountZ));
  for (int32_t i = 0; i < CountX; ++i)
    for (int32_t j = 0; j < CountZ; ++j) {
      // Each point is computed from First rather than by adding steps up, so rounding does not
      // build up along a long row.
      D3DXVECTOR3 p(First.x + float(i) * stepX, First.y, First.z + float(j) * stepZ);
      float y = 0;
      // Without terrain under the point, the item stays at First.y.
      if ((Flags & 1) && terrainHeight(Engine_, p.x, p.z, y)) p.y = y;
      points.push_back(p);
    }
  return points;
}

TImageArrayItem TImageArray::MakeItem(const D3DXVECTOR3& P) const {
  TImageArrayItem item;
  item.Position = P;
  item.Width = Width;
  item.Height = Height;
  return item;
}

void TImageArray::BuildItems() {
  Items.clear();
  for (const D3DXVECTOR3& p : GridPoints()) Items.push_back(MakeItem(p));
}

void TImgArrGrass::BuildItems() {
  Items.clear();
  for (const D3DXVECTOR3& p : GridPoints()) {
    TImageArrayItem item = MakeItem(p);
    // Half a turn is range enough, because SetItemTransform adds the other half when the viewer
    // stands behind the item.
    item.Rotation = D3DXVECTOR3(0, uniform() * kPi, 0);
    // The speed lies between -0.25 and 0.25 quad widths per unit of frame time; a draw of 0.9
    // gives -0.2. Both top corners share it, and their bounds are equally far from rest, so the
    // top edge moves as one piece.
    item.CornerVelocity[1] = D3DXVECTOR3(0.25f - uniform() / 2, 0, 0);
    item.CornerVelocity[3] = item.CornerVelocity[1];
    item.Sways[1] = item.Sways[3] = 1;
    Items.push_back(item);
  }
}

void TImgArrTrees::BuildItems() {
  Items.clear();
  for (const D3DXVECTOR3& p : GridPoints()) {
    const float yaw = uniform() * kPi;
    // Each grid point yields two items at the same place, a quarter turn apart, so Items holds
    // twice as many entries as there are points.
    for (const float turn : {0.0f, kPi / 2}) {
      TImageArrayItem item = MakeItem(p);
      item.Rotation = D3DXVECTOR3(0, yaw + turn, 0);
      Items.push_back(item);
    }
  }
}

void TImageArray::UpdateItem(int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= Items.size()) return;
  if (Engine_.PassFlags & PassRepeat) return;  // the mirror pass shows the sway, not advancing it
  TImageArrayItem& item = Items[std::size_t(Index)];
  const float dt = float(Engine_.FrameTime);
  for (int c = 0; c < 4; ++c)
    if (item.Sways[c]) item.CornerOffset[c] += item.CornerVelocity[c] * dt;
}

void TImgArrGrass::UpdateItem(int32_t Index) {
  // In the mirror pass the base call changes nothing, yet the code below must still run: Quad is
  // shared by all items and holds the previous one's corners.
  TImageArray::UpdateItem(Index);
  if (Index < 0 || std::size_t(Index) >= Items.size()) return;
  TImageArrayItem& item = Items[std::size_t(Index)];
  // A top corner is held at its bound and turned back when it still heads outward (a long
  // frame that carries it far past the bound then does not turn it back and forth for ever).
  const auto hold = [](float x, float low, float high, float& velocity) {
    if (x < low) {
      if (velocity < 0) velocity = -velocity;
      return low;
    }
    if (x > high) {
      if (velocity > 0) velocity = -velocity;
      return high;
    }
    return x;
  };
  Quad[1].X = hold(-0.5f + item.CornerOffset[1].x, -1.0f, 0.0f, item.CornerVelocity[1].x);
  Quad[3].X = hold(0.5f + item.CornerOffset[3].x, 0.0f, 1.0f, item.CornerVelocity[3].x);
}

void TImageArray::SetItemTransform(const D3DXVECTOR3& APosition, const D3DXVECTOR3& ARotation,
                                   const D3DXVECTOR3& AScale) {
  D3DXVECTOR3 d = APosition - Engine_.Eye;
  D3DXVec3Normalize(&d, &d);
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  float yaw = ARotation.y;
  bool back = false;
  // An item straight below or above the eye has no direction to face: it keeps its yaw.
  if (across > 0) {
    // This is the angle of the line from eye to item, measured from +x toward +z and brought into
    // 0 to 2 pi by the two branches. The clamp keeps a rounding error from giving asin a value
    // beyond 1, which would yield NaN.
    float a = std::asin(std::clamp(d.z / across, -1.0f, 1.0f));
    if (d.x < 0)
      a = kPi - a;
    else if (d.z < 0)
      a += 2 * kPi;
    // RotationY turns +x toward -z, so adding the yaw gives the view angle in the item's own
    // frame. With yaw 0 and the eye at the origin, an item at z = 10 gives pi/2 and stays; one at
    // z = -10 gives 3 pi/2, above pi, and is turned.
    a += ARotation.y;
    if (a > 2 * kPi) a -= 2 * kPi;
    back = a > kPi;
  }
  if (back) yaw += kPi;
  // The half turn swaps the quad's edges in the world; swapping U as well keeps each picture
  // column where it was, so nothing jumps when the viewer walks round.
  const float left = back ? 1.0f : 0.0f, right = back ? 0.0f : 1.0f;
  Quad[0].Tu = Quad[1].Tu = left;
  Quad[2].Tu = Quad[3].Tu = right;
  D3DXMATRIX scale, pitch, turn, roll, move;
  D3DXMatrixScaling(&scale, AScale.x, AScale.y, AScale.z);
  D3DXMatrixRotationX(&pitch, ARotation.x);
  D3DXMatrixRotationY(&turn, yaw);
  D3DXMatrixRotationZ(&roll, ARotation.z);
  D3DXMatrixTranslation(&move, APosition.x, APosition.y, APosition.z);
  // With row vectors the leftmost matrix acts first: size in the item's own axes, then the turns,
  // and the move last so that it is not rotated.
  ItemMatrix = scale * pitch * turn * roll * move;
}

void TImageArray::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  // A kind whose picture did not load has nothing to show.
  IDirect3DTexture8* texture = EngineTexture(Engine_, Texture);
  if (!device || !texture) return;
  // The capture must come before DrawBlock is applied, or the last line would restore the drawing
  // states instead of the caller's.
  if (SavedBlock) device->CaptureStateBlock(SavedBlock);
  if (DrawBlock) device->ApplyStateBlock(DrawBlock);
  // Texture, material and vertex shader are not in the state blocks, so they stay set after this
  // method.
  device->SetTexture(0, texture);
  device->SetMaterial(&Material);
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const TImageArrayItem& item = Items[i];
    // This call and UpdateItem both write into the shared Quad (U here, the top corners for grass
    // there), so both must run before the draw.
    SetItemTransform(item.Position, item.Rotation, D3DXVECTOR3(item.Width, item.Height, 1));
    device->SetTransform(D3DTS_WORLD, &ItemMatrix);
    UpdateItem(int32_t(i));
    device->SetVertexShader(kQuadFVF);
    // The vertices are consumed during the call, which lets the next item reuse Quad. LastResult
    // keeps only the last item's result.
    LastResult = device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad, sizeof(TVertexNormalTex));
  }
  if (SavedBlock) device->ApplyStateBlock(SavedBlock);
}

TImageArray* MakeImageArray(TEngine& Engine, const D3DXVECTOR3& First, const D3DXVECTOR3& Second,
                            int32_t CountX, int32_t CountZ, uint8_t Kind, float Scale,
                            uint8_t Flags) {
  TImageArray* a;
  if (Kind <= 5)
    a = new TImgArrGrass(Engine, First, Second, CountX, CountZ, Kind, Scale, Flags);
  else if (Kind <= 10)
    a = new TImgArrTrees(Engine, First, Second, CountX, CountZ, Kind, Scale, Flags);
  else
    a = new TImageArray(Engine, First, Second, CountX, CountZ, Kind, Scale, Flags);
  // This has to follow the construction of the derived class, so that its own BuildItems lays the
  // items. The caller owns the result.
  a->Create();
  return a;
}

// ---- The engine's rows and creator

namespace {

// The row functions use the slot unchecked, so it must hold an array.
TImageArray& arrayAt(const TEngine& e, int32_t i) { return *e.ImageArrays[std::size_t(i)]; }
void freeArray(TEngine& e, int32_t i) { delete e.ImageArrays[std::size_t(i)]; }
void invalidateArray(TEngine& e, int32_t i) { arrayAt(e, i).InvalidateDeviceObjects(); }
HRESULT restoreArray(TEngine& e, int32_t i) { return arrayAt(e, i).RestoreDeviceObjects(); }
void renderArray(TEngine& e, int32_t i) { arrayAt(e, i).Render(); }

}  // namespace

void FillImageArrayOps(THolderOps& Arrays) {
  Arrays.Free = &freeArray;
  Arrays.Invalidate = &invalidateArray;
  Arrays.Restore = &restoreArray;
}

void FillImageArrayFrameOps(TFrameOps& Arrays) { Arrays.Render = &renderArray; }

int32_t TEngine::CreateImageArray(const D3DXVECTOR3& First, const D3DXVECTOR3& Second,
                                  int32_t CountX, int32_t CountZ, uint8_t Kind, float Scale,
                                  uint8_t Flags) {
  const int32_t slot = TakeFreeSlot(ImageArrays);
  ImageArrays[std::size_t(slot)] =
      MakeImageArray(*this, First, Second, CountX, CountZ, Kind, Scale, Flags);
  return slot;
}

}  // namespace korvane::d3d8
