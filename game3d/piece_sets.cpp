/*
 * Builds the figures of a piece set and gives them their settings, from tables indexed by kind and
 * set. A change of set runs through SwitchPieceSet, which deletes one colour's render objects and
 * calls CreateFigures for each of its figures. That makes the new object from the model and skin
 * names and ends in SetupFigureModel, which lays the sounds, frames, speed and scale of the
 * model's row over a reset figure. Static sets use X files and a scale table, animated ones MD2
 * models and ModelRows. GetFigureModel and GetFigureSkin read the sets in force from WhitePieceSet
 * and BlackPieceSet.
 */
#include "game3d/piece_sets.h"

#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "chess/hooks.h"
#include "effects/particles.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "game3d/figure.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "platform/vcl/graphics.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using engine::TheEngine;

namespace {

constexpr float Pi = 3.14159265358979323846f;

// Model files by kind (rows: pawn, rook, bishop, knight, queen, king) and set 0..10.
const char* const ModelNames[6][11] = {
    {"bauer0.x", "bauer1.x", "bauer2.x", "bauer3.x", "kaipawn.x", "goblin.md2", "hogman.md2",
     "avatar.md2", "r5d5.md2", "pig.md2", "hellhound.md2"},
    {"turm0.x", "turm1.x", "turm2.x", "turm3.x", "kairook.x", "ogro.md2", "berzerka.md2",
     "turm.md2", "devestator.md2", "zombie.md2", "corpse.md2"},
    {"laeufer0.x", "laeufer1.x", "laeufer2.x", "laeufer3.x", "kaibishop.x", "moench.md2",
     "minotaur.md2", "zauberer.md2", "fstorm.md2", "skeleton.md2", "mummy.md2"},
    {"springer0.x", "springer1.x", "springer2.x", "springer3.x", "kaiknight.x", "centaur.md2",
     "dogotaur.md2", "khorse.md2", "slingshot.md2", "sukubus.md2", "mutant.md2"},
    {"dame0.x", "dame1.x", "dame2.x", "dame3.x", "kaiqueen.x", "hydra.md2", "sorceres.md2",
     "angle.md2", "spider.md2", "witch.md2", "spectre.md2"},
    {"koenig0.x", "koenig1.x", "koenig2.x", "koenig3.x", "kaiking.x", "wraith.md2", "viking.md2",
     "sman.md2", "ontra.md2", "belzebub.md2", "drfreak.md2"},
};

// The word in an animated piece's skin name, sets 5..10. The knight of set 8 wears the skins of
// the set's pawn: without a skin of its own it was drawn white for both sides.
const char* const SkinWords[6][6] = {
    {"goblin", "hogm", "avatar", "slings", "pig", "hhound"},
    {"ogro", "berz", "turm", "devest", "zombie", "corpse"},
    {"moench", "mino", "zauberer", "fstorm", "skeleton", "mummy"},
    {"centaur", "dogo", "khorse", "slings", "suku", "mutant"},
    {"hydra", "sorc", "angle", "spider", "witch", "spectre"},
    {"wraith", "viking", "sman", "ontra", "belzebub", "drfreak"},
};

// One changed row of the animation table; Mode -1 keeps the play mode, First -1 the frames.
struct TRowChange {
  // Row number in the figure's animation table; a negative one stops the loop in SetupFigureModel.
  int8_t State;
  int16_t First, Last;
  int8_t Mode;
};

// A value no setting uses: 0 cannot mean "unset", because several rows ask for walk mode 0.
constexpr int Keep = INT_MIN;

// A permanent effect of a model ("p1"): particle kind, offset, with or without parameters.
struct TModelEffect {
  uint8_t Kind = 0;  // 0 none
  D3DXVECTOR3 Offset{0, 0, 0};
  bool WithParams = false;
};

// One model's settings; null sounds are none, Keep leaves the default.
struct TModelRow {
  uint8_t Kind, Set;
  // File names without the extension, which Sound adds. The kings have no Die sound.
  const char *Move, *Attack, *Die;
  float Scale;
  // Six is the most a row may change. The kings of sets 6, 9 and 10 use all six and have no End,
  // so the reading loop must stop at the array's end as well.
  std::array<TRowChange, 6> Rows;  // State -1 ends the list
  // Frames copied to StepFrame1 and StepFrame2. Where a row sets them they lie inside its own
  // state 2 range, as 31 and 42 do in 26..51, so a change of that range has to move them too.
  int Step1, Step2;
  float Speed;  // 0 keeps
  // Keep gives the default 2 set in SetupFigureModel.
  int WalkMode;
  bool AttackLoop;
  TModelEffect Effect;
};

// Needed in every list shorter than six: the elements left out are zero-filled, and without End
// the loop would take them as state 0 with frames 0..0 and mode 0, and overwrite that row.
constexpr TRowChange End{-1, 0, 0, 0};
// Frames only: the mode of -1 sends the change to SetAnimFrames, so the play mode stays.
#define R(s, f, l) TRowChange{s, f, l, -1}
// Frames and play mode together, applied by SetAnimEntry.
#define RM(s, f, l, m) TRowChange{s, f, l, m}
#define M(s, m) TRowChange{s, -1, -1, m}

// The settings of every animated piece.
const TModelRow ModelRows[] = {
    {0, 5, "goblinm", "goblina", "goblind", 0.011f, {End}, Keep, Keep, 0, Keep, false, {}},
    {0, 6, "goblinm", "hoga", "hogd", 0.0083f, {R(1, 0, 3), R(2, 4, 7), R(5, 12, 18), R(4, 19, 24), R(9, 0, 24), End}, 5, 7, 0, Keep, false, {}},
    {0, 7, "avatarm", "avatara", "avatard", 0.013f, {End}, Keep, Keep, 0, Keep, false, {}},
    {0, 8, "r5d5m", "r5d5a", "r5d5d", 0.01f, {RM(5, 16, 23, 7), End}, Keep, Keep, 0, 0, true, {}},
    {0, 9, "goblinm", "piga", "pigd", 0.015f, {R(2, 0, 12), R(1, 76, 91), R(5, 13, 31), R(4, 50, 74), R(9, 0, 74), End}, 3, 7, 30.0f, Keep, false, {}},
    {0, 10, "goblinm", "hhounda", "hhoundd", 0.015f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 110), R(9, 0, 110), End}, 31, 42, 40.0f, Keep, false, {}},
    {1, 5, "ogrom", "ogroa", "ogrod", 0.015f, {End}, Keep, Keep, 0, Keep, false, {}},
    {1, 6, "ogrom", "berzerka", "berzerkd", 0.014f, {R(1, 0, 3), R(2, 4, 7), R(5, 12, 18), R(4, 19, 24), R(9, 0, 24), End}, 5, 7, 0, Keep, false, {}},
    {1, 7, "turmm", "turma", "turmd", 0.012f, {End}, Keep, Keep, 0, Keep, false, {}},
    {1, 8, "devestm", nullptr, "turmd", 0.013f, {RM(5, 16, 23, 7), End}, Keep, Keep, 6.0f, Keep, false, {}},
    {1, 9, "zombiem", "zombiea", "zombied", 0.04f, {R(1, 50, 64), R(2, 0, 17), R(5, 41, 46), R(4, 27, 33), R(9, 0, 81), End}, 2, 6, 7.0f, Keep, false, {23, {0, 0.4f, 0}, false}},
    {1, 10, "zombiem", "corpsea", "zombied", 0.015f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(4, 84, 89), R(9, 0, 89), End}, 41, 44, 7.0f, Keep, false, {}},
    {2, 5, "moenchm", "zauba", "moenchd", 0.015f, {End}, Keep, Keep, 0, Keep, false, {}},
    {2, 6, "minom", "minoa", "minod", 0.011f, {R(1, 0, 3), R(2, 4, 7), R(5, 30, 33), R(4, 34, 37), R(9, 0, 37), End}, 5, 7, 0, Keep, false, {}},
    {2, 7, "moenchm", "moencha", "zaubd", 0.012f, {End}, Keep, Keep, 6.0f, Keep, false, {}},
    {2, 8, "fstormm", nullptr, "slingshotd", 0.015f, {End}, Keep, Keep, 2.5f, Keep, false, {}},
    {2, 9, "skelm", "avatara", "skeld", 0.017f, {End}, Keep, Keep, 0, Keep, false, {}},
    {2, 10, "mummym", "mummya", "mummyd", 0.014f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 139), R(9, 0, 139), End}, 41, 43, 20.0f, Keep, false, {}},
    {3, 5, "centaurm", "centaura", "centaurd", 0.015f, {End}, Keep, Keep, 0, Keep, false, {}},
    {3, 6, "dogom", "dogoa", "dogod", 0.011f, {R(1, 12, 15), R(2, 20, 25), R(5, 30, 34), R(4, 35, 45), R(9, 0, 45), End}, 20, 23, 2.3f, Keep, false, {}},
    {3, 7, "horsem", "avatara", "horsed", 0.023f, {End}, Keep, Keep, 4.5f, Keep, false, {}},
    {3, 8, "slingshotm", "slingshota", "slingshotd", 0.018f, {End}, Keep, Keep, 0, 0, false, {}},
    {3, 9, "sukusm", "sukusa", "sukusd", 0.014f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(4, 66, 73), R(9, 0, 73), End}, 41, 43, 4.0f, Keep, false, {}},
    {3, 10, "mutantm", "mutanta", "mutantd", 0.014f, {R(1, 0, 25), R(2, 26, 51), R(5, 52, 77), R(4, 89, 139), R(9, 0, 139), End}, 41, 43, 30.0f, Keep, false, {}},
    {4, 5, "hydram", "hydraa", "hydrad", 0.015f, {End}, Keep, Keep, 0, Keep, false, {14, {0, 0, 0}, true}},
    {4, 6, "avatarm", "evilfa", "evilfd", 0.016f, {R(1, 0, 9), R(2, 10, 27), R(5, 28, 45), R(4, 46, 55), R(9, 0, 45), End}, 15, 20, 0, Keep, false, {}},
    {4, 7, "avatarm", "anglea", "angled", 0.01f, {R(4, 25, 40), End}, Keep, Keep, 7.0f, Keep, false, {}},
    {4, 8, "spiderm", "spidera", "spiderd", 0.021f, {RM(5, 16, 23, 7), End}, Keep, Keep, 0, Keep, true, {}},
    {4, 9, "witchm", "witcha", "witchd", 0.014f, {End}, Keep, Keep, 20.0f, 1, false, {}},
    {4, 10, "spectrem", "spectrea", "spectred", 0.015f, {R(1, 0, 25), R(2, 26, 46), R(5, 47, 72), R(4, 84, 134), R(9, 0, 134), End}, 41, 43, 40.0f, 1, false, {}},
    {5, 5, "wraithm", "avatara", nullptr, 0.015f, {R(1, 0, 9), R(2, 10, 15), R(5, 16, 23), RM(7, 24, 27, 3), R(4, 28, 33), End}, Keep, Keep, 0, 1, false, {}},
    {5, 6, "avatarm", "avatara", nullptr, 0.011f, {R(1, 0, 6), R(2, 7, 10), R(5, 29, 31), R(7, 23, 28), R(4, 32, 40), R(9, 0, 40)}, 8, 10, 0, Keep, false, {}},
    // The kings of sets 7 and 8 cheer in frames of their own: the default victory row shares
    // the death's frames, so the winner fell at mate.
    {5, 7, "avatarm", "wraitha", nullptr, 0.006f, {RM(7, 34, 39, 3), End}, Keep, Keep, 0, Keep, false, {}},
    {5, 8, "ontram", "ontra", nullptr, 0.015f, {R(7, 34, 39), End}, Keep, Keep, 0, Keep, false, {}},
    {5, 9, "devilm", "devila", nullptr, 0.016f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(7, 54, 70), R(4, 83, 90), R(9, 0, 90)}, Keep, Keep, 0, 1, false, {12, {0, 0, 0}, false}},
    {5, 10, "freakm", "freaka", nullptr, 0.016f, {R(1, 0, 39), R(2, 40, 45), R(5, 46, 53), R(7, 60, 71), R(4, 106, 111), R(9, 0, 111)}, Keep, Keep, 0, 0, false, {}},
};

