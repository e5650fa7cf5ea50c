// Body plans of the animated figures and their clips. A creature is a row of data (plan,
// proportions, props, palette); its plan builds the joint tree and parts from it, and the
// clips (idle, picked up, walk, attack, die, victory) pose any plan through its limb groups.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assetgen/figure_kit.h"

namespace korvane::assetgen::figures {

enum class Plan : std::uint8_t {
  Biped,      // two legs, two arms
  Winged,     // a biped with wings
  Robe,       // a floating robe, arms, no legs
  Quadruped,  // four legs, neck and head
  Centaur,    // a torso on a four-legged body
  Rider,      // a horse with a rider
  Walker,     // a machine on two legs
  Wheels,     // a machine on wheels
  Hover,      // a machine on a hover base
  EightLegs,  // a spider
  Hydra,      // four legs and three necks
};

// Props and features, combined as bits.
enum Prop : std::uint32_t {
  Club = 1u << 0,
  Staff = 1u << 1,
  Axe = 1u << 2,
  Sword = 1u << 3,
  Shield = 1u << 4,
  Crown = 1u << 5,
  Broom = 1u << 6,
  Hat = 1u << 7,     // a pointed hat
  Hood = 1u << 8,
  Horns = 1u << 9,
  Helmet = 1u << 10,  // a round helmet (with horns when Horns is set too)
  Tail = 1u << 11,
  Snout = 1u << 12,
  Ears = 1u << 13,   // pointed ears
  Beard = 1u << 14,
  Cape = 1u << 15,
  Skirt = 1u << 16,  // a robe from the waist down
  Halo = 1u << 17,
  Gun = 1u << 18,
  Hair = 1u << 19,   // long hair down the back
  Lance = 1u << 20,
  Claw = 1u << 21,   // one huge arm
  Bandages = 1u << 22,
  Bones = 1u << 23,  // a skeleton's thin limbs and ribs
  Hunch = 1u << 24,
  ZombieArms = 1u << 25,  // arms held forward
  Tusks = 1u << 26,
  Spikes = 1u << 27,
  Metal = 1u << 28,  // machine skins (rivets)
  BigHead = 1u << 29,
  Coat = 1u << 30,
};

struct Build {
  Plan plan = Plan::Biped;
  std::uint32_t props = 0;
  float legs = 1;   // leg length factor
  float girth = 1;  // thickness factor
  float head = 1;   // head size factor
  float arms = 1;   // arm length factor
  int sides = 8;    // round sections of the torso, pelvis and head
};

enum class Clip : std::uint8_t { Idle, PickUp, Walk, Attack, Die, Victory };

enum class Fall : std::uint8_t { Back, Side, Crumple };

struct Leg {
  int hip = -1, knee = -1;
  float phase = 0;        // of the walk cycle, 0..1
  bool front = false;     // a quadruped's fore leg
  bool sideways = false;  // a spider's leg: swings about y
  float side = 1;
};
struct Arm {
  int shoulder = -1, elbow = -1;
  float side = 1;  // +1 the weapon arm (+z), -1 the other
};

struct Body {
  Figure figure;
  std::vector<Leg> legs;
  std::vector<Arm> arms;
  std::vector<int> wings, wheels, necks, heads;
  std::vector<int> astride;  // a rider's hip and knee joints, held astride
  bool armsForward = false;  // a zombie's reaching arms
  int spine = -1, head = -1, tail = -1, neck = -1, rider = -1, hover = -1;
  Fall fall = Fall::Back;
  float size = 1;  // the rest height, for the clips' distances
};

Body MakeBody(const Build& build);

// The pose of Clip at T (0..1 over its frames); Phase is the walk cycle's (0 the first
// footfall, 0.5 the second).
Pose ClipPose(const Body& body, Clip clip, float t, float phase);

}  // namespace korvane::assetgen::figures
