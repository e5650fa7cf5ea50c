/*
 * Turns a constant table of creatures into animated MD2 models and painted JPEG skins, and adds a
 * spider and two ships built piece by piece. For a creature, PlanOf gathers its animation rows
 * into frame ranges, RangeAt picks the range that decides a frame, and ClipPose and FrameVertices
 * turn that choice into scaled vertices for EncodeMD2. Model and skin must come from the same
 * Build, because both are made from the body's figure. WriteMD2Figures writes the whole set under
 * a root folder; FigureMD2 returns one model's bytes by name.
 */
#include "tools/assetgen/md2_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/assetgen/figure_bodies.h"
#include "tools/assetgen/figure_kit.h"
#include "tools/assetgen/files.h"
#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

using namespace figures;

// One row of an animation table: state, first and last frame.
struct Row {
  // State -1 marks an unused row: an entry that lists fewer rows than its array holds gets the
  // rest with this default, and PlanOf skips them.
  int state = -1, first = 0, last = 0;
};

// A Kind indexes KindHeight directly, so the two orders must stay the same: Pawn (0) meets 0.42,
// King (5) meets 0.72.
enum Kind : std::uint8_t { Pawn, Rook, Bishop, Knight, Queen, King };

// The height of the static piece of each kind at its scale: the animated figure matches it.
constexpr float KindHeight[6] = {0.42f, 0.5f, 0.58f, 0.55f, 0.64f, 0.72f};
// Half the width a figure may take on its square: a cell of 0.74 at the default piece size 1.4.
constexpr float CellWidth = 0.74f / 1.4f;

// Both the model and the skins are made from one such entry. The table fills the fields by
// position, so moving or inserting one means changing the entries too. States missing from `rows`
// keep their DefaultRows values.
struct Creature {
  const char* file;
  const char* word;  // skin word; "" none, "mino" one skin for both colours
  Kind kind;
  float scale;
  std::array<Row, 6> rows;  // the piece-set table's changed rows (state -1 ends)
  int step1, step2;         // -1 the defaults
  bool older;               // the older build names the file too
  std::array<Row, 4> olderRows;
  Build build;
  Palette colours;
};

constexpr Color C(float r, float g, float b) { return {r, g, b, 1}; }