#undef R
#undef RM
#undef M

// Null for a static set and for set 11, neither of which has rows; callers then fall back on
// defaults.
const TModelRow* FindRow(uint8_t set, uint8_t kind) {
  for (const TModelRow& row : ModelRows)
    if (row.Set == set && row.Kind == kind) return &row;
  return nullptr;
}

// The static sets' model scales by kind (rows) and set 0..3; set 4 is 0.25, its knight 0.26.
constexpr float StaticScales[6][4] = {{0.002f, 0.002f, 0.0022f, 0.002f},
                                      {0.002f, 0.002f, 0.0021f, 0.002f},
                                      {0.002f, 0.002f, 0.0021f, 0.002f},
                                      {0.0018f, 0.002f, 0.0021f, 0.002f},
                                      {0.0018f, 0.002f, 0.002f, 0.002f},
                                      {0.0018f, 0.002f, 0.002f, 0.002f}};

float StaticScale(uint8_t set, uint8_t kind) {
  // Set 4 has to be answered before the table, which has columns for sets 0..3 only.
  if (set == 4) return kind == KindKnight ? 0.26f : 0.25f;
  return set < 4 && kind < 6 ? StaticScales[kind][set] : 1.0f;
}

// Whether a colour's model keeps a full shadow mesh above the lowest shadow quality.
bool KeepsFullShadow(uint8_t set, uint8_t kind) {
  switch (kind) {
    case KindPawn: return set == 5 || set == 6;
    case KindBishop: return set == 7 || set == 9 || set == 10;
    case KindKnight: return set == 7;
    case KindQueen: return set == 7 || set == 9 || set == 10;
    case KindKing: return set == 5 || set == 6 || set == 9 || set == 10;
    default: return false;
  }
}

