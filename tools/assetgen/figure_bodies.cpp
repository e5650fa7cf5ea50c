/*
 * Builds creatures and machines as jointed figures and computes their animation poses. MakeBody
 * picks a builder by plan; the builders hang solids on joints, with +x ahead, y up and +z on the
 * right, and note in Body which joints are legs, arms, wings, necks or wheels. ClipPose works from
 * those notes and not from the plan, so a joint that is to move must be registered by its builder,
 * and a negative index stands for a part the body lacks. Joint 0 is the root in every plan.
 * MakeBody also measures the size by which ClipPose scales its lifts.
 */
#include "tools/assetgen/figure_bodies.h"

#include <algorithm>
#include <cmath>

namespace korvane::assetgen::figures {

namespace {

// Palette slots.
constexpr int SkinSlot = 0, ClothSlot = 1, MetalSlot = 2, DarkSlot = 3, EyeSlot = 4;

bool Has(const Build& b, std::uint32_t p) { return (b.props & p) != 0; }

// A hand-held prop on the weapon arm's forearm, whose hand is at (0, -Reach, 0).
void WeaponProps(Body& body, int forearm, float reach, const Build& b) {
  Figure& f = body.figure;
  const V3 hand{0, -reach, 0};
  // A unit vector 45 degrees forward and down, so the factors below are plain lengths along the
  // handle.
  const V3 fwdDown{0.7071f, -0.7071f, 0};
  if (Has(b, Club)) f.add(forearm, Tube(hand + V3{-0.03f, 0.03f, 0}, hand + fwdDown * 0.3f, 0.02f, 0.055f), DarkSlot);
  if (Has(b, Axe)) {
    f.add(forearm, Tube(hand + V3{-0.03f, 0.03f, 0}, hand + fwdDown * 0.32f, 0.015f, 0.015f), DarkSlot);
    // The head sits at 0.27 on a handle 0.32 long, so a short end shows past it. The plate is
    // turned by +45 degrees, which sets the blade at a right angle to the handle.
    const V3 head = hand + fwdDown * 0.27f;
    f.add(forearm, Plate({{0, 0.05f}, {0.1f, 0.09f}, {0.12f, 0}, {0.1f, -0.09f}, {0, -0.05f}}, 0.015f,
                         {RotZ(Pi / 4), head}),
          MetalSlot);
  }
  if (Has(b, Sword))
    f.add(forearm, Plate({{0, 0.025f}, {0.36f, 0.015f}, {0.42f, 0}, {0.36f, -0.015f}, {0, -0.025f}}, 0.012f,
                         {RotZ(-Pi / 4), hand}),
          MetalSlot);
  // The props are tested one by one, not as alternatives, so a build with several bits set holds
  // them all in the same hand.
  if (Has(b, Staff)) {
    f.add(forearm, Tube(hand + V3{0, -0.35f, 0}, hand + V3{0, 0.45f, 0}, 0.015f, 0.015f), DarkSlot);
    f.add(forearm, Ellipsoid(hand + V3{0, 0.5f, 0}, {0.04f, 0.04f, 0.04f}, 6, 4), EyeSlot);
  }
  if (Has(b, Lance)) f.add(forearm, Tube(hand + V3{-0.15f, 0, 0}, hand + V3{0.65f, 0.05f, 0}, 0.03f, 0.005f, 4), MetalSlot);
  if (Has(b, Broom)) {
    f.add(forearm, Tube(hand + V3{-0.05f, 0.25f, 0}, hand + V3{0.02f, -0.45f, 0}, 0.012f, 0.012f), DarkSlot);
    f.add(forearm, Tube(hand + V3{0.02f, -0.42f, 0}, hand + V3{0.03f, -0.6f, 0}, 0.02f, 0.06f), ClothSlot);
  }
  if (Has(b, Gun)) f.add(forearm, Tube(hand + V3{-0.04f, 0, 0}, hand + V3{0.22f, 0, 0}, 0.035f, 0.025f), MetalSlot, Mark::Rivets);
}

// Head dressing: everything a creature wears or grows on its head (a joint whose head ball of
// radius R sits at (0, Cy, 0)).
void HeadProps(Body& body, int head, float r, float cy, const Build& b) {
  // All offsets and sizes are multiples of r, so a larger head gets a larger hat or larger horns.
  // Humanoid passes the raised centre of its head ball as cy; FourLegs passes 0, because there the
  // joint itself is the centre.
  Figure& f = body.figure;
  if (Has(b, Snout)) f.add(head, Ellipsoid({r * 0.95f, cy - r * 0.25f, 0}, {r * 0.45f, r * 0.38f, r * 0.45f}, 6, 3), SkinSlot);
  if (Has(b, Tusks))
    for (float s : {-1.0f, 1.0f})
      f.add(head, Tube({r * 0.9f, cy - r * 0.45f, s * r * 0.35f}, {r * 1.2f, cy - r * 0.05f, s * r * 0.5f}, r * 0.1f, 0), MetalSlot);
  if (Has(b, Ears))
    for (float s : {-1.0f, 1.0f})
      f.add(head, Plate({{0, -r * 0.25f}, {r * 1.1f, 0}, {0, r * 0.3f}}, r * 0.08f,
                        {RotY(-s * Pi / 2) * RotZ(0.3f), {-r * 0.1f, cy + r * 0.1f, s * r * 0.85f}}),
            SkinSlot);
  if (Has(b, Horns))
    for (float s : {-1.0f, 1.0f})
      f.add(head, Tube({0, cy + r * 0.55f, s * r * 0.6f}, {r * 0.35f, cy + r * 1.5f, s * r * 1.25f}, r * 0.22f, 0), DarkSlot);
  if (Has(b, Helmet)) f.add(head, Ellipsoid({0, cy + r * 0.2f, 0}, {r * 1.08f, r * 0.9f, r * 1.08f}, 8, 3), MetalSlot, Mark::Rivets);
  if (Has(b, Hat)) {
    f.add(head, Tube({0, cy + r * 0.55f, 0}, {0, cy + r * 0.7f, 0}, r * 1.7f, r * 1.6f, 8), ClothSlot);
    // The cone's tip lies half a radius behind the axis, so the hat leans back.
    f.add(head, Tube({0, cy + r * 0.7f, 0}, {-r * 0.5f, cy + r * 3.2f, 0}, r * 0.95f, 0, 8), ClothSlot);
  }
  if (Has(b, Hood)) f.add(head, Ellipsoid({-r * 0.25f, cy + r * 0.1f, 0}, {r * 1.15f, r * 1.25f, r * 1.2f}, 8, 4), ClothSlot);
  if (Has(b, Crown)) {
    f.add(head, Tube({0, cy + r * 0.55f, 0}, {0, cy + r * 1.15f, 0}, r * 0.8f, r * 0.95f, 8), MetalSlot, Mark::Rivets);
    for (int k = 0; k < 4; ++k) {
      // The points stand at 45, 135, 225 and 315 degrees, which keeps the spot straight ahead,
      // over the face, free.
      const float a = Pi / 4 + float(k) * Pi / 2;
      f.add(head, Tube({r * 0.8f * std::cos(a), cy + r * 1.1f, r * 0.8f * std::sin(a)},
                       {r * 0.9f * std::cos(a), cy + r * 1.55f, r * 0.9f * std::sin(a)}, r * 0.16f, 0, 4),
            MetalSlot);
    }
  }
  if (Has(b, Beard)) f.add(head, Tube({r * 0.55f, cy - r * 0.2f, 0}, {r * 0.75f, cy - r * 1.8f, 0}, r * 0.65f, 0.0f, 6), DarkSlot);
  if (Has(b, Hair)) f.add(head, Tube({-r * 0.35f, cy + r * 0.4f, 0}, {-r * 0.75f, cy - r * 2.8f, 0}, r * 0.95f, r * 0.5f, 6), DarkSlot);
  // A humanoid head ends 1.1 r above its centre, so a ring from 1.6 r up floats half a radius
  // clear of it.
  if (Has(b, Halo)) f.add(head, Tube({0, cy + r * 1.6f, 0}, {0, cy + r * 1.75f, 0}, r * 1.1f, r * 1.1f, 10), MetalSlot);
}

// Arms, torso and head on Parent at At; Legs adds hips, thighs, shins and feet below it.
void Humanoid(Body& body, int parent, V3 at, const Build& b, bool legs) {
  Figure& f = body.figure;
  // Bones thins the whole figure, while the std::max floors further down keep hips and shoulders
  // from shrinking along with it. With girth 1 and Bones, g is 0.55 and depth 0.0495, but width
  // uses 0.75 and stays at 0.1125.
  const float g = b.girth * (Has(b, Bones) ? 0.55f : 1.0f);
  const float torsoH = 0.3f, headR = 0.085f * b.head * (Has(b, BigHead) ? 1.35f : 1.0f);
  const float upper = 0.16f * b.arms, fore = 0.15f * b.arms;
  const int cloth = Has(b, Bones) ? SkinSlot : ClothSlot;
  const Mark wrap = Has(b, Bandages) ? Mark::Stripes : Mark::None;
  // The pelvis must be the first joint made here: MakeRobe calls with parent -1 and then hangs its
  // robe on joint 0, counting on that being the pelvis.
  const int pelvis = f.joint(parent, at);
  f.add(pelvis, Ellipsoid({0, 0.01f, 0}, {0.085f * g, 0.07f, 0.12f * std::max(g, 0.8f)}, b.sides, 3), cloth, wrap);
  const int spine = f.joint(pelvis, {0, 0.03f, 0});
  const float depth = 0.09f * g, width = 0.15f * std::max(g, 0.75f);
  // Radii are fractions of depth, heights are plain lengths. The loop scales only the radii, and
  // the width / depth factor given to Lathe then stretches the round profile sideways into an
  // oval. Depth is a divisor, so the girth must not be zero.
  const std::vector<RP> torso = {{0, 0}, {0.85f, 0.015f}, {1.0f, 0.2f}, {0.75f, torsoH}, {0, torsoH + 0.01f}};
  std::vector<RP> scaled;
  for (const RP& p : torso) scaled.push_back({p.r * depth, p.y});
  f.add(spine, Lathe(scaled, b.sides, {}, width / depth), cloth, Has(b, Bones) ? Mark::Ribs : wrap, true);
  if (Has(b, Hunch)) f.add(spine, Ellipsoid({-depth * 0.6f, torsoH * 0.85f, 0}, {depth * 0.9f, 0.08f, width * 0.7f}, 6, 3), SkinSlot);
  if (Has(b, Cape)) f.add(spine, Plate({{-0.1f, -0.36f}, {0.1f, -0.36f}, {0.08f, 0.0f}, {-0.08f, 0.0f}}, 0.012f,
                                        {RotY(Pi / 2), {-depth - 0.015f, torsoH * 0.95f, 0}}),
                          ClothSlot);
  if (Has(b, Coat)) f.add(spine, Lathe({{depth * 0.9f, 0.2f}, {depth * 1.2f, -0.05f}, {depth * 1.6f, -0.25f}}, 8, {}, width / depth * 0.9f), ClothSlot);
  const int neck = f.joint(spine, {0, torsoH, 0});
  f.add(neck, Tube({0, -0.02f, 0}, {0, 0.05f, 0}, 0.035f * std::max(g, 0.7f), 0.03f * std::max(g, 0.7f)), SkinSlot);
  const int head = f.joint(neck, {0.01f, 0.04f, 0});
  const float cy = headR * 0.95f;
  f.add(head, Ellipsoid({0, cy, 0}, {headR, headR * 1.1f, headR * 0.92f}, b.sides, 4), SkinSlot, Has(b, Bandages) ? Mark::Stripes : Mark::Eyes, true);
  HeadProps(body, head, headR, cy, b);
  // These overwrite whatever the body held before. A caller that builds on an animal with its own
  // head has to save and restore the values, as MakeRider does.
  body.spine = spine;
  body.head = head;
  body.neck = neck;
  // The +z side comes first and is the weapon arm; the shield goes to the other one. ClipPose
  // tells the arms apart by the stored side, not by their position in the list.
  for (float side : {1.0f, -1.0f}) {
    const bool claw = Has(b, Claw) && side > 0;
    // A claw lengthens and thickens the whole arm by half, so the elbow, the hand and the reach
    // passed to WeaponProps all carry the same k. With arms = 1 the reach grows from 0.17 to
    // 0.245.
    const float k = claw ? 1.5f : 1.0f;
    const int shoulder = f.joint(spine, {0, torsoH * 0.85f, side * (width + 0.025f)});
    f.add(shoulder, Bone({0, 0, 0}, {0, -upper * k, 0}, 0.04f * g * k, 0.032f * g * k), Has(b, Skirt) || Has(b, Coat) ? ClothSlot : SkinSlot, wrap);
    const int elbow = f.joint(shoulder, {0, -upper * k, 0});
    f.add(elbow, Bone({0, 0, 0}, {0, -fore * k, 0}, 0.032f * g * k, 0.026f * g * k), SkinSlot, wrap);
    f.add(elbow, Box({0.01f, -fore * k - 0.025f * k, 0}, {0.026f * k, 0.032f * k, 0.02f * k}), claw ? DarkSlot : SkinSlot);
    if (side > 0) WeaponProps(body, elbow, fore * k + 0.02f, b);
    // The dish is turned so that its axis, upright in the profile, points to -z: the shield faces
    // away from the body on the left arm.
    if (side < 0 && Has(b, Shield))
      f.add(elbow, Lathe({{0.11f, 0}, {0.1f, 0.02f}, {0, 0.03f}}, 8, {RotX(-Pi / 2), {0.02f, -fore * 0.6f, -0.04f}}), MetalSlot, Mark::Rivets);
    body.arms.push_back({shoulder, elbow, side});
  }
  if (legs) {
    const float thigh = 0.21f * b.legs, shin = 0.2f * b.legs;
    for (float side : {1.0f, -1.0f}) {
      const int hip = f.joint(pelvis, {0, -0.02f, side * 0.065f * std::max(g, 0.8f)});
      f.add(hip, Bone({0, 0, 0}, {0, -thigh, 0}, 0.055f * g, 0.042f * g), Has(b, Bones) ? SkinSlot : ClothSlot, wrap);
      const int knee = f.joint(hip, {0, -thigh, 0});
      f.add(knee, Bone({0, 0, 0}, {0, -shin, 0}, 0.042f * g, 0.032f * g), SkinSlot, wrap);
      f.add(knee, Box({0.03f, -shin - 0.012f, 0}, {0.06f, 0.016f, 0.032f}), DarkSlot);
      // The phases lie half a cycle apart, so one leg is forward while the other is back.
      // MakeRider relies on exactly two legs being appended here, each with its hip and knee.
      body.legs.push_back({hip, knee, side > 0 ? 0.0f : 0.5f, false, false, side});
    }
    // The skirt belongs to the pelvis, so the legs swing inside it without bending it. Its hem is
    // tied to b.legs and follows longer or shorter legs.
    if (Has(b, Skirt))
      f.add(pelvis, Lathe({{0.1f * g, 0.04f}, {0.13f * g, -0.15f}, {0.19f * g, -0.39f * b.legs}}, 8, {}, 1.15f), ClothSlot, Mark::None);
  }
  if (Has(b, Tail)) {
    const int tail = f.joint(pelvis, {-0.08f * g, 0.0f, 0});
    f.add(tail, Bone({0, 0, 0}, {-0.25f, -0.2f, 0}, 0.025f, 0.012f), SkinSlot);
    // The barb is turned by Pi + 0.7, back and down, which is close to the slope of the tail it
    // ends.
    f.add(tail, Plate({{0, 0.03f}, {0.07f, 0}, {0, -0.03f}}, 0.01f, {RotZ(Pi + 0.7f), {-0.25f, -0.2f, 0}}), DarkSlot);
    body.tail = tail;
  }
}

// A four-legged body on the root at height Hip; Torso fronts replace the neck and head with a
// humanoid torso. Returns the root.
int FourLegs(Body& body, const Build& b, bool humanTorso) {
  Figure& f = body.figure;
  const float g = b.girth;
  const float legLen = 0.42f * b.legs, len = 0.5f, depth = 0.16f * g, width = 0.13f * g;
  // The hip height is chosen so that the straight legs end at y = 0: the joints sit 0.3 depth
  // below the root, the upper leg takes half of legLen plus 0.2 depth, the lower leg the other
  // half. With legs and girth 1 that is 0.048 + 0.242 + 0.21 = 0.5, the same as hip. Change these
  // shares together.
  const float hip = legLen + depth * 0.5f;
  const int root = f.joint(-1, {0, hip, 0});
  f.add(root, Ellipsoid({0, 0, 0}, {len * 0.55f, depth, width}, 8, 5), SkinSlot, Has(b, Metal) ? Mark::Rivets : Mark::None, true);
  // The order is front right, front left, hind right, hind left. The tables for x, z and phase
  // share it, and i < 2 marks the front pair further down.
  const float legX[4] = {len * 0.38f, len * 0.38f, -len * 0.38f, -len * 0.38f};
  const float legZ[4] = {width * 0.65f, -width * 0.65f, width * 0.65f, -width * 0.65f};
  const float phase[4] = {0.0f, 0.5f, 0.5f, 0.0f};  // a trot: diagonal pairs together
  for (int i = 0; i < 4; ++i) {
    const int hipJ = f.joint(root, {legX[i], -depth * 0.3f, legZ[i]});
    const float upperL = legLen * 0.5f + depth * 0.2f, lower = legLen * 0.5f;
    f.add(hipJ, Bone({0, 0, 0}, {0, -upperL, 0}, 0.06f * g, 0.04f * g), SkinSlot);
    const int knee = f.joint(hipJ, {0, -upperL, 0});
    f.add(knee, Bone({0, 0, 0}, {0, -lower, 0}, 0.035f * g, 0.028f * g), SkinSlot);
    f.add(knee, Box({0.01f, -lower, 0}, {0.035f * g, 0.02f, 0.03f * g}), DarkSlot);
    body.legs.push_back({hipJ, knee, phase[i], i < 2, false, legZ[i] > 0 ? 1.0f : -1.0f});
  }
  if (!humanTorso) {
    // A long-legged body with both snout and ears carries its neck steeply; any other stretches it
    // lower and further forward.
    const V3 up = Has(b, Snout) && Has(b, Ears) && b.legs >= 1 ? V3{0.1f, 0.2f, 0} : V3{0.12f, 0.14f, 0};
    const int neck = f.joint(root, {len * 0.45f, depth * 0.4f, 0});
    f.add(neck, Bone({0, 0, 0}, up, 0.07f * g, 0.05f * g), SkinSlot);
    const int head = f.joint(neck, up);
    const float r = 0.075f * b.head;
    f.add(head, Ellipsoid({r * 0.5f, 0, 0}, {r * 1.3f, r, r * 0.85f}, 7, 4), SkinSlot, Mark::Eyes, true);
    // The snout, ears and horns sit on the front half of the long head.
    const int face = f.joint(head, {r * 0.8f, 0, 0});
    HeadProps(body, face, r, 0, b);
    body.neck = neck;
    body.head = head;
    if (Has(b, Spikes))
      for (int k = 0; k < 3; ++k)
        f.add(root, Tube({-len * 0.2f + float(k) * len * 0.18f, depth * 0.8f, 0}, {-len * 0.25f + float(k) * len * 0.18f, depth * 1.35f, 0}, 0.03f, 0, 4), DarkSlot);
  }
  if (Has(b, Tail)) {
    const int tail = f.joint(root, {-len * 0.52f, depth * 0.3f, 0});
    f.add(tail, Bone({0, 0, 0}, {-0.18f, -0.12f, 0}, 0.035f * g, 0.015f), Has(b, Snout) && b.legs < 0.8f ? SkinSlot : DarkSlot);
    body.tail = tail;
  }
  // The default for everything on four legs. Centaur, rider and hydra keep it, because neither
  // Humanoid nor their own builders set another fall.
  body.fall = Fall::Side;
  return root;
}

void Wings(Body& body, int spine, float span, int slot) {
  Figure& f = body.figure;
  for (float side : {1.0f, -1.0f}) {
    // The sign of z does more than place the wing: ClipPose derives from it which way to beat, so
    // the two joints must stay on opposite sides of zero.
    const int w = f.joint(spine, {-0.07f, 0.24f, side * 0.05f});
    // The outline spreads sideways (+z of the joint) and up; the wing is flat, facing -x.
    f.add(w, Plate({{0, 0}, {0.12f * span, 0.22f * span}, {0.32f * span, 0.26f * span}, {0.36f * span, 0.1f * span},
                    {0.22f * span, -0.12f * span}, {0.05f, -0.16f}},
                   0.015f, {RotY(side > 0 ? -Pi / 2 : Pi / 2), {0, 0, 0}}),
          slot);
    body.wings.push_back(w);
  }
}

Body MakeBiped(const Build& b) {
  Body body;
  // The 0.41 is thigh plus shin from Humanoid, 0.21 + 0.2, and has to change with them. With legs
  // = 1 the pelvis stands at 0.44.
  const float legH = 0.03f + 0.41f * b.legs;
  Humanoid(body, -1, {0, legH, 0}, b, true);
  if (b.plan == Plan::Winged) Wings(body, body.spine, 1.1f, Has(b, Halo) ? ClothSlot : DarkSlot);
  return body;
}

Body MakeRobe(const Build& b) {
  Body body;
  // A copy is changed, so the hood is added whatever the build asks for while the caller's build
  // stays as it was.
  Build upper = b;
  upper.props |= Hood;
  // The pelvis height of 0.42 matches the lowest ring of the robe at -0.42, which puts the hem on
  // the ground. No legs are registered, and for that reason the walk sways the root instead.
  Humanoid(body, -1, {0, 0.42f, 0}, upper, false);
  // The robe hangs from the waist to the ground, ragged, a little wider behind.
  body.figure.add(0, Lathe({{0.11f, 0.05f}, {0.15f, -0.12f}, {0.2f, -0.3f}, {0.26f, -0.42f}}, 10, {{}, {-0.02f, 0, 0}}, 1.0f),
                  1, Mark::Stripes);
  body.fall = Fall::Crumple;
  return body;
}

Body MakeCentaur(const Build& b) {
  Body body;
  const int root = FourLegs(body, b, true);
  Build upper = b;
  // A fixed girth keeps the human torso slim on a heavy animal; the barrel was already built with
  // the girth of b.
  upper.girth = 0.9f;
  Humanoid(body, root, {0.2f, 0.1f, 0}, upper, false);
  return body;
}

Body MakeRider(const Build& b) {
  Body body;
  Build horse = b;
  // The props of b are meant for the rider. The horse gets its own set, so that it grows no second
  // helmet or beard, and takes over only Metal.
  horse.props = Snout | Ears | (b.props & Metal);
  horse.head = 1.1f;
  const int root = FourLegs(body, horse, false);
  Build rider = b;
  // Without this Humanoid would hang a tail on the rider's pelvis.
  rider.props = b.props & ~std::uint32_t(Tail);
  rider.girth = 0.85f;
  rider.head = 0.9f;
  rider.sides = 6;  // within the triangle budget with the horse
  // Humanoid appends to body.legs and replaces neck and head, so the horse's values are put aside
  // first. FourLegs has added exactly four legs, and the rider's two therefore start at index 4.
  const std::vector<Leg> horseLegs = body.legs;
  const int neck = body.neck, head = body.head;
  Humanoid(body, root, {-0.02f, 0.2f, 0}, rider, true);
  // The rider's legs hang astride: they are props of the pose, not walking legs.
  std::vector<Leg> riderLegs(body.legs.begin() + 4, body.legs.end());
  // With only the horse's legs listed the size is 4 again. ClipPose then treats the body as
  // four-legged and the rider's legs never take a step.
  body.legs = horseLegs;
  // The hips move out from about 0.055 to 0.12, so that the legs pass down the flanks rather than
  // through the middle of the horse.
  for (const Leg& l : riderLegs) body.figure.joints[std::size_t(l.hip)].at.z *= 2.2f;
  body.rider = riderLegs.front().hip;
  // The astride step of ClipPose reads this list in pairs, a hip followed by its knee.
  body.astride = {riderLegs[0].hip, riderLegs[0].knee, riderLegs[1].hip, riderLegs[1].knee};
  // Head movements go to the horse, while body.spine still names the rider's torso; ClipPose bends
  // that one separately.
  body.neck = neck;
  body.head = head;
  return body;
}

Body MakeQuadruped(const Build& b) {
  Body body;
  FourLegs(body, b, false);
  return body;
}

Body MakeHydra(const Build& b) {
  Body body;
  Build low = b;
  low.props = Tail | Spikes;
  // Passing true leaves out the single neck and head, making room for the three built below.
  const int root = FourLegs(body, low, true);
  Figure& f = body.figure;
  for (int n = 0; n < 3; ++n) {
    // For n = 0, 1, 2 the necks start at z = -0.09, 0 and 0.09 and lean by -0.35, 0 and 0.35, so
    // the outer two spread away from the upright middle one.
    const float z = (float(n) - 1) * 0.09f;
    const float lean = (float(n) - 1) * 0.35f;
    const int base = f.joint(root, {0.2f, 0.08f, z});
    const V3 d1{0.06f, 0.22f, lean * 0.18f};
    f.add(base, Bone({0, 0, 0}, d1, 0.065f, 0.05f), 0, Mark::Scales);
    const int mid = f.joint(base, d1);
    const V3 d2{0.1f, 0.18f, lean * 0.12f};
    f.add(mid, Bone({0, 0, 0}, d2, 0.05f, 0.04f), 0, Mark::Scales);
    const int head = f.joint(mid, d2);
    // A dragon's head: skull, long jaw, two horns swept back.
    f.add(head, Ellipsoid({0.03f, 0.02f, 0}, {0.075f, 0.055f, 0.06f}, 6, 4), 0, Mark::Eyes, true);
    f.add(head, Box({0.11f, -0.005f, 0}, {0.06f, 0.022f, 0.035f}), 0);
    f.add(head, Tube({-0.02f, 0.05f, 0.03f}, {-0.1f, 0.1f, 0.045f}, 0.015f, 0, 4), 3);
    f.add(head, Tube({-0.02f, 0.05f, -0.03f}, {-0.1f, 0.1f, -0.045f}, 0.015f, 0, 4), 3);
    // Base and middle joint alternate in the list. The walk steps through it by two to reach the
    // bases alone, so the order must stay.
    body.necks.push_back(base);
    body.necks.push_back(mid);
    body.heads.push_back(head);
  }
  // The middle neck is built second, hence index 1.
  body.head = body.heads[1];
  return body;
}

Body MakeSpider(const Build& b) {
  Body body;
  Figure& f = body.figure;
  const float g = b.girth, reach = b.legs;
  const float bodyY = 0.34f * reach;
  const int root = f.joint(-1, {0, bodyY, 0});
  const Mark skin = Has(b, Metal) ? Mark::Rivets : Mark::None;
  f.add(root, Ellipsoid({0.06f, 0, 0}, {0.11f * g, 0.08f * g, 0.09f * g}, 8, 4), 0, skin);
  f.add(root, Ellipsoid({-0.2f * g, 0.04f, 0}, {0.17f * g, 0.13f * g, 0.14f * g}, 8, 5), 1, Has(b, Metal) ? Mark::Rivets : Mark::Scales, true);
  const int head = f.joint(root, {0.17f * g, 0.0f, 0});
  f.add(head, Ellipsoid({0.02f, 0, 0}, {0.055f * g, 0.05f * g, 0.06f * g}, 6, 4), 0, Mark::Eyes);
  for (float s : {-1.0f, 1.0f}) f.add(head, Tube({0.05f * g, -0.02f, s * 0.02f}, {0.1f * g, -0.07f, s * 0.015f}, 0.012f, 0, 4), 3);
  body.head = head;
  for (int i = 0; i < 8; ++i) {
    const float side = i < 4 ? 1.0f : -1.0f;
    const int k = i % 4;
    // For k = 0 to 3 the yaw runs 0.75, 0.25, -0.25, -0.75. Multiplying by side mirrors it, so the
    // left legs fan the same way as the right ones.
    const float yaw = (0.75f - float(k) * 0.5f) * side;  // legs fan from front to back
    const int hip = f.joint(root, {0.08f - float(k) * 0.05f, 0, side * 0.07f * g});
    // The femur goes out and up, the tibia out and down to the ground.
    const M3 dir = RotY(yaw);
    const V3 up = dir * V3{0, 0.17f * reach, side * 0.14f * reach};
    f.add(hip, Bone({0, 0, 0}, up, 0.025f * g, 0.02f * g, 5), 3);
    const int knee = f.joint(hip, up);
    // The tibia drops by the body height plus the rise of the femur, which brings the foot to y =
    // 0. With reach 1 that is 0.34 + 0.17 - 0.51; the turn about y leaves heights alone.
    const V3 down = dir * V3{0, -bodyY - 0.17f * reach, side * 0.1f * reach};
    f.add(knee, Bone({0, 0, 0}, down, 0.02f * g, 0.008f, 5), 3);
    // Neighbours on one side and opposite legs get different phases, so right legs 0 and 2 step
    // together with left legs 1 and 3. The sideways flag makes ClipPose swing these legs about y
    // and lift them about x.
    body.legs.push_back({hip, knee, (k + (side > 0 ? 0 : 1)) % 2 == 0 ? 0.0f : 0.5f, k < 2, true, side});
  }
  body.fall = Fall::Crumple;
  return body;
}

Body MakeMachine(const Build& b) {
  Body body;
  Figure& f = body.figure;
  const float g = b.girth;
  switch (b.plan) {
    case Plan::Walker: {
      const float legH = 0.38f * b.legs;
      // Unlike a biped, the walker has one root joint that serves as hips and torso at once and is
      // also stored as the spine.
      const int root = f.joint(-1, {0, legH, 0});
      f.add(root, Lathe({{0, -0.04f}, {0.14f * g, 0.0f}, {0.15f * g, 0.22f}, {0.13f * g, 0.3f}, {0, 0.36f}}, 8, {}, 0.9f), 1, Mark::Rivets, true);
      const int head = f.joint(root, {0, 0.3f, 0});
      f.add(head, Ellipsoid({0, 0.03f, 0}, {0.12f * g, 0.09f, 0.12f * g}, 8, 4), 2, Mark::Eyes, true);
      f.add(head, Tube({0.08f * g, 0.05f, 0}, {0.14f * g, 0.06f, 0}, 0.03f, 0.03f), 4);
      body.head = head;
      body.spine = root;
      for (float side : {1.0f, -1.0f}) {
        const int hip = f.joint(root, {0, -0.01f, side * 0.12f * g});
        f.add(hip, Box({0, -legH * 0.25f, side * 0.03f}, {0.04f, legH * 0.27f, 0.025f}), 3);
        const int knee = f.joint(hip, {0, -legH * 0.5f, 0});
        f.add(knee, Box({0, -legH * 0.22f, side * 0.03f}, {0.035f, legH * 0.25f, 0.025f}), 3, Mark::Rivets);
        f.add(knee, Box({0.02f, -legH * 0.46f, side * 0.03f}, {0.08f, 0.025f, 0.045f}), 2);
        body.legs.push_back({hip, knee, side > 0 ? 0.0f : 0.5f, false, false, side});
      }
      if (Has(b, Gun) || Has(b, Lance)) {
        // A long arm on top (a sling or a cannon) that strikes forward.
        const int shoulder = f.joint(root, {-0.02f, 0.26f, 0.0f});
        f.add(shoulder, Tube({-0.05f, 0, 0}, {0.3f, 0.12f, 0}, 0.03f, 0.02f), 2, Mark::Rivets);
        f.add(shoulder, Ellipsoid({0.32f, 0.13f, 0}, {0.05f, 0.05f, 0.05f}, 6, 3), 4);
        const int elbow = f.joint(shoulder, {0.3f, 0.12f, 0});
        // The single arm is registered with side 1, so it receives the weapon arm's blow. Without
        // Gun or Lance the list stays empty, and ClipPose lets the head strike instead.
        body.arms.push_back({shoulder, elbow, 1});
      }
      if (Has(b, Spikes))  // the tower's battlements
        for (int k = 0; k < 6; ++k) {
          const float a = 2 * Pi * float(k) / 6;
          f.add(root, Box({0.13f * g * std::cos(a), 0.34f, 0.12f * g * std::sin(a)}, {0.03f, 0.04f, 0.03f}), 1);
        }
      body.fall = Fall::Back;
      break;
    }
    case Plan::Wheels: {
      const int root = f.joint(-1, {0, 0.12f, 0});
      f.add(root, Box({0, 0.04f, 0}, {0.22f, 0.07f, 0.15f * g}), 1, Mark::Rivets, true);
      for (int i = 0; i < 4; ++i) {
        const float x = i < 2 ? 0.14f : -0.14f, z = (i % 2 ? -1.0f : 1.0f) * 0.16f * g;
        // The wheel centre lies at 0.12 - 0.03 = 0.09, which equals the wheel's radius, so it just
        // touches the ground. Its axis is laid along z, and a clip rolls it by changing angle.z.
        const int w = f.joint(root, {x, -0.03f, z});
        f.add(w, Lathe({{0.09f, -0.035f}, {0.09f, 0.035f}}, 8, {RotX(Pi / 2), {}}), 3, Mark::Rivets);
        body.wheels.push_back(w);
      }
      const int turret = f.joint(root, {-0.02f, 0.11f, 0});
      f.add(turret, Lathe({{0.12f * g, 0}, {0.11f * g, 0.09f}, {0.07f * g, 0.13f}, {0, 0.14f}}, 8), 2, Mark::Rivets, true);
      f.add(turret, Tube({0.08f, 0.07f, 0}, {0.36f, 0.09f, 0}, 0.03f, 0.025f), 2);
      f.add(turret, Tube({0.0f, 0.13f, 0.04f}, {-0.02f, 0.32f, 0.05f}, 0.008f, 0.004f, 4), 3);
      const int head = f.joint(turret, {0, 0.13f, 0});
      f.add(head, Ellipsoid({0, 0.03f, 0}, {0.06f, 0.04f, 0.06f}, 6, 3), 4, Mark::Eyes);
      // The turret is head, spine and shoulder at once. Several steps of a clip may therefore
      // write the same angle, and the last one written counts.
      body.head = turret;
      body.spine = turret;
      body.arms.push_back({turret, head, 1});
      body.fall = Fall::Crumple;
      break;
    }
    default: {  // Hover
      const int root = f.joint(-1, {0, 0.1f, 0});
      f.add(root, Lathe({{0, -0.08f}, {0.12f * g, -0.06f}, {0.2f * g, -0.01f}, {0.18f * g, 0.03f}, {0, 0.06f}}, 10), 2, Mark::Rivets, true);
      f.add(root, Ellipsoid({0, -0.075f, 0}, {0.08f, 0.02f, 0.08f}, 8, 2), 4);
      body.hover = root;
      if (Has(b, Crown)) {  // a great mech on the base
        Build upper = b;
        // Only these props suit the mech; the mask drops others, such as a tail or a skirt, before
        // Metal is added.
        upper.props = (b.props & (Crown | Gun | Cape)) | Metal;
        upper.girth = 1.4f * g;
        Humanoid(body, root, {0, 0.12f, 0}, upper, false);
      } else {  // a fighter craft
        const int hull = f.joint(root, {0, 0.06f, 0});
        // The profile is drawn upright from -0.15 to 0.55 and laid along +x, then moved back by
        // 0.2. The craft reaches from -0.35 at the stern to 0.35 at the nose.
        f.add(hull, Lathe({{0, -0.15f}, {0.07f, -0.05f}, {0.08f, 0.25f}, {0.05f, 0.4f}, {0, 0.55f}}, 8, {RotZ(-Pi / 2), {-0.2f, 0, 0}}), 1, Mark::Rivets, true);
        f.add(hull, Ellipsoid({0.12f, 0.05f, 0}, {0.1f, 0.05f, 0.05f}, 6, 3), 4);
        for (float s : {-1.0f, 1.0f}) {
          f.add(hull, Plate({{-0.15f, 0}, {0.1f, 0}, {-0.1f, 0.2f}, {-0.2f, 0.22f}}, 0.015f, {RotX(s * 1.2f), {-0.0f, 0.02f, s * 0.05f}}), 2);
        }
        f.add(hull, Plate({{-0.22f, 0}, {-0.05f, 0}, {-0.2f, 0.28f}, {-0.26f, 0.28f}}, 0.015f, {{}, {0, 0.04f, 0}}), 1);
        body.spine = hull;
        body.head = hull;
        // The whole hull stands in for shoulder and elbow, so arm movements pitch or roll the
        // craft.
        body.arms.push_back({hull, hull, 1});
      }
      body.fall = Fall::Crumple;
      break;
    }
  }
  return body;
}

float Smooth(float t) {
  // The clamp lets callers pass times outside the range: before its start an eased step is 0,
  // after its end 1. Thus Smooth((t - 0.4f) / 0.2f) does nothing until 0.4 and is complete from
  // 0.6 on.
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// 0 -> 1 -> 0 over t.
float Bump(float t) { return std::sin(Pi * std::clamp(t, 0.0f, 1.0f)); }

}  // namespace

Body MakeBody(const Build& build) {
  Body body;
  switch (build.plan) {
    case Plan::Biped:
    case Plan::Winged: body = MakeBiped(build); break;
    case Plan::Robe: body = MakeRobe(build); break;
    case Plan::Quadruped: body = MakeQuadruped(build); break;
    case Plan::Centaur: body = MakeCentaur(build); break;
    case Plan::Rider: body = MakeRider(build); break;
    case Plan::Walker:
    case Plan::Wheels:
    case Plan::Hover: body = MakeMachine(build); break;
    case Plan::EightLegs: body = MakeSpider(build); break;
    case Plan::Hydra: body = MakeHydra(build); break;
  }
  body.armsForward = (build.props & ZombieArms) != 0;
  // The size is the highest point of the rest pose above the ground, so it can only be taken once
  // all parts and props are in place. A hat or staff counts towards it.
  float top = 0;
  for (const V3& v : Posed(body.figure, body.figure.rest())) top = std::max(top, v.y);
  body.size = top;
  return body;
}

Pose ClipPose(const Body& body, Clip clip, float t, float phase) {
  // Every call starts again from the rest pose, so poses do not build on one another. Only the
  // walk reads phase; the other clips run on t.
  Pose p = body.figure.rest();
  // There is no check for a missing joint, and -1 would turn into a huge index. Optional joints
  // must be tested for >= 0 before they come here.
  auto at = [&](int j) -> JointPose& { return p.joints[std::size_t(j)]; };
  const float s = body.size;
  // Centaurs and riders count as four-legged too. Where a clip means animals alone, it also asks
  // for an empty arm list.
  const bool fourLegs = body.legs.size() == 4;
  // +1 for a joint on the +z side of its parent (a right wing, the rider's right leg), else -1.
  auto sideOf = [&](int j) { return body.figure.joints[std::size_t(j)].at.z > 0 ? 1.0f : -1.0f; };
  // The rider keeps its legs astride and its arm with the lance level.
  auto astride = [&] {
    if (body.rider < 0) return;
    for (std::size_t k = 0; k + 1 < body.astride.size(); k += 2) {
      const float side = sideOf(body.astride[k]);
      at(body.astride[k]).angle = {side * 0.5f, 0, 0.9f};
      at(body.astride[k + 1]).angle = {0, 0, -1.2f};
    }
  };
  auto armsRest = [&] {
    for (const Arm& a : body.arms) {
      at(a.shoulder).angle.x = a.side * 0.12f;
      at(a.shoulder).angle.z = body.armsForward ? 1.35f : 0.0f;
      at(a.elbow).angle.z = body.armsForward ? 0.1f : 0.25f;
    }
  };
  // The basic arm and wing angles come before the clip, because some cases add to them with +=
  // while others replace them.
  armsRest();
  for (int w : body.wings) at(w).angle = {0, 0, 0.25f};
  switch (clip) {
    case Clip::Idle: {
      // A full sine per clip brings t = 1 back to the pose of t = 0, so the idle can loop without
      // a jump.
      const float b = std::sin(2 * Pi * t);
      if (body.spine >= 0) at(body.spine).angle.z = 0.03f * b;
      if (body.head >= 0) at(body.head).angle.z = 0.04f * b;
      for (const Arm& a : body.arms) at(a.shoulder).angle.z += 0.05f * b;
      for (int w : body.wings) at(w).angle.y += 0.1f * b * sideOf(w);
      if (body.hover >= 0) p.lift.y = 0.02f * s * b;
      break;
    }
    case Clip::PickUp: {
      // Lifted: arms thrown up, legs dangling and kicking, a quadruped pawing the air.
      const float up = Smooth(t * 3);
      p.plant = false;
      p.lift.y = 0.25f * s * up;
      for (const Arm& a : body.arms) {
        at(a.shoulder).angle.z = 2.6f * up;
        at(a.shoulder).angle.x = a.side * (0.12f + 0.35f * up);
        at(a.elbow).angle.z = 0.3f + 0.3f * std::sin(6 * Pi * t);
      }
      for (std::size_t i = 0; i < body.legs.size(); ++i) {
        const Leg& l = body.legs[i];
        const float kick = std::sin(2 * Pi * (2 * t + l.phase)) * up;
        if (l.sideways) {
          // Legs that stand out sideways bend about x and need the sign of their side to mirror
          // left and right; hanging legs bend about z alike on both sides.
          at(l.knee).angle.x = -l.side * 0.5f * up;
          at(l.hip).angle.y = 0.3f * kick;
        } else {
          at(l.hip).angle.z = 0.45f * kick;
          at(l.knee).angle.z = -0.4f * up;
        }
      }
      if (body.head >= 0) at(body.head).angle.y = 0.5f * std::sin(2 * Pi * t) * up;
      for (int n : body.necks) at(n).angle.z += 0.2f * up * std::sin(4 * Pi * t);
      for (int w : body.wings) at(w).angle.y = 0.9f * up * sideOf(w) * (0.5f + 0.5f * std::sin(8 * Pi * t));
      // Negative about z is the rolling direction toward +x; this makes three turns in the clip.
      for (std::size_t k = 0; k < body.wheels.size(); ++k) at(body.wheels[k]).angle.z = -6 * Pi * t;
      if (body.hover >= 0) p.turn.y = 2 * Pi * t;
      break;
    }
    case Clip::Walk: {
      const float w = 2 * Pi * phase;
      for (const Leg& l : body.legs) {
        const float c = std::cos(w + 2 * Pi * l.phase);
        // Lift is zero for half of each cycle, so a knee bends during one half and stays straight
        // in the other. At phase 0 a leg with phase 0 is at its forward limit and one with 0.5 at
        // its rear limit.
        const float lift = std::max(0.0f, std::sin(w + 2 * Pi * l.phase));
        if (l.sideways) {
          at(l.hip).angle.y = 0.35f * c * l.side;
          at(l.hip).angle.x = -l.side * 0.25f * lift;
        } else {
          at(l.hip).angle.z = 0.5f * c;
          at(l.knee).angle.z = -(l.front ? 0.6f : 0.9f) * lift;
        }
      }
      for (const Arm& a : body.arms) {
        // The right arm runs half a cycle off the right leg, whose phase is 0, so arms and legs
        // swing crosswise.
        const float c = std::cos(w + (a.side > 0 ? Pi : 0));
        at(a.shoulder).angle.z += 0.45f * c * (body.armsForward ? 0.3f : 1.0f);
        at(a.elbow).angle.z = 0.35f + 0.2f * std::max(0.0f, c);
      }
      if (body.spine >= 0) at(body.spine).angle.z = -0.08f;
      if (body.spine >= 0) at(body.spine).angle.y = 0.08f * std::cos(w);
      if (body.tail >= 0) at(body.tail).angle.y = 0.4f * std::sin(w);
      if (body.head >= 0) at(body.head).angle.z = 0.05f * std::sin(2 * w);
      // The index shifts the sine by 0, 2 and 4 radians, which keeps the three necks from swaying
      // in step.
      for (std::size_t k = 0; k < body.necks.size(); k += 2) at(body.necks[k]).angle.x = 0.15f * std::sin(w + float(k));
      for (std::size_t k = 0; k < body.wheels.size(); ++k) at(body.wheels[k]).angle.z = -2 * Pi * phase;
      if (body.hover >= 0) {
        p.turn.z = -0.12f;
      }
      // Only a body without legs, wheels or hover gets here, so nothing else in this clip moves
      // its root.
      if (body.legs.empty() && body.hover < 0 && body.wheels.empty()) at(0).angle.x = 0.06f * std::sin(w);  // a robe sways
      for (int wj : body.wings) at(wj).angle.y = 0.3f * std::sin(w) * sideOf(wj);
      break;
    }
    case Clip::Attack: {
      // A wind-up, the blow toward +x, a recovery.
      const float wind = Smooth(t / 0.4f) * (1 - Smooth((t - 0.4f) / 0.2f));
      const float strike = Smooth((t - 0.4f) / 0.25f) * (1 - 0.6f * Smooth((t - 0.8f) / 0.2f));
      p.lift.x = 0.16f * s * strike - 0.03f * s * wind;
      for (const Arm& a : body.arms) {
        if (a.side > 0) {
          at(a.shoulder).angle.z = 2.7f * wind + 1.1f * strike;
          at(a.elbow).angle.z = 0.9f * wind + 0.1f * strike;
        } else {
          at(a.shoulder).angle.z = -0.5f * wind + 0.6f * strike;
          at(a.shoulder).angle.x = -0.5f * wind;
        }
      }
      // This comes after the arms on purpose of effect: where one joint is both spine and
      // shoulder, as on a turret or hull, it replaces the large arm swing with a small tilt.
      if (body.spine >= 0) at(body.spine).angle.z = 0.15f * wind - 0.35f * strike;
      if (body.head >= 0 && body.arms.empty()) at(body.head).angle.z = 0.3f * wind - 0.5f * strike;
      for (const Leg& l : body.legs) {
        if (l.sideways) {
          if (l.front) at(l.hip).angle.x = -l.side * (0.8f * wind - 0.2f * strike);
          continue;
        }
        // The front legs fold up during the wind-up. Hind legs and bipeds fall through to the step
        // below, right leg forward and left leg back.
        if (fourLegs && l.front) {
          at(l.hip).angle.z = 0.9f * wind + 0.5f * strike;
          at(l.knee).angle.z = -1.2f * wind;
        } else {
          at(l.hip).angle.z = l.side > 0 ? 0.45f * strike : -0.3f * strike;
          at(l.knee).angle.z = l.side > 0 ? -0.3f * strike : -0.1f * strike;
        }
      }
      if (fourLegs && body.arms.empty()) {
        p.turn.z = 0.35f * wind - 0.1f * strike;  // a rear-up, then the lunge
        // The hind hips lie at x = -0.19, so turning about -0.2 rears the animal up over its hind
        // legs.
        p.pivot = {-0.2f, 0, 0};
      }
      for (std::size_t k = 0; k < body.necks.size(); ++k) at(body.necks[k]).angle.z = 0.5f * wind - 0.7f * strike;
      for (int h : body.heads) at(h).angle.z = 0.3f * wind - 0.5f * strike;
      for (int w : body.wings) at(w).angle.y = 0.8f * wind * sideOf(w);
      if (body.hover >= 0) p.plant = false;
      break;
    }
    case Clip::Die: {
      // Struck, then down: backwards, on the side, or crumpled; the last frames hold still.
      const float fall = Smooth(t / 0.8f);
      const float stagger = Bump(t / 0.35f);
      p.lift.x = -0.06f * s * stagger;
      for (const Arm& a : body.arms) {
        at(a.shoulder).angle.z = 0.8f * stagger * (1 - fall) + 0.15f * fall;
        at(a.shoulder).angle.x = a.side * (0.12f + 1.3f * fall);
        at(a.shoulder).angle.y = 0;
        at(a.elbow).angle.z = 0.3f * (1 - fall);
        at(a.elbow).angle.y = a.side * 1.5f * fall;  // the weapon turns flat
      }
      if (body.head >= 0) at(body.head).angle.z = 0.3f * fall;
      for (int w : body.wings) at(w).angle = {0, 0, 0.25f * (1 - fall)};
      switch (body.fall) {
        case Fall::Back:
          // 1.5 radians is about 86 degrees, so the body ends nearly flat on its back. The pivot
          // lies behind the centre, in proportion to the size.
          p.turn.z = 1.5f * fall;
          p.pivot = {-0.1f * s, 0, 0};
          for (const Leg& l : body.legs) at(l.hip).angle.z = 0.25f * fall * (l.side > 0 ? 1.0f : 0.4f);
          break;
        case Fall::Side:
          p.turn.x = 1.5f * fall;
          for (const Leg& l : body.legs) {
            at(l.hip).angle.z = (l.front ? 0.4f : -0.3f) * fall;
            at(l.knee).angle.z = -0.5f * fall;
          }
          for (int n : body.necks) at(n).angle.z = -0.5f * fall;
          // Together the two tests pick a torso on four legs, which bends in addition to the fall.
          // Plain quadrupeds and the hydra register no spine.
          if (body.spine >= 0 && body.legs.size() == 4) at(body.spine).angle.z = 1.2f * fall;
          break;
        case Fall::Crumple:
          for (const Leg& l : body.legs) {
            if (l.sideways) {
              at(l.hip).angle.x = l.side * 0.9f * fall;
              at(l.knee).angle.x = l.side * 1.4f * fall;
            } else {
              at(l.hip).angle.z = 0.8f * fall;
              at(l.knee).angle.z = -1.6f * fall;
            }
          }
          // At the end the root is scaled to 0.35 of its height and 1.15 of its width, which sinks
          // the heap instead of tipping it over.
          at(0).scale = {1 + 0.15f * fall, 1 - 0.65f * fall, 1 + 0.15f * fall};
          p.turn.x = 0.25f * fall;
          break;
      }
      if (body.rider >= 0) {
        // Runs after the fall so that it replaces the spine angle set there. No test of the spine
        // is needed, because a rider is built through Humanoid, which sets it.
        at(body.spine).angle.z = 1.3f * fall;
      }
      break;
    }
    case Clip::Victory: {
      const float up = Smooth(t * 4);
      // The absolute value turns two sine periods into four hops, touching down at each quarter of
      // the clip.
      const float hop = std::fabs(std::sin(4 * Pi * t));
      for (const Arm& a : body.arms) {
        at(a.shoulder).angle.z = 2.9f * up;
        at(a.shoulder).angle.x = a.side * (0.12f + 0.3f * up + 0.2f * std::sin(8 * Pi * t));
        at(a.elbow).angle.z = 0.2f;
      }
      if (body.head >= 0) at(body.head).angle.z = 0.3f * up;
      for (int n : body.necks) at(n).angle.z = 0.3f * up + 0.15f * std::sin(8 * Pi * t);
      for (int w : body.wings) at(w).angle.y = 0.9f * up * sideOf(w);
      // Animals rear up and paw with their front legs; everyone else hops, including centaurs and
      // riders, which have arms.
      if (fourLegs && body.arms.empty()) {
        p.turn.z = 0.5f * up;
        p.pivot = {-0.2f, 0, 0};
        for (const Leg& l : body.legs)
          if (l.front) {
            at(l.hip).angle.z = 0.7f + 0.4f * std::sin(8 * Pi * t);
            at(l.knee).angle.z = -1.0f;
          }
      } else {
        p.plant = false;
        p.lift.y = 0.06f * s * hop * up;
      }
      // The turn is a full circle, eased at both ends, so the body finishes facing the way it
      // started.
      if (body.hover >= 0 || !body.wheels.empty()) p.turn.y = 2 * Pi * Smooth(t);
      break;
    }
  }
  // Serves every clip alike: body.legs lists only the horse's legs, so no case above has set the
  // rider's hips and knees.
  astride();
  return p;
}

}  // namespace korvane::assetgen::figures