#define R(s, f, l) Row{s, f, l}
// Skin, clothes, metal, dark, eyes.
const Creature Creatures[] = {
    // Set 5: fantasy.
    {"goblin.md2", "goblin", Pawn, 0.011f, {}, -1, -1, true, {},
     {Plan::Biped, Club | Ears, 0.8f, 1.05f, 1.35f, 1.15f},
     {C(0.45f, 0.65f, 0.3f), C(0.55f, 0.4f, 0.25f), C(0.6f, 0.6f, 0.6f), C(0.3f, 0.2f, 0.12f), C(0.95f, 0.8f, 0.1f)}},
    {"ogro.md2", "ogro", Rook, 0.015f, {}, -1, -1, true, {},
     {Plan::Biped, Club | Hunch | Tusks, 0.85f, 1.6f, 0.95f, 1.25f},
     {C(0.6f, 0.55f, 0.4f), C(0.45f, 0.35f, 0.25f), C(0.6f, 0.6f, 0.6f), C(0.3f, 0.22f, 0.15f), C(0.9f, 0.3f, 0.1f)}},
    {"moench.md2", "moench", Bishop, 0.015f, {}, -1, -1, true, {},
     {Plan::Biped, Staff | Hood | Skirt, 0.95f, 1.1f, 1.0f, 1.0f},
     {C(0.85f, 0.7f, 0.6f), C(0.55f, 0.4f, 0.3f), C(0.8f, 0.7f, 0.3f), C(0.3f, 0.2f, 0.15f), C(0.2f, 0.3f, 0.6f)}},
    {"centaur.md2", "centaur", Knight, 0.015f, {}, -1, -1, true, {},
     {Plan::Centaur, Lance | Tail | Beard, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.6f, 0.45f, 0.3f), C(0.55f, 0.45f, 0.35f), C(0.7f, 0.7f, 0.7f), C(0.3f, 0.2f, 0.12f), C(0.2f, 0.4f, 0.2f)}},
    {"hydra.md2", "hydra", Queen, 0.015f, {}, -1, -1, true, {},
     {Plan::Hydra, Tail, 0.6f, 1.3f, 1.0f, 1.0f},
     {C(0.35f, 0.55f, 0.35f), C(0.5f, 0.6f, 0.4f), C(0.7f, 0.6f, 0.3f), C(0.25f, 0.2f, 0.15f), C(1.0f, 0.8f, 0.1f)}},
    {"wraith.md2", "wraith", King, 0.015f, {R(1, 0, 9), R(2, 10, 15), R(5, 16, 23), R(7, 24, 27), R(4, 28, 33)}, -1, -1, true, {},
     {Plan::Robe, Crown | Sword, 1.0f, 1.0f, 1.0f, 1.1f},
     {C(0.45f, 0.45f, 0.5f), C(0.4f, 0.4f, 0.45f), C(0.75f, 0.7f, 0.5f), C(0.1f, 0.1f, 0.12f), C(0.4f, 0.9f, 1.0f)}},
    // Set 6.
    {"hogman.md2", "hogm", Pawn, 0.0083f, {R(1, 0, 3), R(2, 4, 7), R(5, 12, 18), R(4, 19, 24), R(9, 0, 24)}, 5, 7, false, {},
     {Plan::Biped, Axe | Snout | Tusks | Ears, 0.85f, 1.3f, 1.2f, 1.0f},
     {C(0.85f, 0.6f, 0.55f), C(0.45f, 0.35f, 0.25f), C(0.65f, 0.65f, 0.65f), C(0.3f, 0.2f, 0.15f), C(0.2f, 0.1f, 0.1f)}},
    {"berzerka.md2", "berz", Rook, 0.014f, {R(1, 0, 3), R(2, 4, 7), R(5, 12, 18), R(4, 19, 24), R(9, 0, 24)}, 5, 7, false, {},
     {Plan::Biped, Axe | Helmet | Horns | Beard, 1.0f, 1.3f, 1.0f, 1.1f},
     {C(0.85f, 0.65f, 0.5f), C(0.5f, 0.4f, 0.3f), C(0.7f, 0.7f, 0.7f), C(0.6f, 0.35f, 0.15f), C(0.3f, 0.5f, 0.9f)}},
    {"minotaur.md2", "mino", Bishop, 0.011f, {R(1, 0, 3), R(2, 4, 7), R(5, 30, 33), R(4, 34, 37), R(9, 0, 37)}, 5, 7, false, {},
     {Plan::Biped, Axe | Horns | Snout | Tail, 1.0f, 1.4f, 1.15f, 1.1f},
     {C(0.5f, 0.32f, 0.22f), C(0.4f, 0.3f, 0.2f), C(0.7f, 0.65f, 0.55f), C(0.85f, 0.8f, 0.7f), C(0.9f, 0.2f, 0.1f)}},
    {"dogotaur.md2", "dogo", Knight, 0.011f, {R(1, 12, 15), R(2, 20, 25), R(5, 30, 34), R(4, 35, 45), R(9, 0, 45)}, 20, 23, false, {},
     {Plan::Centaur, Sword | Snout | Ears | Tail, 0.8f, 1.0f, 1.0f, 1.0f},
     {C(0.55f, 0.45f, 0.35f), C(0.45f, 0.4f, 0.35f), C(0.7f, 0.7f, 0.7f), C(0.25f, 0.2f, 0.15f), C(0.9f, 0.7f, 0.1f)}},
    {"sorceres.md2", "sorc", Queen, 0.016f, {R(1, 0, 9), R(2, 10, 27), R(5, 28, 45), R(4, 46, 55), R(9, 0, 45)}, 15, 20, false, {},
     {Plan::Biped, Staff | Skirt | Hair | Crown, 1.05f, 0.85f, 1.0f, 1.0f},
     {C(0.9f, 0.75f, 0.65f), C(0.5f, 0.3f, 0.6f), C(0.85f, 0.75f, 0.35f), C(0.35f, 0.2f, 0.1f), C(0.3f, 0.9f, 0.6f)}},
    {"viking.md2", "viking", King, 0.011f, {R(1, 0, 6), R(2, 7, 10), R(5, 29, 31), R(7, 23, 28), R(4, 32, 40), R(9, 0, 40)}, 8, 10, false, {},
     {Plan::Biped, Axe | Shield | Helmet | Horns | Beard | Cape, 1.0f, 1.35f, 1.0f, 1.05f},
     {C(0.9f, 0.7f, 0.55f), C(0.45f, 0.5f, 0.6f), C(0.75f, 0.75f, 0.75f), C(0.8f, 0.55f, 0.2f), C(0.3f, 0.5f, 0.9f)}},
    // Set 7: medieval.
    {"avatar.md2", "avatar", Pawn, 0.013f, {}, -1, -1, true, {},
     {Plan::Biped, Sword | Shield | Helmet, 1.0f, 1.05f, 1.0f, 1.0f},
     {C(0.85f, 0.7f, 0.6f), C(0.6f, 0.6f, 0.65f), C(0.75f, 0.75f, 0.78f), C(0.3f, 0.22f, 0.15f), C(0.2f, 0.3f, 0.6f)}},
    {"turm.md2", "turm", Rook, 0.012f, {}, -1, -1, true, {},
     {Plan::Walker, Spikes, 0.9f, 1.3f, 1.0f, 1.0f},
     {C(0.6f, 0.58f, 0.55f), C(0.65f, 0.62f, 0.58f), C(0.5f, 0.35f, 0.2f), C(0.35f, 0.3f, 0.28f), C(1.0f, 0.8f, 0.3f)}},
    {"zauberer.md2", "zauberer", Bishop, 0.012f, {}, -1, -1, true, {},
     {Plan::Biped, Staff | Hat | Beard | Skirt, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.9f, 0.75f, 0.65f), C(0.3f, 0.35f, 0.7f), C(0.85f, 0.75f, 0.3f), C(0.85f, 0.85f, 0.85f), C(0.3f, 0.3f, 0.6f)}},
    {"khorse.md2", "khorse", Knight, 0.023f, {}, -1, -1, true, {},
     {Plan::Rider, Lance | Helmet, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.55f, 0.4f, 0.28f), C(0.65f, 0.65f, 0.7f), C(0.8f, 0.8f, 0.82f), C(0.25f, 0.18f, 0.12f), C(0.1f, 0.1f, 0.1f)}},
    {"angle.md2", "angle", Queen, 0.01f, {R(4, 25, 40)}, -1, -1, true, {},
     {Plan::Winged, Sword | Skirt | Halo | Hair, 1.0f, 0.9f, 1.0f, 1.0f},
     {C(0.95f, 0.8f, 0.7f), C(0.9f, 0.9f, 0.85f), C(0.95f, 0.8f, 0.35f), C(0.8f, 0.65f, 0.3f), C(0.3f, 0.5f, 0.9f)}},
    {"sman.md2", "sman", King, 0.006f, {R(7, 34, 39)}, -1, -1, true, {},
     {Plan::Biped, Sword | Crown | Cape | Beard, 1.0f, 1.2f, 1.0f, 1.0f},
     {C(0.9f, 0.72f, 0.6f), C(0.6f, 0.2f, 0.25f), C(0.9f, 0.75f, 0.3f), C(0.6f, 0.6f, 0.6f), C(0.2f, 0.3f, 0.6f)}},
    // Set 8: science fiction.
    {"r5d5.md2", "slings", Pawn, 0.01f, {}, -1, -1, true, {},
     {Plan::Walker, Metal, 0.6f, 1.0f, 1.0f, 1.0f},
     {C(0.7f, 0.72f, 0.75f), C(0.8f, 0.82f, 0.85f), C(0.35f, 0.45f, 0.8f), C(0.3f, 0.32f, 0.35f), C(1.0f, 0.2f, 0.15f)}},
    {"devestator.md2", "devest", Rook, 0.013f, {}, -1, -1, true, {},
     {Plan::Wheels, Metal, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.5f, 0.55f, 0.45f), C(0.55f, 0.6f, 0.5f), C(0.6f, 0.62f, 0.6f), C(0.2f, 0.2f, 0.2f), C(1.0f, 0.5f, 0.1f)}},
    {"fstorm.md2", "fstorm", Bishop, 0.015f, {}, -1, -1, true, {},
     {Plan::Hover, Metal, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.7f, 0.7f, 0.75f), C(0.75f, 0.75f, 0.8f), C(0.5f, 0.55f, 0.65f), C(0.25f, 0.25f, 0.3f), C(0.3f, 0.8f, 1.0f)}},
    {"slingshot.md2", "", Knight, 0.018f, {}, -1, -1, true, {},
     {Plan::Walker, Metal | Gun, 1.1f, 0.9f, 1.0f, 1.0f},
     {C(0.65f, 0.6f, 0.5f), C(0.7f, 0.65f, 0.55f), C(0.55f, 0.55f, 0.6f), C(0.25f, 0.25f, 0.25f), C(1.0f, 0.3f, 0.1f)}},
    {"spider.md2", "spider", Queen, 0.021f, {}, -1, -1, true, {},
     {Plan::EightLegs, Metal, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.55f, 0.58f, 0.62f), C(0.45f, 0.48f, 0.55f), C(0.7f, 0.7f, 0.75f), C(0.25f, 0.27f, 0.3f), C(1.0f, 0.15f, 0.1f)}},
    {"ontra.md2", "ontra", King, 0.015f, {R(7, 34, 39)}, -1, -1, true, {},
     {Plan::Hover, Metal | Crown | Gun, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.6f, 0.62f, 0.68f), C(0.55f, 0.58f, 0.65f), C(0.75f, 0.7f, 0.45f), C(0.25f, 0.25f, 0.3f), C(0.2f, 0.9f, 1.0f)}},
    // Set 9: horror.
    {"pig.md2", "pig", Pawn, 0.015f, {R(2, 0, 12), R(1, 76, 91), R(5, 13, 31), R(4, 50, 74), R(9, 0, 74)}, 3, 7, true,
     {R(1, 76, 91), R(2, 0, 12), R(3, 50, 74), R(4, 13, 31)},
     {Plan::Quadruped, Snout | Ears | Tail, 0.6f, 1.5f, 1.2f, 1.0f},
     {C(0.9f, 0.65f, 0.6f), C(0.85f, 0.6f, 0.55f), C(0.7f, 0.6f, 0.5f), C(0.5f, 0.3f, 0.3f), C(0.15f, 0.1f, 0.1f)}},
    {"zombie.md2", "zombie", Rook, 0.04f, {R(1, 50, 64), R(2, 0, 17), R(5, 41, 46), R(4, 27, 33), R(9, 0, 81)}, 2, 6, true,
     {R(1, 50, 64), R(2, 0, 17), R(3, 27, 33), R(4, 41, 46)},
     {Plan::Biped, ZombieArms | Hunch, 1.0f, 1.05f, 1.0f, 1.1f},
     {C(0.5f, 0.6f, 0.45f), C(0.4f, 0.35f, 0.3f), C(0.5f, 0.5f, 0.45f), C(0.25f, 0.2f, 0.15f), C(0.9f, 0.9f, 0.6f)}},
    {"skeleton.md2", "skeleton", Bishop, 0.017f, {}, -1, -1, true, {},
     {Plan::Biped, Bones | Sword | Shield, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.88f, 0.85f, 0.75f), C(0.85f, 0.82f, 0.72f), C(0.6f, 0.6f, 0.6f), C(0.3f, 0.28f, 0.25f), C(0.05f, 0.05f, 0.05f)}},
    {"sukubus.md2", "suku", Knight, 0.014f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(4, 66, 73), R(9, 0, 73)}, 41, 43, true,
     {R(1, 0, 39), R(2, 40, 45), R(3, 66, 73), R(4, 46, 53)},
     {Plan::Winged, Horns | Tail | Hair, 1.05f, 0.85f, 1.0f, 1.0f},
     {C(0.85f, 0.5f, 0.5f), C(0.5f, 0.2f, 0.3f), C(0.7f, 0.65f, 0.6f), C(0.3f, 0.1f, 0.15f), C(1.0f, 0.85f, 0.2f)}},
    {"witch.md2", "witch", Queen, 0.014f, {}, -1, -1, true, {},
     {Plan::Biped, Broom | Hat | Skirt | Hair | Snout, 1.0f, 0.9f, 1.0f, 1.0f},
     {C(0.6f, 0.75f, 0.5f), C(0.3f, 0.25f, 0.35f), C(0.6f, 0.5f, 0.3f), C(0.2f, 0.15f, 0.15f), C(0.9f, 0.2f, 0.1f)}},
    {"belzebub.md2", "belzebub", King, 0.016f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(7, 54, 70), R(4, 83, 90), R(9, 0, 90)}, -1, -1, true, {},
     {Plan::Winged, Horns | Tail | Staff, 1.0f, 1.4f, 1.0f, 1.1f},
     {C(0.75f, 0.25f, 0.2f), C(0.4f, 0.15f, 0.12f), C(0.6f, 0.55f, 0.5f), C(0.15f, 0.1f, 0.1f), C(1.0f, 0.85f, 0.1f)}},
    // Set 10.
    {"hellhound.md2", "hhound", Pawn, 0.015f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 110), R(9, 0, 110)}, 31, 42, false, {},
     {Plan::Quadruped, Ears | Tail | Spikes, 1.0f, 0.85f, 1.0f, 1.0f},
     {C(0.35f, 0.25f, 0.22f), C(0.4f, 0.3f, 0.25f), C(0.6f, 0.55f, 0.5f), C(0.15f, 0.1f, 0.1f), C(1.0f, 0.3f, 0.05f)}},
    {"corpse.md2", "corpse", Rook, 0.015f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(4, 84, 89), R(9, 0, 89)}, 41, 44, false, {},
     {Plan::Biped, ZombieArms | Hunch | Tusks, 0.95f, 1.4f, 1.0f, 1.15f},
     {C(0.6f, 0.62f, 0.55f), C(0.45f, 0.45f, 0.4f), C(0.5f, 0.5f, 0.45f), C(0.3f, 0.3f, 0.25f), C(0.8f, 0.8f, 0.5f)}},
    {"mummy.md2", "mummy", Bishop, 0.014f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 139), R(9, 0, 139)}, 41, 43, false, {},
     {Plan::Biped, Bandages | ZombieArms, 1.0f, 1.0f, 1.0f, 1.0f},
     {C(0.85f, 0.8f, 0.65f), C(0.8f, 0.75f, 0.6f), C(0.8f, 0.7f, 0.3f), C(0.3f, 0.25f, 0.2f), C(0.3f, 0.9f, 0.4f)}},
    {"mutant.md2", "mutant", Knight, 0.014f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 139), R(9, 0, 139)}, 41, 43, false, {},
     {Plan::Biped, Claw | Hunch | BigHead, 1.0f, 1.3f, 1.0f, 1.1f},
     {C(0.7f, 0.55f, 0.6f), C(0.35f, 0.4f, 0.35f), C(0.6f, 0.6f, 0.6f), C(0.3f, 0.2f, 0.25f), C(0.9f, 0.9f, 0.2f)}},
    {"spectre.md2", "spectre", Queen, 0.015f, {R(1, 0, 25), R(2, 26, 46), R(5, 47, 72), R(4, 84, 134), R(9, 0, 134)}, 41, 43, false, {},
     {Plan::Robe, Hair, 1.0f, 0.9f, 1.0f, 1.25f},
     {C(0.75f, 0.8f, 0.85f), C(0.65f, 0.7f, 0.78f), C(0.7f, 0.7f, 0.75f), C(0.2f, 0.22f, 0.25f), C(0.5f, 1.0f, 0.9f)}},
    {"drfreak.md2", "drfreak", King, 0.016f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(7, 60, 71), R(4, 106, 111), R(9, 0, 111)}, -1, -1, false, {},
     {Plan::Biped, Coat | BigHead | Gun, 1.0f, 1.0f, 1.1f, 1.0f},
     {C(0.85f, 0.72f, 0.62f), C(0.85f, 0.85f, 0.82f), C(0.5f, 0.6f, 0.6f), C(0.25f, 0.22f, 0.2f), C(0.3f, 1.0f, 0.3f)}},
};
#undef R