// Only 1 counts as White; any other value reads Black's set. While SwitchPieceSet is rebuilding,
// this is still the old set.
uint8_t SetOf(int8_t colour) { return colour == 1 ? WhitePieceSet : BlackPieceSet; }

// Black's copy of a skin both colours wear: that skin is White's light one, so Black's figure
// would read as White's. The copy has a third of the light, a little towards red as Black's own
// skins are; it is made once and shared like a loaded skin.
const char* const BlackCopy = "#black";

// Compares the two colours' file names instead of naming a piece. At present only the bishop of
// set 6 matches, as the other skins end in w or b; the static sets' empty names are ruled out
// first.
bool SharedSkin(uint8_t set, uint8_t kind) {
  const std::string skin = SkinFileName(set, kind, 1);
  return !skin.empty() && skin == SkinFileName(set, kind, -1);
}

// Returns a texture index, or -1 if the picture can't be loaded. The copy is registered under the
// skin's name plus BlackCopy, and GetFigureSkin searches for that same name.
int32_t BlackSkinCopy(const std::string& skin) {
  const int32_t found = engine::FindResource(TheEngine->Textures, skin + BlackCopy);
  if (found >= 0) {
    // A further figure taking the existing copy is counted as one more user; GetFigureSkin looks
    // the texture up without counting.
    TheEngine->Textures[std::size_t(found)]->IncRef();
    return found;
  }
  vcl::TBitmap* picture = nullptr;
  const bool loaded = engine::LoadPictureBitmap(picture, skin, false, 0);
  // Takes ownership before the result is tested, so a bitmap left by a failed load is freed too.
  // It also keeps the picture alive until the texture has been made from it.
  const std::unique_ptr<vcl::TBitmap> owned(picture);
  if (!loaded) return -1;
  vcl::TCanvas& canvas = *picture->Canvas();
  for (int y = 0; y < picture->Height(); ++y)
    for (int x = 0; x < picture->Width(); ++x) {
      const vcl::TColor c = canvas.Pixels(x, y);
      const auto tone = [c](int shift, float share) {
        // The product is cut to a whole number before it is shifted back, so no fraction spills
        // into the channel below.
        return vcl::TColor(float(c >> shift & 0xFF) * share) << shift;
      };
      // TColor holds red in the lowest byte, then green, then blue. A white pixel (255, 255, 255)
      // becomes (102, 76, 76).
      canvas.SetPixels(x, y, tone(0, 0.4f) | tone(8, 0.3f) | tone(16, 0.3f));
    }
  return TheEngine->CreateTextureFromBitmap(picture, skin + BlackCopy, false, 0, false, 0);
}

