/*
 * Furnishes three environments from tables of model rows and hands everything to TheEngine.
 * BuildRoomContents picks a builder, the builder fetches its table through RoomModels, and
 * CreateRow turns each row into an engine object with texture, effect and flags. The builders then
 * treat certain rows specially by their position in the table, so inserting or reordering rows
 * also means changing the numbers in the loops. Images, sky, plants and particles are created
 * between or after the rows, and that order has to stay as it is. TheEngine must exist before any
 * of this runs, since the builders use it without a check.
 */
#include "game3d/rooms.h"

#include <cmath>
#include <string>

#include "effects/image.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "game3d/environment.h"
#include "scene/sky.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

namespace {

constexpr float kPi = 3.14159265358979f;
const D3DXVECTOR3 kNoTurn{0, 0, 0};

D3DXVECTOR3 Uniform(float s) { return D3DXVECTOR3(s, s, s); }
// A turn about the y axis alone, in radians: Yaw(kPi) faces a model the other way.
D3DXVECTOR3 Yaw(float y) { return D3DXVECTOR3(0, y, 0); }

// Values for a row's Effect. CreateRow compares against these names but passes the numbers 2 and 3
// to AddEffect itself, so a change here needs one there too.
constexpr uint8_t PP = 2, NM = 3;
constexpr uint8_t NotPickable = RowNotPickable, Shadow = RowShadow, NoShadow = RowNoShadow, Group4 = RowGroup4;

// Environment 1: the panelled room. Rows 3 to 11 are "room12.x" to "room20.x", each moved after
// it is made (RoomFurnitureMoves).
const D3DXVECTOR3 kFurniture{-0.55f, 0.62f, -0.28f};
// BuildRoom relies on the layout: counted from 0, entries 2 to 10 are the furniture, and an
// entry's index plus 10 is the number in its file name (entry 3 is "room13.x"). A row added before
// them would shift that match.
const TRoomModel kRoom[] = {
    {"room1.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), "wall0.jpg", "wall0b.jpg", NM, NotPickable | NoShadow, true},
    {"room11.x", {3, 1.2f, 7.5f}, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, NotPickable},
    {"room12.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow | NotPickable | NoShadow},
    {"room13.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room14.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow | NotPickable},
    {"room15.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room16.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow | NoShadow},
    {"room17.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room18.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room19.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room20.x", kFurniture, kNoTurn, Uniform(0.052f), nullptr, nullptr, PP, Shadow},
    {"room1d.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, 0},
    {"room1w.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, 0},
    {"room1s.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, 0},
    {"room1f.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, Shadow},
};

// Environment 2: the garden. Rows 0-3 before the sky, row 4 after it, rows 5-17 after the plant
// fields and billboard trees. The rocks (rows 6-8) take an object scale of their own afterwards.
const TRoomModel kGarden[] = {
    {"env4f.x", {0, -6, 0}, kNoTurn, {0.8f, 0.5f, 0.8f}, "ggrass.jpg", nullptr, 0, NoShadow},
    {"bank.x", {-5, -4, 60}, Yaw(-kPi / 5), Uniform(0.04f), nullptr, nullptr, PP, 0},
    {"stuhl.x", {0, -2, 12}, kNoTurn, Uniform(0.3f), "wood.jpg", nullptr, PP, 0},
    {"stuhl.x", {0, -2, -9}, Yaw(kPi), Uniform(0.3f), "wood.jpg", nullptr, PP, 0},
    {"berg2.x", {-110, -12, 15}, Yaw(kPi), {1, 1.5f, 2}, "berg.jpg", nullptr, 0, NotPickable | Shadow},
    {"huette.x", {-10, -7, -50}, Yaw(kPi), Uniform(0.3f), nullptr, nullptr, PP, NotPickable | Shadow},
    {"felsen.x", {15, -7, 62}, Yaw(kPi / 8), Uniform(1), "stone8.jpg", nullptr, 0, NotPickable | NoShadow},
    {"felsen.x", {41, -7, 50}, Yaw(kPi / 2), Uniform(1), "stone8.jpg", nullptr, 0, NotPickable | NoShadow},
    {"felsen.x", {51, -7, -20}, kNoTurn, Uniform(1), "stone8.jpg", nullptr, 0, NotPickable | NoShadow},
    {"tree09.x", {15, -6, 40}, kNoTurn, Uniform(10), nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree09.x", {-18, -6, 32}, Yaw(kPi / 5), Uniform(12), nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree03.x", {-20, -6, 50}, kNoTurn, {8, 5, 8}, nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree03.x", {-54, -6, 36}, Yaw(kPi / 3), {10, 8, 10}, nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree03.x", {4, -6, 57}, Yaw(-kPi / 3), {8, 6, 8}, nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree09.x", {46, -6, -31}, Yaw(kPi / 3), Uniform(7), nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree09.x", {46, -6, 36}, Yaw(-kPi / 3), Uniform(7), nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree03.x", {45, -6, -2.5f}, Yaw(kPi / 3), {12, 10, 12}, nullptr, nullptr, 0, NotPickable | NoShadow},
    {"tree19.x", {-52, -6, -34}, kNoTurn, Uniform(8), nullptr, nullptr, 0, NotPickable | NoShadow},
};
// One scale for each of garden rows 6, 7 and 8, in that order; BuildGarden picks it with i - 6.
const D3DXVECTOR3 kRockScales[] = {{0.2f, 0.06f, 0.06f}, {0.1f, 0.1f, 0.1f}, {0.05f, 0.3f, 0.3f}};

// Environment 3: the cellar kitchen; row 2 ("room31.x") has a material of its own when the
// device refuses per-pixel lighting; row 8, the candle, comes after the images.
const TRoomModel kKitchen[] = {
    {"room3.x", {0, -1, 0}, kNoTurn, Uniform(0.7f), nullptr, "walln.jpg", NM, NotPickable | NoShadow},
    {"room1f.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), "floor.jpg", "floorn.jpg", NM, NotPickable},
    {"room31.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, NotPickable | NoShadow},
    {"book.x", {-6, 4.15f, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, Group4},
    {"bucket.x", {15, -6.5f, -22}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, NoShadow},
    {"chest2.x", {-15, -4, -20}, Yaw(kPi), Uniform(0.15f), nullptr, nullptr, PP, NoShadow},
    {"ofen.x", {0, 0, 0}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, NoShadow},
    {"schemel.x", {0, -5.5f, -6}, kNoTurn, {0.15f, 0.25f, 0.15f}, nullptr, nullptr, PP, 0},
    {"candle.x", {5.5f, 4.5f, 2}, kNoTurn, Uniform(0.7f), nullptr, nullptr, PP, Group4},
};

// Turns a list index into an object, or null when the index is not valid. The builders can
// therefore pass CreateRow's -1 straight in and test only the pointer.
engine::TD3DObject* ObjectAt(int32_t index) {
  return engine::IsValidIndex(TheEngine->Objects, index) ? TheEngine->Objects[std::size_t(index)] : nullptr;
}

// Makes one row's object with its texture, effect and flags; its index, or -1. Rows that cast
// shadows as a group and one of them not carry both flags: NoShadow is applied last.
int32_t CreateRow(const TRoomModel& row, bool* effectTaken = nullptr) {
  engine::TEngine& e = *TheEngine;
  // A missing model costs only its own row: nothing is created for it and the builders carry on
  // with the next one.
  if (!ModelAvailable(row.Model)) return -1;
  // Group 4 makes the object a static box for the piece physics, so only rows flagged for it, such
  // as the kitchen's book and candle, get it; the others go into group 5.
  const int32_t index = e.CreateObject(row.Model, row.Position, row.Rotation, row.Scale,
                                       row.Flags & RowGroup4 ? 4 : 5, 0, 0, -1);
  engine::TD3DObject* o = ObjectAt(index);
  if (!o) return -1;
  if (row.Texture) {
    if (row.TextureByIndex)
      o->SetTexture(e.LoadTexture(row.Texture, false, 0));
    else
      o->SetTexture(std::string(row.Texture));
  }
  // Stays false both when the row asks for no effect and when AddEffect refuses, so a caller can
  // read it as a refusal only for a row that does ask for one.
  bool taken = false;
  if (row.Effect == PP) taken = o->AddEffect(2, "PerPixelPointLighting");
  if (row.Effect == NM) {
    taken = o->AddEffect(3, "NormalMappingPointLighting");
    if (taken && row.NormalMap) o->SetTexture2(std::string(row.NormalMap));
  }
  if (effectTaken) *effectTaken = taken;
  if (row.Flags & RowNotPickable) o->SetPickable(false);
  // The order of these two tests matters. "room16.x" carries both flags, so it is set to true here
  // and back to false on the next line. A row with neither flag, such as "room11.x", keeps the
  // value the engine gave it.
  if (row.Flags & RowShadow) o->CastShadow = true;
  if (row.Flags & RowNoShadow) o->CastShadow = false;
  return index;
}

void BuildRoom() {
  const auto rows = RoomModels(1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int32_t index = CreateRow(rows[i]);
    engine::TD3DObject* o = ObjectAt(index);
    // Passes over rows that were not made and the walls and fittings outside entries 2 to 10.
    if (!o || i < 2 || i > 10) continue;
    // The furniture: each piece moved from the common place to its own.
    const int n = int(i) + 10;
    // The offsets start from the position read back from the object. From the common place (-0.55,
    // 0.62, -0.28), "room13.x" goes to (4.45, 0.02, 0.72), "room14.x" to (-4.55, 1.22, 2.72) and
    // "room20.x" to (4.45, -0.18, 1.02). The other furniture stays where its row put it.
    D3DXVECTOR3 p;
    o->GetPosition(p);
    if (n == 13) o->SetPosition(p + D3DXVECTOR3(5, -0.6f, 1));
    if (n == 14) o->SetPosition(D3DXVECTOR3(p.x - 4, p.y + 0.6f, p.z + 3));
    if (n == 20) {
      o->SetPosition(p + D3DXVECTOR3(5, -0.8f, 1.3f));
      o->SetRotation(D3DXVECTOR3(0, 1, 0));
    }
  }
}

// A plant field of 3 x 30 swaying pictures between Low and High.
void PlantField(const D3DXVECTOR3& low, const D3DXVECTOR3& high, const char* picture) {
  // Only the direction of this vector counts, because the next line scales it to a length of 0.05.
  // Its length is about 141.8, so the result is roughly (-0.035, 0.0035, -0.035).
  D3DXVECTOR3 sway(-100, 10, -100);
  sway = sway * (0.05f / std::sqrt(sway.x * sway.x + sway.y * sway.y + sway.z * sway.z));
  TheEngine->CreateImageArray(low, high, sway, 3, 30, 0, 3.0f, 0, picture, 0.4f, int32_t(0xFFFFFFFF));
}

// Creates the rows in three runs, 0 to 3, then 4, then 5 to the end, with sky, plants and trees in
// between. The split indices are fixed numbers, so a new row must go into the run where it belongs
// and the later indices must follow.
void BuildGarden() {
  engine::TEngine& e = *TheEngine;
  const auto rows = RoomModels(2);
  for (std::size_t i = 0; i < 4; ++i) CreateRow(rows[i]);
  // The sky is shifted down slightly only when the box was made and the engine holds it.
  if (e.CreateSkyBox("skyb2.jpg", "skyb2.jpg", "skyb3.jpg", "skyb2.jpg", "skyb2.jpg", "skyb2.jpg") && e.SkyBox)
    e.SkyBox->SetSkyPosition(D3DVECTOR{0, -0.1f, 0});
  e.CreateSkyDome("sky3.jpg");
  CreateRow(rows[4]);
  PlantField(D3DXVECTOR3(50, -4, -30), D3DXVECTOR3(60, -4, 30), "plant5.tga");
  PlantField(D3DXVECTOR3(-45, -4, -15), D3DXVECTOR3(-35, -4, 15), "chunk_19.tga");
  static const struct {
    float x, z, size;
  } trees[] = {{52.5f, 28, 12}, {50, 12.5f, 14}, {60, -12, 10}};
  engine::TAnimInfo tree;
  // A still picture described as an animation: a sheet of one column and one row with a single
  // frame.
  tree.Mode = 1;
  tree.FrameCount = tree.Columns = tree.Rows = tree.FramesPerSecond = 1;
  tree.TextureName = "tree08.tga";
  for (const auto& t : trees) {
    // The list above gives only x and z; the height comes from the ground at that spot. Moving
    // this loop ahead of the first rows would ask for it before any of the garden's models exists.
    const float y = e.GetGroundHeight(0x200000, 0, t.x, t.z, 0);
    e.CreateImage(D3DVECTOR{t.x, y, t.z}, D3DVECTOR{0, 0, 0}, tree, t.size, t.size, 0, 1, 0, 0, false, 0, 5, 1, 1,
                  int32_t(0xFFFFFFFF));
  }
  for (std::size_t i = 5; i < rows.size(); ++i) {
    const int32_t index = CreateRow(rows[i]);
    // Maps rows 6 to 8 onto scales 0 to 2. A rock whose model is missing gives a null object and
    // is passed over.
    if (i >= 6 && i <= 8)
      if (engine::TD3DObject* rock = ObjectAt(index)) rock->SetScaleEx(kRockScales[i - 6], false);
  }
}

void BuildKitchen() {
  engine::TEngine& e = *TheEngine;
  const auto rows = RoomModels(3);
  // Stops one short of the end: with 9 rows i runs from 0 to 7, and the last row, the candle, is
  // left for rows.back() after the images.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    bool taken = false;
    const int32_t index = CreateRow(rows[i], &taken);
    // Row 2 asks for per-pixel lighting, so false means the effect was refused or the object was
    // never made; ObjectAt returns null in the second case.
    if (i == 2 && !taken)
      if (engine::TD3DObject* beams = ObjectAt(index)) {
        // Without per-pixel lighting the beams and shelves keep a dull material of their own.
        D3DMATERIAL9 m{};
        m.Diffuse = m.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
        m.Specular = D3DCOLORVALUE{0.1f, 0.1f, 0.1f, 1};
        m.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
        m.Power = 100;
        beams->SetMaterial(m);
        beams->UseOwnMaterial = true;
      }
  }
  // The stove's glow (a random frame of 16 flames) and three cobwebs, drawn additively.
  engine::TAnimInfo glow;
  glow.Mode = 9;
  // The frame count has to agree with the sheet: 4 columns by 4 rows give 16.
  glow.FrameCount = 16;
  glow.Columns = glow.Rows = 4;
  glow.FramesPerSecond = 5;
  glow.TextureName = "fire.jpg";
  e.CreateAnimatedImage(D3DVECTOR{15, -7, 17}, D3DVECTOR{0, 0, 0}, engine::TArrAnimInfo{glow}, 6, 6, 0, 0, 0, 0,
                        false, 0, 1, 1, 1, int32_t(0xFFFFFFFF));
  engine::TAnimInfo web;
  // One frame at 0 frames per second, so the web stands still.
  web.Mode = 1;
  web.FrameCount = web.Columns = web.Rows = 1;
  web.FramesPerSecond = 0;
  web.TextureName = "spider.jpg";
  static const struct {
    D3DVECTOR at;
    float yaw, width;
  } webs[] = {{{-18, -5, 23}, -kPi / 4, 5}, {{11, -5, 23}, kPi / 4, 5}, {{16, -1.5f, -24}, -kPi / 4, 6}};
  // The webs share one picture and a height of 5 and differ in place, turn and width. Their colour
  // 0xFF646464 has each colour channel at 100 of 255, where the stove's glow has full white.
  for (const auto& w : webs)
    e.CreateAnimatedImage(w.at, D3DVECTOR{0, w.yaw, 0}, engine::TArrAnimInfo{web}, w.width, 5, 0, 0, 1, 1, false,
                          0, 1, 1, 1, int32_t(0xFF646464));
  // The flame below has its own fixed position, 0.95 above the candle's (5.5, 4.5, 2), and does
  // not follow this row. Moving the candle in the table means moving the flame as well. The flame
  // is created even when the candle's model is missing.
  CreateRow(rows.back());
  // The candle's flame with its glow.
  engine::TParticleParams flame;
  // Opaque yellow, in alpha, red, green, blue order.
  flame.Colour = 0xFFFFFF00;
  flame.Value1 = 0.5f;
  flame.Value2 = 0.01f;
  flame.Factor2 = 6;
  flame.Factor3 = 10;
  engine::TParticleParams::SetName(flame.Texture2Name, "shine.tga");
  e.CreateParticleEffect(D3DVECTOR{5.51f, 5.45f, 2.0f}, 12, 0, &flame, -1);
}

}  // namespace

// The spans look into constant tables that live as long as the program, so callers may keep them.
// An unknown index gives an empty span.
std::span<const TRoomModel> RoomModels(uint8_t Index) {
  switch (Index) {
    case 1: return kRoom;
    case 2: return kGarden;
    case 3: return kKitchen;
    default: return {};
  }
}

void BuildRoomContents(uint8_t Index) {
  switch (Index) {
    case 1: BuildRoom(); break;
    case 2: BuildGarden(); break;
    case 3: BuildKitchen(); break;
    default: break;
  }
}

}  // namespace korvane::game3d