// The default animation table of a piece (state, first, last); state 0 is the idle frame.
constexpr Row DefaultRows[] = {{0, 0, 0}, {1, 0, 9}, {2, 10, 15}, {4, 24, 33}, {5, 16, 23}, {6, 24, 33}, {7, 24, 33}, {9, 0, 33}};
// The older build's defaults: 1 picked up, 2 walk, 3 die, 4 attack.
constexpr Row OlderDefaultRows[] = {{1, 0, 9}, {2, 10, 15}, {3, 24, 33}, {4, 16, 23}};

// One range of a frame plan.
struct Range {
  Clip clip;
  int first, last;
  bool own;          // a row the model's tables give, not a default that stays
  int done;          // the die clip lies still from this frame on
  int step1, step2;  // walk: the footfalls
};

// Ranks clips for RangeAt's last tie-break. In the defaults, states 4 and 7 both cover frames 24
// to 33; Die (5) outranks Victory (1), so those frames show the death.
int Priority(Clip c) {
  switch (c) {
    case Clip::Die: return 5;
    case Clip::Attack: return 4;
    case Clip::Walk: return 3;
    case Clip::PickUp: return 2;
    case Clip::Victory: return 1;
    default: return 0;
  }
}

// Idle rows and rows that run backwards are dropped. Overlapping ranges are otherwise kept side by
// side for RangeAt to settle; die ranges are merged instead, so that one death does not restart
// halfway through another.
void AddRange(std::vector<Range>& plan, Clip clip, int first, int last, bool own, int step1, int step2) {
  if (clip == Clip::Idle || last < first) return;
  // Two die ranges over the same frames become one that lies still by the earlier end.
  for (Range& r : plan)
    if (r.clip == clip && clip == Clip::Die && first <= r.last && r.first <= last) {
      // For angle.md2 this build's table gives die 25 to 40 and the older defaults give 24 to 33.
      // The merged range covers 24 to 40 with done = 33, so the body lies still at the end of
      // either table's clip.
      r.done = std::min(r.done, last);
      r.own = r.own || own;
      r.first = std::min(r.first, first);
      r.last = std::max(r.last, last);
      return;
    }
  plan.push_back({clip, first, last, own, last, step1, step2});
}