// -1 stands for no sound, whether the row names none or there is no engine.
int32_t Sound(const char* name) {
  return name && TheEngine ? TheEngine->CreateSound(std::string(name) + ".wav", 0) : -1;
}

}  // namespace

// Empty for a set or kind outside the table, which callers must test for. The limits 11 and 6 are
// the table's dimensions and have to change with it.
std::string ModelFileName(uint8_t set, uint8_t kind) {
  return set < 11 && kind < 6 ? ModelNames[kind][set] : "";
}

std::string SkinFileName(uint8_t set, uint8_t kind, int8_t colour) {
  // Relies on IsStaticPieceSet being true for sets 0..4; otherwise set - 5 below would index
  // before the start of the row.
  if (chess::IsStaticPieceSet(set) || set > 10 || kind > 5) return "";
  if (kind == KindBishop && set == 6) return "md2minow.jpg";  // one skin for both colours
  // The columns start at set 5: the pawn of set 8 reads column 3, "slings", and for White gives
  // "md2slingsw.jpg".
  const std::string word = SkinWords[kind][set - 5];
  return word.empty() ? "" : "md2" + word + (colour == 1 ? "w.jpg" : "b.jpg");
}

// The scale SetupFigureModel gives the figure. It is 1 for static sets, whose StaticScale goes
// into the render object instead.
float FigureModelScale(uint8_t set, uint8_t kind) {
  const TModelRow* row = FindRow(set, kind);
  return row ? row->Scale : 1.0f;
}

