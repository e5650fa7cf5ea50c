/*
 * Furnishes environments 6, 7 and 8 from constant tables, with code for the parts a model row
 * can't describe. BuildHallContents picks a builder, which sends its rows through CreateHallRow in
 * table order and then adds fires, images or furniture. Other code finds the results through
 * shared variables: EnvParticles, EnvDecorations, FloorBox, PhysicsBox and TimedEvents. TheEngine
 * must exist first, chess::SideToMove decides which fires are lit, and HauntSounds must be loaded
 * before the haunted hall is built. SetTorchLight works apart from the builders and writes the
 * engine's light list.
 */
#include "game3d/hall_rooms.h"

#include <string>
#include <vector>

#include "chess/board.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "game3d/environment.h"
#include "game3d/game_scene.h"
#include "game3d/scene_state.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;


namespace {

constexpr float kPi = 3.14159265358979f;
// These constants stand before the tables because the tables copy them while being initialised,
// and objects in one source file are initialised in the order they are defined.
const D3DXVECTOR3 kNoTurn{0, 0, 0};
const D3DCOLORVALUE kWhite{1, 1, 1, 1};

D3DXVECTOR3 Uniform(float s) { return D3DXVECTOR3(s, s, s); }
// The angle is in radians about the y axis, so kPi / 2 is a quarter turn.
D3DXVECTOR3 Yaw(float y) { return D3DXVECTOR3(0, y, 0); }

// CreateHallRow compares a row's Effect with these two; a row with another value, such as the 0 of
// the candle holders, gets no effect.
constexpr uint8_t PP = 2, NM = 3;
constexpr uint8_t NotPickable = RowNotPickable, NoShadow = RowNoShadow, M1 = RowOwnMaterial, M2 = RowDaisMaterial,
                  NormalFirst = RowNormalFirst;

// Environment 6: the vault. Rows 3 to 6 are the four torch pillars, two at each end.
const THallModel kVault[] = {
    {"env2b.x", {0, -1, 0}, kNoTurn, Uniform(0.6f), nullptr, nullptr, PP, NotPickable},
    {"env2c.x", {0, 0, 0}, kNoTurn, Uniform(0.6f), "stonew.jpg", "stoneoldbb.jpg", NM, 0},
    {"env2.x", {0, 0, 0}, kNoTurn, {0.75f, 0.6f, 0.75f}, "stonewal.jpg", "stonewallb.jpg", NM, NotPickable | NoShadow},
    {"env2a.x", {-4.5f, 0, 8}, Yaw(kPi / 2), Uniform(0.6f), nullptr, "stoneoldbb.jpg", NM, NoShadow},
    {"env2a.x", {3.5f, 0, -3.4f}, Yaw(-kPi / 2), Uniform(0.6f), nullptr, "stoneoldbb.jpg", NM, NoShadow},
    {"env2a.x", {3.5f, 0, 8}, Yaw(kPi / 2), Uniform(0.7f), nullptr, "stoneoldbb.jpg", NM, NoShadow},
    {"env2a.x", {-4.5f, 0, -3.4f}, Yaw(-kPi / 2), Uniform(0.7f), nullptr, "stoneoldbb.jpg", NM, NoShadow},
    {"cage.x", {-10, 0.2f, 2}, {-kPi / 2, 0, 0}, Uniform(0.03f), "cage.jpg", "dirtb.jpg", NM, NoShadow},
};

// Environment 7: the pillared hall. Rows 11 and 12 are the wall decorations, row 16 the dais
// (FloorBox), row 17 the floor (PhysicsBox), rows 18 to 21 the torch stands.
const D3DXVECTOR3 kHallScale{0.2f, 0.25f, 0.2f}, kDoorScale{0.22f, 0.25f, 0.22f};
// BuildPillaredHall picks rows out by position, counting from 0: the first env21b.x is row 11. A
// row added or removed above the floor row shifts those positions.
const THallModel kPillaredHall[] = {
    {"env21.x", {0, 0, 0}, kNoTurn, kHallScale, "backg6.jpg", "marblewb.jpg", NM, NoShadow | NotPickable | M1},
    {"saeule.x", {-10, 0.7f, 17}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"saeule.x", {10, 0.7f, 17}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"saeule.x", {-19, 0.7f, 0}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"saeule.x", {19, 0.7f, 0}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"saeule.x", {-10, 0.7f, -17}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"saeule.x", {10, 0.7f, -17}, kNoTurn, Uniform(0.22f), "rahmen6.jpg", nullptr, PP, NoShadow | NotPickable | M1},
    {"gatepost.x", {-3, -2, 17.4f}, kNoTurn, Uniform(0.15f), "black8.jpg", nullptr, PP, NoShadow | NotPickable},
    {"gatepost.x", {3, -2, 17.4f}, kNoTurn, Uniform(0.15f), "black8.jpg", nullptr, PP, NoShadow | NotPickable},
    {"gatepost.x", {-3, -2, -17.4f}, kNoTurn, Uniform(0.15f), "black8.jpg", nullptr, PP, NoShadow | NotPickable},
    {"gatepost.x", {3, -2, -17.4f}, kNoTurn, Uniform(0.15f), "black8.jpg", nullptr, PP, NoShadow | NotPickable},
    {"env21b.x", {0, 3.5f, 17.5f}, kNoTurn, Uniform(0.12f), "deko1.jpg", nullptr, PP, M1 | NoShadow | NotPickable},
    {"env21b.x", {0, 3.5f, -17.3f}, kNoTurn, Uniform(0.12f), "deko2.jpg", nullptr, PP, M1 | NoShadow | NotPickable},
    {"env21d.x", {0, 0, 17.5f}, kNoTurn, kDoorScale, "door121.jpg", nullptr, PP, NoShadow | NotPickable},
    {"env21d.x", {0, 0, -17.5f}, Yaw(kPi), kDoorScale, "door121.jpg", nullptr, PP, NoShadow | NotPickable},
    {"env2b.x", {0, 1, 0}, kNoTurn, Uniform(0.6f), "backg2.jpg", nullptr, PP, NotPickable},
    {"env2c2.x", {0, 4.1f, 0}, kNoTurn, {0.3f, 0.5f, 0.3f}, "backg3.jpg", "wall0b.jpg", NM, NoShadow | M2 | NormalFirst},
    {"env2f.x", {0, -1, 0}, kNoTurn, Uniform(0.155f), nullptr, "walln.jpg", NM, NormalFirst},
    {"env2e.x", {-5, -1, 5}, kNoTurn, Uniform(0.15f), nullptr, nullptr, PP, 0},
    {"env2e.x", {5, -1, -5}, kNoTurn, Uniform(0.15f), nullptr, nullptr, PP, 0},
    {"env2e.x", {5, -1, 5}, kNoTurn, Uniform(0.15f), nullptr, nullptr, PP, 0},
    {"env2e.x", {-5, -1, -5}, kNoTurn, Uniform(0.15f), nullptr, nullptr, PP, 0},
};
// Must be kept in step with kPillaredHall, as must the literal 11 and 12 in BuildPillaredHall;
// otherwise the boxes are taken from the wrong models.
constexpr std::size_t kDaisRow = 16, kFloorRow = 17;

// Environment 8: the haunted hall's walls and vaulting, floor, arcade, two carpet runners and
// its door; the candles, furniture and images follow in BuildHauntedHall.
const THallModel kHauntedHall[] = {
    {"envhr1.x", {0, -3.1f, 5}, kNoTurn, Uniform(0.55f), nullptr, nullptr, PP, NotPickable},
    {"envhr2.x", {0, -4, 5}, kNoTurn, Uniform(0.55f), nullptr, nullptr, PP, 0},
    {"envhr3.x", {0, 2, 5}, kNoTurn, Uniform(0.55f), "gothic14.jpg", nullptr, PP, NotPickable},
    {"envhr4.x", {-1.5f, -1.6f, -8}, kNoTurn, {0.1f, 0.55f, 0.1f}, "carpet3.jpg", nullptr, PP, 0},
    {"envhr4.x", {-1.5f, -1.6f, 27}, kNoTurn, {0.1f, 0.55f, 0.1f}, "carpet3.jpg", nullptr, PP, 0},
    {"door4.x", {-1.5f, 1.3f, -46.2f}, kNoTurn, Uniform(0.04f), nullptr, nullptr, PP, 0},
};

// White's pair comes first, at the low z end, then Black's, then height and spread. The x and z
// values repeat those of the env2a.x pillars in kVault, so a moved pillar needs its fire moved
// too.
const TTurnFires kVaultFires{{{3.5f, 1.2f, -3.4f}, {-4.5f, 1.2f, -3.4f}}, {{3.5f, 1.2f, 8}, {-4.5f, 1.2f, 8}}, 5.5f, 0.4f};
// The fires share x and z with the four env2e.x stands, rows 18 to 21, and sit one unit above the
// stands' origin.
const TTurnFires kHallFires{{{5, 0, -5}, {-5, 0, -5}}, {{5, 0, 5}, {-5, 0, 5}}, 2.5f, 0.3f};

// The 30 candle flames of the haunted hall.
const D3DXVECTOR3 kFlames[] = {
    // The row of candle holders, each lower than the one before.
    {-24.95f, 3.15f, 40}, {-23.95f, 2.65f, 39}, {-22.95f, 2.15f, 38}, {-21.95f, 1.65f, 37}, {-20.95f, 1.15f, 36},
    {-19.95f, 0.65f, 35},
    // The candelabras.
    {-23.3f, 1.13f, -28.4f}, {-24, 1.57f, -29.1f}, {-24.7f, 1.97f, -29.7f}, {-25.44f, 2.43f, -30.4f},
    {-26.19f, 2.83f, -31.09f}, {-26.9f, 3.34f, -31.7f},
    {23.24f, 1.13f, -28.4f}, {24, 1.57f, -29.1f}, {24.7f, 1.97f, -29.7f}, {25.5f, 2.43f, -30.34f},
    {26.24f, 2.83f, -31}, {27, 3.34f, -31.6f},
    // The three-armed holders, first those at z = -20.
    {-7.78f, 2.65f, -20}, {-7.52f, 2.65f, -20}, {-7.24f, 2.65f, -20}, {4.22f, 2.65f, -20}, {4.49f, 2.65f, -20},
    {4.77f, 2.65f, -20},
    {-7.78f, 2.65f, 40}, {-7.52f, 2.65f, 40}, {-7.24f, 2.65f, 40}, {4.22f, 2.65f, 40}, {4.49f, 2.65f, 40},
    {4.77f, 2.65f, 40},
};

// Turns an index outside the list, such as the -1 of a failed creation, into null, so callers need
// only test the pointer.
engine::TD3DObject* ObjectAt(int32_t index) {
  return engine::IsValidIndex(TheEngine->Objects, index) ? TheEngine->Objects[std::size_t(index)] : nullptr;
}

// Only the specular colour and the emissive alpha differ between the two hall materials: white and
// 1 for RowOwnMaterial, half grey and 0 for RowDaisMaterial. Fields not set here stay zero from
// the initialiser.
D3DMATERIAL9 HallMaterial(const D3DCOLORVALUE& specular, float emissiveAlpha) {
  D3DMATERIAL9 m{};
  m.Diffuse = m.Ambient = D3DCOLORVALUE{0.7f, 0.7f, 0.5f, 1};
  m.Specular = specular;
  m.Emissive = D3DCOLORVALUE{0, 0, 0, emissiveAlpha};
  m.Power = 200;
  return m;
}

// Makes one row's object with its texture, normal map, effect, flags and material; its index, or -1.
int32_t CreateHallRow(const THallModel& row) {
  engine::TEngine& e = *TheEngine;
  // A missing model skips just this row. The builders go on with the next one, so engine indices
  // can't be worked out from row numbers.
  if (!ModelAvailable(row.Model)) return -1;
  const int32_t index = e.CreateObject(row.Model, row.Position, row.Rotation, row.Scale, 5, 0, 0, -1);
  engine::TD3DObject* o = ObjectAt(index);
  if (!o) return -1;
  if (row.Texture) o->SetTexture(std::string(row.Texture));
  // A row's normal map is set once, either here or after the effect, depending on RowNormalFirst.
  // The two tests exclude each other, and both skip a row without a map.
  if (row.NormalMap && (row.Flags & RowNormalFirst)) o->SetTexture2(std::string(row.NormalMap));
  if (row.Effect == PP) o->AddEffect(2, "PerPixelPointLighting");
  if (row.Effect == NM) o->AddEffect(3, "NormalMappingPointLighting");
  if (row.NormalMap && !(row.Flags & RowNormalFirst)) o->SetTexture2(std::string(row.NormalMap));
  if (row.Flags & RowNoShadow) o->CastShadow = false;
  if (row.Flags & RowNotPickable) o->SetPickable(false);
  // RowOwnMaterial wins if a row carries both flags.
  if (row.Flags & (RowOwnMaterial | RowDaisMaterial)) {
    o->SetMaterial(row.Flags & RowOwnMaterial ? HallMaterial(kWhite, 1)
                                              : HallMaterial(D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1}, 0));
    o->UseOwnMaterial = true;
  }
  return index;
}