struct FramePlan {
  int count = 40;
  std::vector<Range> ranges;
};

// Gathers this build's ranges first, then those of the older table if it names the file too, since
// one model file serves both. The frame count must therefore cover the rows of both tables.
FramePlan PlanOf(const Creature& c) {
  // This build's table: the defaults with the creature's rows written over them.
  std::array<Row, 10> table{};
  std::array<bool, 10> own{};
  for (const Row& r : DefaultRows) table[std::size_t(r.state)] = r;
  for (const Row& r : c.rows)
    if (r.state >= 0) table[std::size_t(r.state)] = r, own[std::size_t(r.state)] = true;
  // The defaults 10 and 13 fit the default walk of 10 to 15. Where a creature's walk lies
  // elsewhere, WalkPhase replaces them.
  const int s1 = c.step1 >= 0 ? c.step1 : 10, s2 = c.step2 >= 0 ? c.step2 : 13;
  FramePlan plan;
  // States 0, 3, 6, 8 and 9 become Idle and are dropped by AddRange. That also disposes of slots 3
  // and 8, which DefaultRows leaves empty with frames 0 to 0.
  auto clipOf = [](int state) {
    switch (state) {
      case 1: return Clip::PickUp;
      case 2: return Clip::Walk;
      case 4: return Clip::Die;
      case 5: return Clip::Attack;
      case 7: return Clip::Victory;
      default: return Clip::Idle;
    }
  };
  int last = 0;
  for (int s = 0; s < 10; ++s) {
    AddRange(plan.ranges, clipOf(s), table[std::size_t(s)].first, table[std::size_t(s)].last, own[std::size_t(s)], s1, s2);
    // Dropped rows count here as well, so state 9 can lengthen a model: zombie.md2 has R(9, 0, 81)
    // and gets 82 frames, although its last clip ends at 64.
    last = std::max(last, table[std::size_t(s)].last);
  }
  if (c.older) {
    std::array<Row, 5> older{};
    for (const Row& r : OlderDefaultRows) older[std::size_t(r.state)] = r;
    for (const Row& r : c.olderRows)
      if (r.state > 0) older[std::size_t(r.state)] = r;
    // The creature's footfalls belong to its older rows only if it gives such rows, which the
    // first one tells. Otherwise the older walk is the default one and needs 10 and 13.
    const int o1 = c.olderRows[0].state > 0 ? s1 : 10, o2 = c.olderRows[0].state > 0 ? s2 : 13;
    // Indexed by the older state numbers, where 3 is die and 4 attack; in this build's table they
    // are 4 and 5.
    const Clip clips[5] = {Clip::Idle, Clip::PickUp, Clip::Walk, Clip::Die, Clip::Attack};
    for (int s = 1; s < 5; ++s) {
      const Row& r = older[std::size_t(s)];
      bool known = false;
      // An equal range is not added again. For goblin.md2 the four older defaults match this
      // build's defaults, so nothing is added and the ranges stay marked as defaults.
      for (const Range& have : plan.ranges) known |= have.clip == clips[s] && have.first == r.first && have.last == r.last;
      if (!known) AddRange(plan.ranges, clips[s], r.first, r.last, true, o1, o2);
      last = std::max(last, r.last);
    }
  }
  // Never fewer than 40 frames: with the default rows, which end at 33, frames 34 to 39 are left
  // to the idle pose.
  plan.count = std::max(40, last + 1);
  return plan;
}