// The index belongs to XFiles for a static set and to MD2Models for an animated one, so the caller
// must know which kind of set is in force. Only looks the model up by name; -1 if it isn't there.
int32_t GetFigureModel(int8_t colour, uint8_t kind) {
  if (!TheEngine || !TheEngine->Initialized) return -1;
  const uint8_t set = SetOf(colour);
  const std::string name = ModelFileName(set, kind);
  if (name.empty()) return -1;
  return chess::IsStaticPieceSet(set) ? engine::FindResource(TheEngine->XFiles, name)
                                      : engine::FindResource(TheEngine->MD2Models, name);
}

int32_t GetFigureSkin(int8_t colour, uint8_t kind) {
  if (!TheEngine || !TheEngine->Initialized) return -1;
  const uint8_t set = SetOf(colour);
  const std::string name = SkinFileName(set, kind, colour);
  if (name.empty()) return -1;
  if (colour != 1 && SharedSkin(set, kind)) {
    const int32_t dark = engine::FindResource(TheEngine->Textures, name + BlackCopy);
    // Until the darkened copy exists, the search falls through to the light skin.
    if (dark >= 0) return dark;
  }
  return engine::FindResource(TheEngine->Textures, name);
}

void SetupFigureModel(int32_t index, uint8_t set, uint8_t kind) {
  TFigur* f = FigureAt(index);
  if (!f || !TheEngine || !TheEngine->Initialized) return;
  // Rows list only what differs from the defaults, so the reset has to come before they are
  // applied.
  f->Reset();
  int32_t move = -1, attack = -1, die = -1;
  // These defaults stand for static sets and for a set without a row.
  uint8_t walkMode = 2;
  bool attackLoop = false;
  float scale = 1.0f;
  const TModelRow* row = chess::IsStaticPieceSet(set) ? nullptr : FindRow(set, kind);
  if (row) {
    move = Sound(row->Move);
    attack = Sound(row->Attack);
    die = Sound(row->Die);
    for (const TRowChange& c : row->Rows) {
      if (c.State < 0) break;
      const uint8_t state = uint8_t(c.State);
      // The -1 marks choose the call: {2, 0, 12, -1} changes frames only, {5, 16, 23, 7} changes
      // frames and mode.
      if (c.First < 0) f->SetAnimMode(state, uint8_t(c.Mode));
      else if (c.Mode < 0) f->SetAnimFrames(state, c.First, c.Last);
      else f->SetAnimEntry(state, c.First, c.Last, uint8_t(c.Mode));
    }
    if (row->Step1 != Keep) f->StepFrame1 = row->Step1;
    if (row->Step2 != Keep) f->StepFrame2 = row->Step2;
    if (row->Speed > 0) f->SetAnimSpeed(row->Speed);
    if (row->WalkMode != Keep) walkMode = uint8_t(row->WalkMode);
    attackLoop = row->AttackLoop;
    scale = row->Scale;
    if (row->Effect.Kind) {
      engine::TParticleParams params;
      if (row->Effect.WithParams) {  // the hydra's breath
        params.Colour = 0xFF5050FF;
        params.Value1 = params.Value2 = 0.5f;
        params.Factor1 = 0.1f;
        params.Factor2 = 1.0f;
        params.Factor3 = 0.5f;
      }
      // Created at the origin; the row's offset is handed over with the attachment to "p1". A
      // negative index means no effect was made, and nothing is attached.
      const int32_t effect = TheEngine->CreateParticleEffect(
          D3DVECTOR{0, 0, 0}, row->Effect.Kind, 0, row->Effect.WithParams ? &params : nullptr, 0);
      if (effect >= 0) f->AddAttachment(10, effect, row->Effect.Offset, "p1", true);
    }
  }
  f->MoveSound = move;
  f->AttackSound = attack;
  f->DieSound = die;
  f->WalkSoundMode = walkMode;
  f->AttackSoundLoop = attackLoop;
  const int32_t slider = Host().SliderValue(TSlider::AnimSpeed);
  // Animated figures move at a quarter of the slider's value: a slider at 10 gives 10 for a static
  // set and 2.5 for an animated one.
  f->SetMoveSpeed(chess::IsStaticPieceSet(set) ? float(slider) : float(slider) / 4);
  f->SetScale(D3DXVECTOR3(scale, scale, scale));
  f->SetSize(PieceSize * EnvironmentScale);
  f->SetWireframe(false);
}