// A fire of kind 12 (with glow when the record names a second texture), burning until told
// to die out.
int32_t Flame(const D3DXVECTOR3& at, const engine::TParticleParams& record) {
  return TheEngine->CreateParticleEffect(D3DVECTOR{at.x, at.y, at.z}, 12, 0, &record, -1);
}

// The pair of fires at the end of the side to move, into its two slots.
void LightTurnFires(uint8_t index) {
  // Fills only the slots of the side to move: 0 and 1 for White, 2 and 3 for Black. The other
  // pair's slots are left as they are.
  const TTurnFires& fires = TurnFiresOf(index);
  engine::TParticleParams record;
  record.Value1 = fires.Height;
  record.Value2 = fires.Spread;
  // A value other than 1 counts as Black, here and in SetTorchLight.
  const bool white = chess::SideToMove == 1;
  record.Colour = white ? WhiteFireColour : BlackFireColour;
  // With Black to move, k = 0 fills slot 2 from Black[0] and k = 1 fills slot 3 from Black[1].
  for (int k = 0; k < 2; ++k)
    EnvParticles[std::size_t(white ? k : 2 + k)] = Flame(white ? fires.White[k] : fires.Black[k], record);
}

void BuildVault() {
  for (const THallModel& row : kVault) CreateHallRow(row);
  LightTurnFires(6);
}