// The range that fills frame F: a row the tables give before a default that stays, then the
// shortest covering it, then the more telling clip (the default victory row is the die row).
const Range* RangeAt(const FramePlan& plan, int f) {
  // Stays null when no range covers the frame, which the caller takes as idle. Otherwise it points
  // into plan.ranges and holds only while that vector is unchanged.
  const Range* best = nullptr;
  for (const Range& r : plan.ranges) {
    if (f < r.first || f > r.last) continue;
    const int len = r.last - r.first, bestLen = best ? best->last - best->first : 0;
    // In belzebub.md2 frame 12 lies in the creature's pick-up of 0 to 39 and in the older walk of
    // 10 to 15. Both count as own, so the shorter walk wins, while frame 35 stays with the
    // pick-up. In a full tie the range added first is kept.
    if (!best || (r.own && !best->own) ||
        (r.own == best->own && (len < bestLen || (len == bestLen && Priority(r.clip) > Priority(best->clip)))))
      best = &r;
  }
  return best;
}

// Gives the stride's phase from 0 up to but not including 1: 0 at the first footfall, 0.5 at the
// second, even steps in between. hogman.md2 walks over 4 to 7 with footfalls at 5 and 7, so frames
// 5, 6, 7 give 0, 0.25, 0.5. Frame 4 ends the stride begun at 7: it counts as frame 8 and gives
// 0.75.
float WalkPhase(const Range& r, int f) {
  const int len = r.last - r.first + 1;
  int a = r.step1, b = r.step2;
  // Footfalls that do not fit the range become its start and middle, which also keeps the divisors
  // below above zero. belzebub.md2 walks over 40 to 45 with the default steps 10 and 13, so it
  // gets 40 and 43.
  if (a < r.first || a > r.last || b <= a || b > r.last) a = r.first, b = r.first + len / 2;
  if (f >= a && f < b) return 0.5f * float(f - a) / float(b - a);
  const int g = f < a ? f + len : f;
  return 0.5f + 0.5f * float(g - b) / float(a + len - b);
}