// Gives one figure a new render object at its present position. It doesn't delete an earlier
// object: that has to be deleted and detached first, as SwitchPieceSet does.
void CreateFigures(int32_t index, uint8_t set, uint8_t kind, int8_t colour) {
  TFigur* f = FigureAt(index);
  if (!f || !TheEngine || !TheEngine->Initialized) return;
  static const float shadowDetail[] = {0.5f, 0.75f, 1.0f};
  const int32_t quality = Host().ComboIndex(TCombo::ShadowQuality);
  // An index outside 0..2, such as -1 for no selection, gets the middle detail 0.75. Only static
  // models are passed this value.
  const float detail = shadowDetail[quality >= 0 && quality <= 2 ? quality : 1];
  const bool isStatic = chess::IsStaticPieceSet(set);
  // The two colours always stand half a turn apart: Pi and 0 for static models, -Pi/2 and Pi/2 for
  // animated ones.
  D3DXVECTOR3 rotation = isStatic ? (colour == 1 ? D3DXVECTOR3(0, Pi, 0) : D3DXVECTOR3(0, 0, 0))
                                  : (colour == 1 ? D3DXVECTOR3(0, -Pi / 2, 0) : D3DXVECTOR3(0, Pi / 2, 0));
  const uint8_t group = colour == 1 ? 0 : 1;
  const std::string model = ModelFileName(set, kind);
  if (model.empty()) {
    // Set 11 (and sets without a row): no render object; every model operation skips the piece.
    f->SetModel(0, set, -1);
  } else if (isStatic) {
    const float s = StaticScale(set, kind);
    // A separate copy, so the extra half turn for set 4 reaches only the created object; the
    // figure itself is given the plain rotation below.
    D3DXVECTOR3 created = rotation;
    if (set == 4 && colour != 1 && kind != KindPawn) created.y += Pi;  // set 4's Black faces the board
    const int32_t i = TheEngine->CreateObject(model, f->Position, created, D3DXVECTOR3(s, s, s), group,
                                              0, 3, detail);
    f->SetModel(0, set, i);
  } else {
    // Created at scale 1; the row's own scale follows through SetupFigureModel.
    const int32_t i = TheEngine->CreateMD2Object(model, SkinFileName(set, kind, colour), f->Position,
                                                 rotation, 1.0f, group);
    if (engine::TD3DMD2* md2 = i >= 0 ? TheEngine->MD2Objects[std::size_t(i)] : nullptr) {
      if (kind == KindRook && (set == 9 || set == 10)) md2->SetScale(D3DVECTOR{4, 0.1f, 4});
      if (colour != 1 && SharedSkin(set, kind)) {
        const int32_t dark = BlackSkinCopy(SkinFileName(set, kind, colour));
        // If the copy could not be made, the figure keeps the light skin.
        if (dark >= 0) md2->SetTexture(dark);
      }
      if (KeepsFullShadow(set, kind))
        if (engine::TQuakeModel* shared = md2->ModelObject()) shared->WeldShadow = false;
    }
    // The first argument, 1 for MD2 and 0 for an X file, comes back from GetModel in
    // SwitchPieceSet and decides which object list to delete from.
    f->SetModel(1, set, i);
  }
  f->SetColor(colour);
  f->SetKind(kind, false);
  f->SetRotation(rotation);
  if (engine::TD3DObject* obj = f->ObjectIndex >= 0 ? TheEngine->Objects[std::size_t(f->ObjectIndex)] : nullptr)
    obj->AddEffect(2, "PerPixelPointLighting");
  SetupFigureModel(index, set, kind);
}