void BuildPillaredHall() {
  const auto rows = HallModels(7);
  // Here i is the table row and index the engine's list position; the two must not be mixed up,
  // since other objects may already be in the list.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int32_t index = CreateHallRow(rows[i]);
    engine::TD3DObject* o = ObjectAt(index);
    // Done before the skip below, so that a decoration that could not be made stores -1 instead of
    // leaving an older index in its slot.
    if (i == 11 || i == 12) EnvDecorations[i - 11] = o ? index : -1;
    if (!o) continue;
    // When the dais or floor could not be made, its box keeps the value it had before.
    if (i == kDaisRow) FloorBox = o->WorldBox;
    if (i == kFloorRow) PhysicsBox = o->WorldBox;
  }
  LightTurnFires(7);
  // The beam of light rising through the middle of the hall, lit by the scene's light.
  const int32_t beam = TheEngine->CreateParticleEffect(D3DVECTOR{0, -3, 0}, 22, 1, nullptr, -1);
  // The index is checked because the effect may not have been created.
  if (engine::IsValidIndex(TheEngine->ParticleSystems, beam)) TheEngine->ParticleSystems[std::size_t(beam)]->SetLighting(true);
}

// One frame in a grid of one column and one row shows the whole picture. Callers may change the
// copy they get back, as the cobwebs do with Columns.
engine::TAnimInfo OneFrame(const char* texture, int32_t framesPerSecond) {
  engine::TAnimInfo a;
  a.Mode = 1;
  a.FrameCount = a.Columns = a.Rows = 1;
  a.FramesPerSecond = framesPerSecond;
  a.TextureName = texture;
  return a;
}