const char* ClipName(Clip c) {
  switch (c) {
    case Clip::PickUp: return "pickup";
    case Clip::Walk: return "walk";
    case Clip::Attack: return "attack";
    case Clip::Die: return "die";
    case Clip::Victory: return "victory";
    default: return "idle";
  }
}

// Numbers wrap at 100, so idle frame 105 of drfreak.md2 is named idle05. A name too long for the
// buffer would be cut short, not written past its end.
std::string Numbered(const char* name, int k) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%02d", name, k % 100);
  return buffer;
}

// The rest pose's lowest point: unplanted poses stand on it.
float RestLow(const Body& body) {
  Pose p = body.figure.rest();
  p.plant = false;
  float low = 1e9f;
  for (const V3& v : Posed(body.figure, p)) low = std::min(low, v.y);
  return low;
}

// Unplanted poses are lowered by the rest pose's lowest point, not by their own, so a lift above
// the rest survives. The shift comes before the scaling because low is in the body's own units.
std::vector<V3> FrameVertices(const Body& body, const Pose& pose, float low, float scale) {
  std::vector<V3> v = Posed(body.figure, pose);
  for (V3& p : v) {
    if (!pose.plant) p.y -= low;
    p = p * scale;
  }
  return v;
}

// Light tones for White (gold trim, blue eyes), dark ones for Black (blood-red trim, red eyes).
Palette ArmyColours(const Palette& base, bool white) {
  Palette p;
  // Tints all entries alike; metal (2) and eyes (4) are replaced afterwards, so those lines must
  // follow the loop. The metal starts again from base[2], which keeps the loop's tint from being
  // applied twice.
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i] = white ? Scale(Mix(base[i], C(0.96f, 0.93f, 0.84f), 0.5f), 1.08f)
                 : Scale(Mix(base[i], C(0.3f, 0.06f, 0.08f), 0.3f), 0.42f);
  }
  p[2] = white ? Mix(base[2], C(0.95f, 0.8f, 0.35f), 0.6f) : Mix(Scale(base[2], 0.4f), C(0.5f, 0.08f, 0.06f), 0.6f);
  // White's eyes dark and calm, Black's glowing red.
  p[4] = white ? C(0.08f, 0.12f, 0.3f) : C(1.0f, 0.2f, 0.08f);
  return p;
}

// Matches the exact file name, letter case included. The result points into the constant table and
// stays valid; null lets FigureMD2 go on to its special names.
const Creature* Find(const std::string& file) {
  for (const Creature& c : Creatures)
    if (file == c.file) return &c;
  return nullptr;
}

// White's name comes first, since WriteMD2Figures picks the colours by index. "goblin" gives
// md2goblinw.jpg and md2goblinb.jpg.
std::vector<std::string> SkinNames(const Creature& c) {
  const std::string word = c.word;
  if (word.empty()) return {};
  if (word == "mino") return {"md2minow.jpg"};
  return {"md2" + word + "w.jpg", "md2" + word + "b.jpg"};
}

// Fits the body to its square, works out how far a fallen body must sink, then poses the frames in
// order, since the animation rows address them by position. The fit is measured on the idle pose
// at time 0, the pose frame 0 gets; other poses may reach beyond it.
std::vector<std::uint8_t> CreatureMD2(const Creature& c, const Body& body) {
  const FramePlan plan = PlanOf(c);
  // Model units: the static piece's height at the row's scale, narrowed to fit the square.
  const std::vector<V3> rest = Posed(body.figure, ClipPose(body, Clip::Idle, 0, 0));
  V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const V3& p : rest) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const float wide = std::max(hi.x - lo.x, hi.z - lo.z);
  // Dividing by c.scale makes up for the scale the model is drawn at. For goblin.md2, 0.42 / 0.011
  // allows about 38.2 units of height and 0.9 * CellWidth / 0.011 about 43.2 of width. The tighter
  // limit scales every axis, so the proportions stay.
  const float scale = std::min(KindHeight[c.kind] / c.scale / (hi.y - lo.y), 0.9f * CellWidth / c.scale / wide);
  const float low = RestLow(body);
  // A body that lies higher than a third of its standing height slumps down to it.
  float lying = 0;
  for (const V3& v : Posed(body.figure, ClipPose(body, Clip::Die, 1, 0))) lying = std::max(lying, v.y);
  // With a standing height of 1, a body lying 0.5 high gets 0.34 / 0.5 = 0.68. One lying 0.3 high
  // is held at 1 and not stretched; one lying 1 high is held at 0.45 and not pressed flat.
  const float slump = std::clamp(0.34f * (hi.y - lo.y) / std::max(lying, 1e-6f), 0.45f, 1.0f);
  std::vector<Frame> frames;
  for (int f = 0; f < plan.count; ++f) {
    const Range* r = RangeAt(plan, f);
    Pose pose;
    std::string name;
    if (!r) {
      pose = ClipPose(body, Clip::Idle, float(f % 10) / 10, 0);
      name = Numbered("idle", f);
    } else {
      // Counts the steps between frames, so the last frame reaches time 1. A die range of 24 to 40
      // with done = 33 has span 9, and the min below holds frames 34 to 40 at 1. The max covers a
      // range of a single frame.
      const int span = std::max(1, (r->clip == Clip::Die ? r->done : r->last) - r->first);
      const float t = std::min(1.0f, float(f - r->first) / float(span));
      pose = ClipPose(body, r->clip, t, r->clip == Clip::Walk ? WalkPhase(*r, f) : 0);
      // The sinking is complete at t = 0.8, before the clip ends: with a slump of 0.68, t = 0.4
      // gives 0.84 and t = 0.8 gives 0.68.
      if (r->clip == Clip::Die) pose.squashY = 1 - (1 - slump) * std::clamp(t * 1.25f, 0.0f, 1.0f);
      name = Numbered(ClipName(r->clip), f - r->first);
    }
    // Frame 0 is also the idle state's frame, but the default pick-up starts on it, so its pose is
    // replaced after the range was chosen. Its name stays the range's.
    if (f == 0) pose = ClipPose(body, Clip::Idle, 0, 0);
    frames.push_back({name, FrameVertices(body, pose, low, scale)});
  }
  return EncodeMD2(body.figure, frames, {256, SkinNames(c)});
}

