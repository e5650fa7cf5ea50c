// The older build's nine piece sets as data: the model file of every kind (with its load scale
// for the five static sets, its skins for the four animated ones), the creatures' sounds, sound
// modes, attack loops and scales, the frames the set-9 creatures play instead of the defaults,
// and the defaults a figure's reset gives. Engine-free: piece_sets.h builds the figures from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane::d3d8 {

// Sets 1 to 5 draw .x objects, 6 to 9 MD2 creatures; 0 (none chosen yet) counts as static.
// Kinds are the piece code's magnitude, 1 pawn to 6 king.
constexpr uint8_t PieceSetCount = 9;
constexpr uint8_t FirstAnimatedSet = 6;

// The model file of Kind in Set ("" for set 0, kinds outside 1 to 6 and sets above 9).
std::string FigureModelFile(uint8_t Set, uint8_t Kind);
// The uniform load scale of a static set's model (1 for anything else).
float FigureLoadScale(uint8_t Set, uint8_t Kind);
// An animated set's skin for Colour (1 White, any other Black); "" outside sets 6 to 9.
std::string FigureSkinFile(uint8_t Set, uint8_t Kind, int32_t Colour);

// Walk sound modes: looped while walking, once per walk, footsteps at the two marks.
constexpr uint8_t WalkSoundLoop = 0, WalkSoundOnce = 1, WalkSoundSteps = 2;

// One creature of an animated set; a null sound name plays none.
struct TCreature {
  const char* WalkSound;
  const char* AttackSound;
  const char* DieSound;
  uint8_t SoundMode;
  bool AttackLoop;
  float Scale;
};
// The creature of Kind in Set, null for static sets and kinds outside 1 to 6.
const TCreature* CreatureOf(uint8_t Set, uint8_t Kind);

// The frames a set-9 creature plays instead of the figure's defaults: the ranges of states 1,
// 2 (walk), 3 (die), 4 (attack) and 7 with the two footstep marks (when HasFrames), and its
// animation speed.
struct TFrameRange {
  int32_t First = 0, Last = 0;
  friend bool operator==(const TFrameRange&, const TFrameRange&) = default;
};
struct TOwnFrames {
  bool HasFrames = false;
  std::array<uint8_t, 5> States{1, 2, 3, 4, 7};
  std::array<TFrameRange, 5> Ranges{};
  int32_t FirstMark = 0, SecondMark = 0;
  float AnimSpeed = 0;
};
// Set 9's pawn, rook, knight and queen; null for every other creature.
const TOwnFrames* OwnAnimFrames(uint8_t Set, uint8_t Kind);

}  // namespace korvane::d3d8