// Rebuilds all figures of one colour. False means nothing was changed: the engine isn't ready, or
// the set is already in force and force is not given.
bool SwitchPieceSet(uint8_t set, int8_t colour, bool force) {
  if (!TheEngine || !TheEngine->Initialized) return false;
  uint8_t& current = colour == 1 ? WhitePieceSet : BlackPieceSet;
  if (current == set && !force) return false;
  // Physics goes before the objects are deleted and is created again only when every figure has
  // its new one.
  DestroyPhysics();
  for (auto& f : Figures) {
    if (!f || f->GetColor() != colour) continue;
    uint8_t kind;
    const int32_t model = f->GetModel(kind);
    if (model >= 0) TheEngine->DeleteObject(kind == 1 ? engine::KindMD2Object : engine::KindObject, model);
    // Detached even when there was no model. The colour and kind must survive this call, since the
    // next loop reads them to rebuild the figure.
    f->DetachModel();
  }
  for (auto& f : Figures)
    if (f && f->GetColor() == colour) CreateFigures(f->Index, set, f->GetKind(), colour);
  // An animated set switches physics off unless the AnimMD2 button is down or UseODEAnim is set. A
  // static set leaves PhysicsOn as it was.
  if (!chess::IsStaticPieceSet(set) && !Host().IsButtonDown(TButton::AnimMD2) && !UseODEAnim)
    PhysicsOn = 0;
  if (PhysicsOn) CreatePhysics();
  // Stored last, so lookups through SetOf during the rebuild still answer for the old set; that is
  // why CreateFigures is handed the new one as an argument.
  current = set;
  return true;
}

}  // namespace korvane::game3d