// Unlike the other two halls, this one lights no turn fires. Its candle flames are not kept in
// EnvParticles, so their indices are dropped once they are made.
void BuildHauntedHall() {
  engine::TEngine& e = *TheEngine;
  for (const THallModel& row : kHauntedHall) CreateHallRow(row);
  // Makes a row with no texture or normal map of its own, with per-pixel lighting and no flags, so
  // shadow casting and picking stay as the engine set them.
  auto model = [](const char* name, const D3DXVECTOR3& at, const D3DXVECTOR3& turn, float scale) {
    return CreateHallRow(THallModel{name, at, turn, Uniform(scale), nullptr, nullptr, PP, 0});
  };
  // Candle record A: a small yellow flame with its glow.
  engine::TParticleParams a;
  a.Colour = 0xFFFFFF00;
  a.Value1 = 0.5f;
  a.Value2 = 0.01f;
  a.Factor2 = 6;
  a.Factor3 = 10;
  engine::TParticleParams::SetName(a.Texture2Name, "shine.tga");
  const auto flames = HallFlamePoints();
  // The row of candle holders, shorter along the row, each with its candle and flame.
  for (int i = 0; i < 6; ++i) {
    // Each step moves one unit along x and back along z while the candle drops by 0.5, as its
    // flame does in kFlames. For i = 0 the candle is at height 2.5 and the flame at 3.15; for i =
    // 5 they are at 0 and 0.65, still 0.65 apart.
    const float fi = float(i);
    // Built directly, not through model, because the holder takes no effect.
    const int32_t holder = CreateHallRow(
        THallModel{"khalter.x", {-24.95f + fi, -0.9f, 40 - fi}, kNoTurn, Uniform(0.03f), nullptr, nullptr, 0, 0});
    // The height factor falls by a quarter per holder, from 1.7 for the first to 0.45 for the
    // sixth.
    if (engine::TD3DObject* o = ObjectAt(holder)) o->Rescale(D3DVECTOR{1, 1.7f - fi / 4, 1}, false);
    model("kerze.x", {fi - 25, 2.5f - fi / 2, 40 - fi}, kNoTurn, 0.03f);
    Flame(flames[std::size_t(i)], a);
  }
  // Two candelabras of six flames each.
  model("kerzen.x", {-25, -1, -30}, Yaw(2.4f), 0.03f);
  // Flames 6 to 11 have negative x and belong to the candelabra just made; 12 to 17 belong to the
  // one at positive x.
  for (int i = 6; i < 12; ++i) Flame(flames[std::size_t(i)], a);
  model("kerzen.x", {25, -1, -30}, Yaw(0.7f), 0.03f);
  for (int i = 12; i < 18; ++i) Flame(flames[std::size_t(i)], a);
  model("cndlhold3.x", {-30, -2, 0}, Yaw(kPi), 0.05f);
  // Candle record B: smaller, orange flames on the three-armed holders.
  engine::TParticleParams b = a;
  // Record b starts as a copy of a, so it keeps the glow texture; only the values set here differ.
  b.Value2 = 0.005f;
  b.Value1 = 0.2f;
  b.Colour = 0xFFFFF000;
  b.Factor2 = 4;
  b.Factor3 = 6;
  // Starts at 18 and advances three flames for each of four holders, ending at 30, the size of
  // kFlames. Another holder needs three more points in that table.
  std::size_t next = HallFlamesOfRecordA;
  // The nesting must match the order of kFlames: both x places at z = -20, then both at z = 40.
  for (float z : {-20.0f, 40.0f})
    for (float x : {-7.5f, 4.5f}) {
      model("cndlhold4.x", {x, -0.9f, z}, kNoTurn, 0.01f);
      for (int k = 0; k < 3; ++k) Flame(flames[next++], b);
    }
  model("chimney.x", {30, 1, 10}, Yaw(kPi / 2), 0.03f);

  // The spider on its web.
  engine::TAnimInfo web = OneFrame("spider.jpg", 0);
  e.CreateAnimatedImage(D3DVECTOR{21, -2, 39}, D3DVECTOR{0, 0, 0}, engine::TArrAnimInfo{web}, 7, 7, 0, 0, 1, 1, false,
                        0, 1, 1, 1, int32_t(0xFF606060));
  const int32_t spider = e.CreateMD2Object("spinne.md2", "spinne.jpg", D3DVECTOR{21, 1, 39},
                                           D3DVECTOR{0, -kPi / 2, kPi / 2}, 0.1f, 5);
  // Read once, so that all six event records carry the same time.
  const double now = e.TotalTime;
  TimedEvents[0] = TTimedEvent{1, spider, 1, now, 60, 300};
  // Sounds go one slot higher than their own index, as slot 0 is the spider's: HauntSounds[0]
  // lands in slot 1 and HauntSounds[4] in slot 5. The indices are copied now, so sounds loaded
  // later would not reach the table.
  for (std::size_t i = 1; i <= 5; ++i) TimedEvents[i] = TTimedEvent{1, HauntSounds[i - 1], 17, now, 30, 250};

  // Nine more cobwebs, each showing the left half of the picture.
  web.Columns = 2;
  // Halving the picture has to wait until the spider's own web is made, since that one shows it
  // whole. In this table the unlit webs have 0x10 in the colour's top byte and the lit ones 0xFF.
  static const struct {
    D3DVECTOR at, turn;
    float width, height;
    bool lit, pickable;
    uint32_t colour;
  } webs[] = {
      {{-8, 0, 6}, {0, 0, -1.2f}, 0.5f, 7, false, false, 0x10606060},
      {{-8, 0, 6}, {-1, 0, -1.2f}, 0.5f, 7, false, false, 0x10606060},
      {{6, 0, 39}, {-1, 0, 0}, 1, 12, true, true, 0xFF606060},
      {{6, 0, 39}, {0, 0, -1}, 1, 20, true, true, 0xFF606060},
      {{10, 0, 40}, {1, 0.5f, -1}, 1.5f, 20, true, false, 0xFF606060},
      {{23, 0, 32}, {1, 0.5f, 1}, 1.5f, 20, true, false, 0xFF606060},
      {{-28, 1, 14}, {0.5f, -1, -0.5f}, 1, 7, false, false, 0x10A0A0A0},
      {{-8, 0, 0}, {1, -1, -0.5f}, 1, 7, false, false, 0x10A0A0A0},
      {{10, -2, 0}, {1.2f, -1.3f, -0.5f}, 0.7f, 20, false, false, 0x10A0A0A0},
  };
  // The colour is held unsigned because 0xFF606060 doesn't fit a signed 32-bit number; the cast
  // hands the same bits to the engine.
  for (const auto& w : webs)
    e.CreateAnimatedImage(w.at, w.turn, engine::TArrAnimInfo{web}, w.width, w.height, 0, 0, w.lit ? 1 : 0, 1,
                          w.pickable, 0, 1, 1, 1, int32_t(w.colour));

  // Three skeletons, drawn through their alpha.
  const engine::TAnimInfo skeleton = OneFrame("skelimg.tga", 1);
  static const struct {
    D3DVECTOR at, turn;
  } skeletons[] = {{{20, -1.5f, 35}, {-1.2f, 0, 0}}, {{18, -1.5f, 35}, {-1.2f, kPi / 2, 0}}, {{19, -1.5f, 34}, {-1.1f, kPi / 4, 0}}};
  for (const auto& s : skeletons)
    e.CreateImage(s.at, s.turn, skeleton, 2, 2, 0, 0, 1, 0, false, 0, 6, 1, 1, int32_t(0xFFFFFFFF));

  // Two carpets lying on the floor, lit per pixel.
  static const struct {
    const char* picture;
    D3DVECTOR at;
    float width, height;
  } carpets[] = {{"carpet1.jpg", {-18, -0.88f, 11}, 5, 5}, {"carpet2.jpg", {10, -0.9f, -15}, 4, 6}};
  for (const auto& c : carpets) {
    const int32_t i = e.CreateImage(c.at, D3DVECTOR{kPi / 2, kPi / 3, 0}, OneFrame(c.picture, 1), c.width, c.height, 0,
                                    0, 1, 1, false, 0, 0, 1, 1, int32_t(0xFFFFFFFF));
    // A carpet whose image could not be made is passed over, and the loop goes on.
    if (engine::IsValidIndex(e.Images, i)) e.Images[std::size_t(i)]->AddEffect(2, "PerPixelPointLighting");
  }

  model("shelves.x", {-28.6f, 1.5f, 16.3f}, Yaw(kPi / 2), 0.05f);
  model("stool1.x", {-25, 0, 10}, Yaw(kPi / 2), 0.02f);
}

}  // namespace