// The hall's spider, clinging to its web: made standing on y = 0 (the web), its back up. Frames
// 0-3 its legs twitch, 7-10 its body bobs, the rest still.
Body SpinneBody() {
  Build b{Plan::EightLegs, 0, 0.8f, 1.0f, 1.0f, 1.0f};
  return MakeBody(b);
}

std::vector<std::uint8_t> SpinneMD2() {
  const Body body = SpinneBody();
  // About two units across in the hall (it is drawn at 0.1).
  float span = 0;
  // The farthest reach from the centre along x or z. The scale below brings it to 10 units, which
  // is 1 to each side when drawn at 0.1.
  for (const V3& v : Posed(body.figure, body.figure.rest())) span = std::max({span, std::fabs(v.x), std::fabs(v.z)});
  const float scale = 10.0f / std::max(span, 0.01f);
  const float low = RestLow(body);
  std::vector<Frame> frames;
  for (int f = 0; f < 12; ++f) {
    Pose p = body.figure.rest();
    p.plant = false;
    if (f <= 3)
      for (std::size_t i = 0; i < body.legs.size(); ++i) {
        const Leg& l = body.legs[i];
        // Over frames 0 to 3 even legs follow a whole sine wave (0, 0.87, -0.87, 0) and odd ones
        // half a wave (0, 0.87, 0.87, 0). Both start and end at rest, so the twitch joins the
        // still frames without a jump.
        const float k = std::sin(Pi * float(f) / 3 * (i % 2 ? 1.0f : 2.0f));
        p.joints[std::size_t(l.hip)].angle.y = 0.15f * k * l.side;
        p.joints[std::size_t(l.knee)].angle.x = -0.12f * k * l.side;
      }
    // Half a wave again: frames 7 and 10 are at rest, 8 and 9 raised by about 4% of the body's
    // size.
    if (f >= 7 && f <= 10) p.lift.y = 0.05f * body.size * std::sin(Pi * float(f - 7) / 3);
    frames.push_back({Numbered(f <= 3 ? "twitch" : f >= 7 && f <= 10 ? "bob" : "still", f), FrameVertices(body, p, low, scale)});
  }
  return EncodeMD2(body.figure, frames, {256, {"spinne.jpg"}});
}

// A ship with sails: a hull, a mast and two sails, lanterns that blink.
Figure SailShip() {
  Figure f;
  // The root must be the first joint: ShipMD2 takes joint 0 for the ship itself and the later ones
  // for lamps.
  const int root = f.joint(-1, {0, 0, 0});
  // An upright lathe shape, laid along x by the quarter turn about z and narrowed a little in z by
  // the 0.9.
  f.add(root, Lathe({{0, -1.6f}, {0.35f, -1.3f}, {0.45f, -0.2f}, {0.4f, 1.0f}, {0.15f, 1.6f}, {0, 1.7f}}, 8, {RotZ(-Pi / 2) * Diagonal({1, 1, 0.9f}), {0, 0.3f, 0}}, 1), 1, Mark::Rivets, true);
  f.add(root, Tube({0.2f, 0.5f, 0}, {0.2f, 2.6f, 0}, 0.05f, 0.03f), 3);
  f.add(root, Tube({-0.9f, 0.5f, 0}, {-0.9f, 2.0f, 0}, 0.05f, 0.03f), 3);
  f.add(root, Plate({{-0.7f, 0}, {0.7f, 0}, {0.6f, 1.6f}, {-0.6f, 1.6f}}, 0.03f, {RotY(Pi / 2), {0.25f, 0.8f, 0}}), 0, Mark::Stripes, true);
  f.add(root, Plate({{-0.5f, 0}, {0.5f, 0}, {0.45f, 1.1f}, {-0.45f, 1.1f}}, 0.03f, {RotY(Pi / 2), {-0.85f, 0.75f, 0}}), 0, Mark::Stripes);
  f.add(root, Plate({{0, 0}, {1.0f, 0}, {0, 0.9f}}, 0.03f, {{}, {0.3f, 0.7f, 0}}), 0);
  for (int k = 0; k < 3; ++k) {
    // Places the lamps at x = 1.7, 0.1 and -1.5. The middle one is raised to y = 2.7, just above
    // the mast's end at 2.6. Each is centred on a joint of its own, so ShipMD2 can swell it in
    // place.
    const int lamp = f.joint(root, {1.7f - float(k) * 1.6f, 0.7f + float(k == 1) * 2.0f, 0});
    f.add(lamp, Ellipsoid({0, 0, 0}, {0.1f, 0.1f, 0.1f}, 6, 4), 4, Mark::Lights);
  }
  return f;
}

