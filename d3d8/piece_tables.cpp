/*
 * Holds the piece sets as constant tables and answers look-ups by set and kind. The static table's
 * row is Set - 1, the two animated tables' row is Set - 6, and the column is Kind - 1, so set 7
 * with kind 4 reads row 1, column 3, khorse.md2. Each look-up checks its ranges before indexing
 * and otherwise gives a neutral answer: an empty name, scale 1 or null. The model and creature
 * tables of the animated sets are separate but must keep the same order, since a figure takes its
 * model from one and its sounds and scale from the other.
 */
#include "d3d8/piece_tables.h"

namespace korvane::d3d8 {

namespace {

// The scale belongs to the one file beside it: set 5's models need about 0.25 where the other sets
// use about 0.002, so a replaced file needs its scale checked too.
struct TStaticModel {
  const char* File;
  float Scale;
};

// Sets 1 to 5 by kind (pawn, rook, bishop, knight, queen, king).
constexpr TStaticModel kStaticModels[5][6] = {
    {{"bauer0.x", 0.002f}, {"turm0.x", 0.002f}, {"laeufer0.x", 0.002f}, {"springer0.x", 0.0018f},
     {"dame0.x", 0.0018f}, {"koenig0.x", 0.0018f}},
    {{"bauer1.x", 0.002f}, {"turm1.x", 0.002f}, {"laeufer1.x", 0.002f}, {"springer1.x", 0.002f},
     {"dame1.x", 0.002f}, {"koenig1.x", 0.002f}},
    {{"bauer2.x", 0.0022f}, {"turm2.x", 0.0021f}, {"laeufer2.x", 0.0021f}, {"springer2.x", 0.0021f},
     {"dame2.x", 0.002f}, {"koenig2.x", 0.002f}},
    {{"bauer3.x", 0.002f}, {"turm3.x", 0.002f}, {"laeufer3.x", 0.002f}, {"springer3.x", 0.002f},
     {"dame3.x", 0.002f}, {"koenig3.x", 0.002f}},
    {{"kaipawn.x", 0.25f}, {"kairook.x", 0.25f}, {"kaibishop.x", 0.25f}, {"kaiknight.x", 0.26f},
     {"kaiqueen.x", 0.25f}, {"kaiking.x", 0.25f}},
};

struct TAnimatedModel {
  const char* File;
  const char* SkinWhite;
  const char* SkinBlack;
};

// Sets 6 to 9 by kind; set 8's pawn and knight share their skins.
constexpr TAnimatedModel kAnimatedModels[4][6] = {
    {{"goblin.md2", "md2goblinw.jpg", "md2goblinb.jpg"},
     {"ogro.md2", "md2ogrow.jpg", "md2ogrob.jpg"},
     {"moench.md2", "md2moenchw.jpg", "md2moenchb.jpg"},
     {"centaur.md2", "md2centaurw.jpg", "md2centaurb.jpg"},
     {"hydra.md2", "md2hydraw.jpg", "md2hydrab.jpg"},
     {"wraith.md2", "md2wraithw.jpg", "md2wraithb.jpg"}},
    {{"avatar.md2", "md2avatarw.jpg", "md2avatarb.jpg"},
     {"turm.md2", "md2turmw.jpg", "md2turmb.jpg"},
     {"zauberer.md2", "md2zaubererw.jpg", "md2zaubererb.jpg"},
     {"khorse.md2", "md2khorsew.jpg", "md2khorseb.jpg"},
     {"angle.md2", "md2anglew.jpg", "md2angleb.jpg"},
     {"sman.md2", "md2smanw.jpg", "md2smanb.jpg"}},
    {{"r5d5.md2", "md2slingsw.jpg", "md2slingsb.jpg"},
     {"devestator.md2", "md2devestw.jpg", "md2devestb.jpg"},
     {"fstorm.md2", "md2fstormw.jpg", "md2fstormb.jpg"},
     {"slingshot.md2", "md2slingsw.jpg", "md2slingsb.jpg"},
     {"spider.md2", "md2spiderw.jpg", "md2spiderb.jpg"},
     {"ontra.md2", "md2ontraw.jpg", "md2ontrab.jpg"}},
    {{"pig.md2", "md2pigw.jpg", "md2pigb.jpg"},
     {"zombie.md2", "md2zombiew.jpg", "md2zombieb.jpg"},
     {"skeleton.md2", "md2skeletonw.jpg", "md2skeletonb.jpg"},
     {"sukubus.md2", "md2sukuw.jpg", "md2sukub.jpg"},
     {"witch.md2", "md2witchw.jpg", "md2witchb.jpg"},
     {"belzebub.md2", "md2belzebubw.jpg", "md2belzebubb.jpg"}},
};

// Each entry gives the walk, attack and die sounds, the sound mode, the attack loop and the scale.
// The kings in the last column have no die sound, and set 8's rook and bishop have no attack
// sound; SetupFigureModel turns such a null into -1.
constexpr TCreature kCreatures[4][6] = {
    {{"goblinm.wav", "goblina.wav", "goblind.wav", WalkSoundSteps, false, 0.01f},
     {"ogrom.wav", "ogroa.wav", "ogrod.wav", WalkSoundSteps, false, 0.015f},
     {"moenchm.wav", "moencha.wav", "moenchd.wav", WalkSoundSteps, false, 0.015f},
     {"centaurm.wav", "centaura.wav", "centaurd.wav", WalkSoundSteps, false, 0.015f},
     {"hydram.wav", "hydraa.wav", "hydrad.wav", WalkSoundSteps, false, 0.015f},
     {"wraithm.wav", "wraitha.wav", nullptr, WalkSoundSteps, false, 0.015f}},
    {{"avatarm.wav", "avatara.wav", "avatard.wav", WalkSoundSteps, false, 0.013f},
     {"turmm.wav", "turma.wav", "turmd.wav", WalkSoundSteps, false, 0.012f},
     {"moenchm.wav", "moencha.wav", "zaubd.wav", WalkSoundSteps, false, 0.012f},
     {"horsem.wav", "avatara.wav", "horsed.wav", WalkSoundSteps, false, 0.023f},
     {"avatarm.wav", "anglea.wav", "angled.wav", WalkSoundSteps, false, 0.01f},
     {"avatarm.wav", "wraitha.wav", nullptr, WalkSoundSteps, false, 0.006f}},
    {{"r5d5m.wav", "r5d5a.wav", "r5d5d.wav", WalkSoundLoop, true, 0.007f},
     {"devestm.wav", nullptr, "turmd.wav", WalkSoundSteps, false, 0.01f},
     {"fstormm.wav", nullptr, "slingshotd.wav", WalkSoundSteps, false, 0.012f},
     {"slingshotm.wav", "slingshota.wav", "slingshotd.wav", WalkSoundLoop, false, 0.015f},
     {"spiderm.wav", "spidera.wav", "spiderd.wav", WalkSoundSteps, true, 0.018f},
     {"ontram.wav", "ontra.wav", nullptr, WalkSoundSteps, false, 0.012f}},
    {{"goblinm.wav", "piga.wav", "pigd.wav", WalkSoundSteps, false, 0.015f},
     {"zombiem.wav", "zombiea.wav", "zombied.wav", WalkSoundSteps, false, 0.04f},
     {"skelm.wav", "avatara.wav", "skeld.wav", WalkSoundSteps, false, 0.017f},
     {"sukusm.wav", "sukusa.wav", "sukusd.wav", WalkSoundSteps, false, 0.014f},
     {"witchm.wav", "witcha.wav", "witchd.wav", WalkSoundOnce, false, 0.014f},
     {"devilm.wav", "devila.wav", nullptr, WalkSoundOnce, false, 0.016f}},
};

// Kind 0 has to be refused as well as 7 and above, because the tables are indexed with Kind - 1.
bool ValidKind(uint8_t Kind) { return Kind >= 1 && Kind <= 6; }
bool StaticSet(uint8_t Set) { return Set >= 1 && Set < FirstAnimatedSet; }
// This bound keeps the row inside the four animated rows: 9 - 6 = 3 is the last. Raising
// PieceSetCount needs a new row in both animated tables, or the look-ups would read past their
// ends.
bool AnimatedSet(uint8_t Set) { return Set >= FirstAnimatedSet && Set <= PieceSetCount; }

// States 1, 2 (walk), 3 (die), 4 (attack) and 7, the marks and the speed.
TOwnFrames Own(TFrameRange s1, TFrameRange walk, TFrameRange die, TFrameRange attack, TFrameRange s7,
               int32_t firstMark, int32_t secondMark, float speed) {
  TOwnFrames f;
  f.HasFrames = true;
  // The order must match TOwnFrames::States, 1, 2, 3, 4, 7, since SetupFigureModel pairs the two
  // arrays by position. Die therefore stands before attack.
  f.Ranges = {s1, walk, die, attack, s7};
  f.FirstMark = firstMark;
  f.SecondMark = secondMark;
  f.AnimSpeed = speed;
  return f;
}

}  // namespace

// CreateFigures takes the empty name as the sign to build no object, which is how set 0 leaves the
// figures without one.
std::string FigureModelFile(uint8_t Set, uint8_t Kind) {
  if (!ValidKind(Kind)) return "";
  if (StaticSet(Set)) return kStaticModels[Set - 1][Kind - 1].File;
  if (AnimatedSet(Set)) return kAnimatedModels[Set - FirstAnimatedSet][Kind - 1].File;
  return "";
}

float FigureLoadScale(uint8_t Set, uint8_t Kind) {
  return StaticSet(Set) && ValidKind(Kind) ? kStaticModels[Set - 1][Kind - 1].Scale : 1.0f;
}

std::string FigureSkinFile(uint8_t Set, uint8_t Kind, int32_t Colour) {
  if (!AnimatedSet(Set) || !ValidKind(Kind)) return "";
  const TAnimatedModel& m = kAnimatedModels[Set - FirstAnimatedSet][Kind - 1];
  return Colour == 1 ? m.SkinWhite : m.SkinBlack;
}

const TCreature* CreatureOf(uint8_t Set, uint8_t Kind) {
  if (!AnimatedSet(Set) || !ValidKind(Kind)) return nullptr;
  // Points into the constant table, so the caller may keep the pointer and must not free it.
  return &kCreatures[Set - FirstAnimatedSet][Kind - 1];
}

// The entries are built once, on the first call, and the returned pointers stay valid afterwards.
// The marks are frame numbers of the model, not offsets into the walk: the knight walks frames 40
// to 45 with marks at 41 and 43, the pawn 0 to 12 with marks at 3 and 7.
const TOwnFrames* OwnAnimFrames(uint8_t Set, uint8_t Kind) {
  static const TOwnFrames pawn = Own({76, 91}, {0, 12}, {50, 74}, {13, 31}, {0, 74}, 3, 7, 18.0f);
  static const TOwnFrames rook = Own({50, 64}, {0, 17}, {27, 33}, {41, 46}, {0, 81}, 2, 6, 7.0f);
  static const TOwnFrames knight = Own({0, 39}, {40, 45}, {66, 73}, {46, 53}, {0, 73}, 41, 43, 7.0f);
  static const TOwnFrames queen = [] {
    TOwnFrames f;
    f.AnimSpeed = 8.0f;  // the default frames, played faster
    return f;
  }();
  // The set-9 bishop and king also end at null through the default case, so SetupFigureModel sets
  // no frames or animation speed for them.
  if (Set != 9) return nullptr;
  switch (Kind) {
    case 1: return &pawn;
    case 2: return &rook;
    case 4: return &knight;
    case 5: return &queen;
    default: return nullptr;
  }
}

}  // namespace korvane::d3d8