// The spans view constant tables that last as long as the program, so callers may keep them.
// Another index gives an empty span, over which a loop does nothing.
std::span<const THallModel> HallModels(uint8_t Index) {
  switch (Index) {
    case 6: return kVault;
    case 7: return kPillaredHall;
    case 8: return kHauntedHall;
    default: return {};
  }
}

// Every index but 7 gets the vault's fires, so the result is meaningful only for 6 and 7.
const TTurnFires& TurnFiresOf(uint8_t Index) { return Index == 7 ? kHallFires : kVaultFires; }

std::span<const D3DXVECTOR3> HallFlamePoints() { return kFlames; }

void SetTorchLight(uint8_t Index, float BaseRadius, float MinRadius) {
  std::vector<engine::TLightSource>& list = TheEngine->LightSources;
  engine::TLightSource light{};
  // The first record is copied out before the list is rewritten, which is how its position and
  // diffuse colour survive.
  if (!list.empty()) {
    light = list[0];
  } else {
    // No record before: the light rests where the game tick puts it over the fires of the side
    // to move, in their colour.
    const bool white = chess::SideToMove == 1;
    // In environment 7 with White to move the light starts at (0, 2, -3.5), towards White's fires
    // at z = -5; in the vault with Black to move it starts at (-0.7, 3, 3).
    const float z = Index == 7 ? (white ? -3.5f : 2.0f) : (white ? -1.5f : 3.0f);
    light.Position = Index == 7 ? D3DVECTOR{0, 2, z} : D3DVECTOR{-0.7f, 3, z};
    light.Diffuse = white ? D3DCOLORVALUE{0.85f, 0.85f, 0.2f, 1} : D3DCOLORVALUE{0, 0.85f, 0.85f, 1};
  }
  light.On = 1;
  light.Type = 1;
  light.Ambient = light.Specular = kWhite;
  light.BaseRadius = light.Radius = BaseRadius;
  light.MinRadius = MinRadius;
  // Leaves exactly one light: further records are dropped, and an empty list gains its first.
  list.assign(1, light);
}

// Removes nothing made earlier, so a second call adds a second set of objects.
void BuildHallContents(uint8_t Index) {
  switch (Index) {
    case 6: BuildVault(); break;
    case 7: BuildPillaredHall(); break;
    case 8: BuildHauntedHall(); break;
    default: break;
  }
}

}  // namespace korvane::game3d