// A ringed station: a hub, spokes and a wheel, a mast with a beacon.
Figure Station() {
  Figure f;
  const int root = f.joint(-1, {0, 0, 0});
  f.add(root, Ellipsoid({0, 0, 0}, {0.6f, 0.9f, 0.6f}, 10, 6), 1, Mark::Rivets, true);
  f.add(root, Tube({0, 0.8f, 0}, {0, 1.8f, 0}, 0.08f, 0.05f), 2);
  const int n = 10;
  for (int k = 0; k < n; ++k) {
    const float a0 = 2 * Pi * float(k) / float(n), a1 = 2 * Pi * float(k + 1) / float(n);
    const V3 p0{2.2f * std::cos(a0), 0, 2.2f * std::sin(a0)}, p1{2.2f * std::cos(a1), 0, 2.2f * std::sin(a1)};
    f.add(root, Tube(p0, p1, 0.22f, 0.22f, 6), k % 2 ? 0 : 1, Mark::Rivets);
    // Spokes at k = 0, 3, 6 and 9, that is at 0, 108, 216 and 324 degrees. They stop at 0.95 of
    // the radius, within the ring's tube, so as not to poke through it.
    if (k % 3 == 0) f.add(root, Tube({0, 0, 0}, p0 * 0.95f, 0.08f, 0.08f, 4), 2);
  }
  for (int k = 0; k < 4; ++k) {
    const float a = 2 * Pi * float(k) / 4 + 0.3f;
    const int lamp = f.joint(root, {2.2f * std::cos(a), 0.28f, 2.2f * std::sin(a)});
    f.add(lamp, Ellipsoid({0, 0, 0}, {0.09f, 0.09f, 0.09f}, 6, 3), 4, Mark::Lights);
  }
  const int beacon = f.joint(root, {0, 1.9f, 0});
  f.add(beacon, Ellipsoid({0, 0, 0}, {0.14f, 0.14f, 0.14f}, 6, 4), 4, Mark::Lights);
  return f;
}

// Four frames: the lamps (every joint but the root) swell and fade in turn.
std::vector<std::uint8_t> ShipMD2(const Figure& f, float size, const std::string& skin) {
  std::vector<Frame> frames;
  for (int k = 0; k < 4; ++k) {
    Pose p = f.rest();
    p.plant = false;
    for (std::size_t j = 1; j < f.joints.size(); ++j) {
      // In frame 0 joint 1 is small and joint 2 large, in frame 1 the other way round; frames 2
      // and 3 repeat this.
      const float s = (int(j) + k) % 2 == 0 ? 1.6f : 0.5f;
      p.joints[j].scale = {s, s, s};
    }
    std::vector<V3> v = Posed(f, p);
    for (V3& q : v) q = q * size;
    frames.push_back({Numbered("blink", k), std::move(v)});
  }
  return EncodeMD2(f, frames, {256, {skin}});
}

Palette ShipColours(bool station) {
  if (station) return {C(0.75f, 0.78f, 0.82f), C(0.55f, 0.6f, 0.68f), C(0.85f, 0.7f, 0.3f), C(0.2f, 0.2f, 0.25f), C(1.0f, 0.9f, 0.4f)};
  return {C(0.92f, 0.88f, 0.78f), C(0.5f, 0.32f, 0.2f), C(0.75f, 0.6f, 0.3f), C(0.25f, 0.15f, 0.1f), C(1.0f, 0.8f, 0.3f)};
}

}  // namespace

// Builds the model anew on each call. The ships' sizes are set only here, and WriteMD2Figures
// fetches its ship models through this function, so both ways give the same size.
std::vector<std::uint8_t> FigureMD2(const std::string& file) {
  if (const Creature* c = Find(file)) return CreatureMD2(*c, MakeBody(c->build));
  if (file == "spinne.md2") return SpinneMD2();
  if (file == "ssail.md2") return ShipMD2(SailShip(), 110.0f, "ssail.jpg");
  if (file == "stbase.md2") return ShipMD2(Station(), 150.0f, "stbase.jpg");
  return {};
}

// Builds each creature's body once and uses it for the model and its skins, so the paint is laid
// out on the same figure that is encoded.
void WriteMD2Figures(const std::filesystem::path& root) {
  std::uint32_t seed = 11;
  for (const Creature& c : Creatures) {
    const Body body = MakeBody(c.build);
    WriteFile(root, std::string("Data/") + c.file, CreatureMD2(c, body));
    // The knight of set 8 has no skin of its own (the older build dresses it in the pawn's).
    const std::vector<std::string> skins = SkinNames(c);
    // Index 0 means White, so the one skin of minotaur.md2 gets White's colours.
    for (std::size_t i = 0; i < skins.size(); ++i)
      WriteJPEG(root, "Textures/" + skins[i], PaintSkin(body.figure, ArmyColours(c.colours, i == 0), 256, seed));
    // The skins of one creature share a seed, and the seeds run 11, 18, 25 and so on. The step is
    // taken even without a skin, so a seed depends only on the table position; a row inserted in
    // the middle changes the seeds after it.
    seed += 7;
  }
  WriteFile(root, "Data/spinne.md2", SpinneMD2());
  const Palette spinne = {C(0.25f, 0.2f, 0.15f), C(0.3f, 0.22f, 0.15f), C(0.5f, 0.4f, 0.3f), C(0.12f, 0.1f, 0.08f), C(0.9f, 0.2f, 0.1f)};
  WriteJPEG(root, "Textures/spinne.jpg", PaintSkin(SpinneBody().figure, spinne, 256, 3));
  WriteFile(root, "Data/ssail.md2", FigureMD2("ssail.md2"));
  WriteJPEG(root, "Textures/ssail.jpg", PaintSkin(SailShip(), ShipColours(false), 256, 5));
  WriteFile(root, "Data/stbase.md2", FigureMD2("stbase.md2"));
  WriteJPEG(root, "Textures/stbase.jpg", PaintSkin(Station(), ShipColours(true), 256, 9));
}

}  // namespace korvane::assetgen
