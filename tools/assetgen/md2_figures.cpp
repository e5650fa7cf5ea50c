#include "tools/assetgen/md2_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "tools/assetgen/files.h"
#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265f;
constexpr int SkinSize = 128;

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

struct M3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 operator*(V3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  M3 operator*(const M3& o) const {
    M3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
};

// Positive angles about x turn +y toward +z (the figure's back) and -y toward -z (its front).
M3 RotX(float a) {
  M3 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
  return r;
}
M3 RotZ(float a) {
  M3 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
  return r;
}

struct Placement {
  M3 r;
  V3 t;
  V3 apply(V3 p) const { return r * p + t; }
  // A child joint at Offset in this frame, turned by Turn.
  Placement child(V3 offset, const M3& turn) const { return {r * turn, apply(offset)}; }
};

enum Bone { Root, Torso, Head, ArmL, ForearmL, ArmR, ForearmR, ThighL, ShinL, ThighR, ShinR, BoneCount };

// One posed skeleton per frame.
struct Pose {
  V3 root{0, 25, 0};
  float fall = 0;  // about the heels, backwards
  float lean = 0, nod = 0;
  float shoulder[2] = {0, 0}, spread[2] = {0.15f, 0.15f}, elbow[2] = {0.2f, 0.2f};
  float hip[2] = {0, 0}, knee[2] = {0, 0};
};

Pose PoseOf(int f) {
  Pose p;
  if (f < 10) {  // picked up: lifted, arms raised, legs dangling
    const float t = float(f) / 9;
    p.root.y += 12 * t;
    p.shoulder[0] = p.shoulder[1] = 2.6f * t;
    p.spread[0] = p.spread[1] = 0.15f + 0.4f * t;
    p.hip[0] = 0.45f * std::sin(t * 3 * Pi);
    p.hip[1] = -p.hip[0];
    p.knee[0] = p.knee[1] = -0.3f * t;
  } else if (f < 16) {  // one walk cycle
    const float ph = float(f - 10) / 6 * 2 * Pi;
    p.hip[0] = 0.55f * std::sin(ph);
    p.hip[1] = -p.hip[0];
    p.knee[0] = -0.7f * std::max(0.0f, -std::sin(ph + 0.6f));
    p.knee[1] = -0.7f * std::max(0.0f, std::sin(ph + 0.6f));
    p.shoulder[0] = -0.5f * std::sin(ph);
    p.shoulder[1] = -p.shoulder[0];
    p.elbow[0] = p.elbow[1] = 0.4f;
    p.root.y -= 1.5f * std::fabs(std::sin(ph));
    p.lean = -0.1f;
  } else if (f < 24) {  // the club raised over the head, then brought down
    const int k = f - 16;
    const float up = k < 4 ? float(k) / 3 : 1 - float(k - 3) / 4;
    p.shoulder[1] = k < 4 ? 2.9f * up : 2.9f - 2.4f * float(k - 3) / 4;
    p.elbow[1] = k < 4 ? 0.2f + 0.8f * up : 0.2f;
    p.lean = k < 4 ? 0.15f * up : -0.35f * float(k - 3) / 4;
    p.shoulder[0] = -0.3f * up;
    p.hip[0] = 0.3f, p.hip[1] = -0.2f;
    p.knee[1] = -0.3f;
  } else if (f < 34) {  // falling over backwards
    const float t = float(f - 24) / 9;
    p.fall = 1.5f * t * t * (3 - 2 * t);
    p.shoulder[0] = p.shoulder[1] = 2.2f * t;
    p.spread[0] = p.spread[1] = 0.15f + 0.8f * t;
    p.knee[0] = p.knee[1] = -0.9f * t;
    p.hip[0] = p.hip[1] = 0.7f * t;
    p.nod = 0.5f * t;
  } else {  // standing, breathing
    const float ph = float(f - 34) / 6 * 2 * Pi;
    p.root.y += 0.4f * std::sin(ph);
    p.lean = 0.05f * std::sin(ph);
    p.shoulder[0] = p.shoulder[1] = 0.1f * std::sin(ph);
  }
  return p;
}

std::array<Placement, BoneCount> Skeleton(const Pose& p) {
  std::array<Placement, BoneCount> b;
  // The fall turns the body about its heels (4 units behind the feet's centre, on the ground).
  const V3 heel{0, 0, 4};
  const M3 fall = RotX(p.fall);
  const V3 rel{p.root.x - heel.x, p.root.y - heel.y, p.root.z - heel.z};
  b[Root] = {fall, fall * rel + heel};
  b[Torso] = b[Root].child({0, 2, 0}, RotX(p.lean));
  b[Head] = b[Torso].child({0, 16, 0}, RotX(p.nod));
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;  // left is -x
    b[ArmL + 2 * s] = b[Torso].child({9.5f * side, 14, 0}, RotZ(-side * p.spread[s]) * RotX(p.shoulder[s]));
    b[ForearmL + 2 * s] = b[ArmL + 2 * s].child({0, -10, 0}, RotX(p.elbow[s]));
    b[ThighL + 2 * s] = b[Root].child({3.5f * side, -2, 0}, RotX(p.hip[s]));
    b[ShinL + 2 * s] = b[ThighL + 2 * s].child({0, -11, 0}, RotX(p.knee[s]));
  }
  return b;
}

struct CommandVertex {
  float s = 0, t = 0;
  int32_t index = 0;
};
struct Command {
  bool fan = false;
  std::vector<CommandVertex> vertices;
};

// The figure at rest: vertices in their bone's frame, and the strips and fans over them.
struct Figure {
  std::vector<V3> local;
  std::vector<int> bone;
  std::vector<Command> commands;

  int32_t add(int b, V3 p) {
    local.push_back(p);
    bone.push_back(b);
    return int32_t(local.size() - 1);
  }

  // A tube along +y of Part from yTop (radius rTop) down to yBottom (rBottom), closed at both
  // ends, on the skin rows v0..v1. Strips run with increasing angle so that faces look out.
  void tube(int b, const Placement& part, float yTop, float yBottom, float rTop, float rBottom, int sides,
            float v0, float v1, float squash = 1) {
    std::vector<int32_t> top, bottom;
    for (int i = 0; i < sides; ++i) {
      const float a = 2 * Pi * float(i) / float(sides);
      top.push_back(add(b, part.apply({rTop * std::cos(a), yTop, squash * rTop * std::sin(a)})));
      bottom.push_back(add(b, part.apply({rBottom * std::cos(a), yBottom, squash * rBottom * std::sin(a)})));
    }
    Command strip;
    for (int i = 0; i <= sides; ++i) {
      const float u = float(i) / float(sides);
      strip.vertices.push_back({u, v0, top[std::size_t(i % sides)]});
      strip.vertices.push_back({u, v1, bottom[std::size_t(i % sides)]});
    }
    commands.push_back(strip);
    cap(b, part.apply({0, yTop, 0}), top, false, v0);
    cap(b, part.apply({0, yBottom, 0}), bottom, true, v1);
  }

  // A fan from Centre over Ring: increasing angle faces +y, decreasing faces -y.
  void cap(int b, V3 centre, const std::vector<int32_t>& ring, bool downward, float v) {
    Command fan;
    fan.fan = true;
    fan.vertices.push_back({0.5f, v, add(b, centre)});
    const int n = int(ring.size());
    for (int i = 0; i <= n; ++i) {
      const int k = downward ? (n - i) % n : i % n;
      fan.vertices.push_back({float(k) / float(n), v, ring[std::size_t(k)]});
    }
    commands.push_back(fan);
  }

  // A sphere of Radius about Centre: fans at the poles, strips between the rings.
  void sphere(int b, V3 centre, float radius, int slices, int stacks, float v0, float v1) {
    std::vector<std::vector<int32_t>> rings;
    for (int j = 1; j < stacks; ++j) {
      const float phi = Pi * float(j) / float(stacks);
      std::vector<int32_t> ring;
      for (int i = 0; i < slices; ++i) {
        const float a = 2 * Pi * float(i) / float(slices);
        ring.push_back(add(b, centre + V3{radius * std::sin(phi) * std::cos(a), radius * std::cos(phi),
                                          radius * std::sin(phi) * std::sin(a)}));
      }
      rings.push_back(ring);
    }
    auto row = [&](std::size_t j) { return v0 + (v1 - v0) * float(j + 1) / float(stacks); };
    for (std::size_t j = 0; j + 1 < rings.size(); ++j) {
      Command strip;
      for (int i = 0; i <= slices; ++i) {
        const float u = float(i) / float(slices);
        strip.vertices.push_back({u, row(j), rings[j][std::size_t(i % slices)]});
        strip.vertices.push_back({u, row(j + 1), rings[j + 1][std::size_t(i % slices)]});
      }
      commands.push_back(strip);
    }
    cap(b, centre + V3{0, radius, 0}, rings.front(), false, v0);
    cap(b, centre + V3{0, -radius, 0}, rings.back(), true, v1);
  }
};

// Skin rows: 0-0.45 skin (head, ears, nose, arms), 0.45-0.8 clothes, 0.8-1 boots and club.
Figure Goblin() {
  Figure g;
  const Placement none{};
  g.tube(Root, none, 2, -3, 6, 6.5f, 8, 0.5f, 0.62f, 0.75f);
  g.tube(Torso, none, 16, 0, 8, 6, 8, 0.45f, 0.75f, 0.7f);
  g.sphere(Head, {0, 8, 0}, 7, 8, 5, 0.0f, 0.3f);
  for (int s = 0; s < 2; ++s) {
    const float side = s == 0 ? -1.0f : 1.0f;
    // Ears point outwards and a little up.
    g.tube(Head, {RotZ(-side * 1.2f), {side * 6, 10, 0}}, 6, 0, 0.6f, 2.5f, 4, 0.3f, 0.4f);
    g.tube(ArmL + 2 * s, none, 0, -10, 2.6f, 2.2f, 6, 0.3f, 0.45f);
    g.tube(ForearmL + 2 * s, none, 0, -9, 2.2f, 2.0f, 6, 0.3f, 0.45f);
    g.tube(ThighL + 2 * s, none, 0, -11, 3.2f, 2.6f, 6, 0.62f, 0.8f);
    g.tube(ShinL + 2 * s, none, 0, -9, 2.6f, 2.0f, 6, 0.8f, 0.9f);
    // Feet point forwards.
    g.tube(ShinL + 2 * s, {RotX(-Pi / 2), {0, -9.5f, 1}}, 6, -1, 1.6f, 2.2f, 4, 0.9f, 1.0f);
  }
  g.tube(Head, {RotX(-Pi / 2), {0, 7, -6}}, 4, 0, 0.4f, 1.6f, 4, 0.3f, 0.4f);  // the nose
  // The club in the right hand, pointing forwards while the arm hangs.
  g.tube(ForearmR, {RotX(-Pi / 2), {0, -9, 0}}, 16, -2, 3.2f, 1.1f, 6, 0.85f, 1.0f);
  return g;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
void append32(std::vector<std::uint8_t>& b, std::int32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}
void appendFloat(std::vector<std::uint8_t>& b, float f) {
  std::int32_t v;
  std::memcpy(&v, &f, 4);
  append32(b, v);
}
void append16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(std::uint8_t(v & 0xFF));
  b.push_back(std::uint8_t((v >> 8) & 0xFF));
}

Picture Skin(bool dark) {
  const Color skin = dark ? Color{0.22f, 0.36f, 0.16f} : Color{0.62f, 0.78f, 0.45f};
  const Color cloth = dark ? Color{0.18f, 0.12f, 0.1f} : Color{0.78f, 0.66f, 0.45f};
  const Color boots = dark ? Color{0.1f, 0.08f, 0.07f} : Color{0.45f, 0.3f, 0.18f};
  Picture p(SkinSize, SkinSize);
  for (int y = 0; y < SkinSize; ++y)
    for (int x = 0; x < SkinSize; ++x) {
      const float u = float(x) / SkinSize, v = float(y) / SkinSize;
      const Color base = v < 0.45f ? skin : v < 0.8f ? cloth : boots;
      const float n = Fbm(u, v, 8, 3, dark ? 77u : 55u);
      Color c = Scale(base, 0.8f + 0.4f * n);
      // Eyes: two dark spots on the face's band, where the head looks forwards (-z).
      if (v > 0.1f && v < 0.15f && (std::fabs(u - 0.69f) < 0.025f || std::fabs(u - 0.81f) < 0.025f))
        c = Color{0.9f, 0.75f, 0.1f};
      // A belt at the top of the hips.
      if (v >= 0.5f && v < 0.53f) c = Scale(boots, 0.8f);
      p.at(x, y) = c;
    }
  return p;
}

}  // namespace

std::vector<std::uint8_t> GoblinMD2() {
  const Figure g = Goblin();
  const std::int32_t nv = std::int32_t(g.local.size());
  // The st and triangle tables (kept for other readers), one st entry per command vertex.
  std::vector<std::array<int, 2>> st;
  std::vector<std::array<int, 6>> triangles;
  std::int32_t words = 0;
  for (const Command& c : g.commands) {
    const int first = int(st.size());
    const int n = int(c.vertices.size());
    for (const CommandVertex& v : c.vertices)
      st.push_back({int(std::lround(v.s * SkinSize)), int(std::lround(v.t * SkinSize))});
    for (int k = 2; k < n; ++k) {
      const int a = c.fan ? 0 : k - 2, b = k - 1, cc = k;
      // The order the game draws: odd strip triangles are turned the other way.
      const bool odd = !c.fan && (k - 2) % 2 == 1;
      const int i0 = odd ? b : a, i1 = odd ? a : b;
      triangles.push_back({c.vertices[std::size_t(i0)].index, c.vertices[std::size_t(i1)].index,
                           c.vertices[std::size_t(cc)].index, first + i0, first + i1, first + cc});
    }
    words += 1 + 3 * n;
  }
  words += 1;  // the end marker
  const int frameSize = 40 + 4 * nv;

  std::vector<std::uint8_t> b(68, 0);
  const char* skinNames[2] = {"md2goblinw.jpg", "md2goblinb.jpg"};
  const std::size_t skinsAt = b.size();
  b.resize(b.size() + 2 * 64, 0);
  for (int i = 0; i < 2; ++i) std::memcpy(b.data() + skinsAt + 64 * i, skinNames[i], std::strlen(skinNames[i]));
  const std::size_t stAt = b.size();
  for (const auto& s : st) {
    append16(b, s[0]);
    append16(b, s[1]);
  }
  const std::size_t trianglesAt = b.size();
  for (const auto& t : triangles)
    for (int v : t) append16(b, v);
  const std::size_t framesAt = b.size();
  static const char* names[] = {"pickup", "walk", "attack", "death", "idle"};
  for (int f = 0; f < GoblinFrames; ++f) {
    const auto bones = Skeleton(PoseOf(f));
    std::vector<V3> p(std::size_t(nv), V3{});
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (std::size_t i = 0; i < p.size(); ++i) {
      p[i] = bones[std::size_t(g.bone[i])].apply(g.local[i]);
      lo = {std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z)};
      hi = {std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z)};
    }
    const V3 scale{(hi.x - lo.x) / 255, (hi.y - lo.y) / 255, (hi.z - lo.z) / 255};
    for (float s : {scale.x, scale.y, scale.z}) appendFloat(b, s);
    for (float t : {lo.x, lo.y, lo.z}) appendFloat(b, t);
    const int group = f < 10 ? 0 : f < 16 ? 1 : f < 24 ? 2 : f < 34 ? 3 : 4;
    const int first[] = {0, 10, 16, 24, 34};
    std::string name = names[group] + std::to_string(f - first[group]);
    name.resize(16, '\0');
    b.insert(b.end(), name.begin(), name.end());
    auto quantise = [](float v, float l, float s) {
      return std::uint8_t(std::clamp(s > 0 ? std::lround((v - l) / s) : 0L, 0L, 255L));
    };
    for (const V3& q : p) {
      b.push_back(quantise(q.x, lo.x, scale.x));
      b.push_back(quantise(q.y, lo.y, scale.y));
      b.push_back(quantise(q.z, lo.z, scale.z));
      b.push_back(0);
    }
  }
  const std::size_t commandsAt = b.size();
  for (const Command& c : g.commands) {
    const std::int32_t n = std::int32_t(c.vertices.size());
    append32(b, c.fan ? -n : n);
    for (const CommandVertex& v : c.vertices) {
      appendFloat(b, v.s);
      appendFloat(b, v.t);
      append32(b, v.index);
    }
  }
  append32(b, 0);
  const std::int32_t header[17] = {0x32504449,
                                   8,
                                   SkinSize,
                                   SkinSize,
                                   frameSize,
                                   2,
                                   nv,
                                   std::int32_t(st.size()),
                                   std::int32_t(triangles.size()),
                                   words,
                                   GoblinFrames,
                                   std::int32_t(skinsAt),
                                   std::int32_t(stAt),
                                   std::int32_t(trianglesAt),
                                   std::int32_t(framesAt),
                                   std::int32_t(commandsAt),
                                   std::int32_t(b.size())};
  for (int i = 0; i < 17; ++i) put32(b, std::size_t(4 * i), header[i]);
  return b;
}

void WriteMD2Figures(const std::filesystem::path& root) {
  const std::vector<std::uint8_t> goblin = GoblinMD2();
  WriteFile(root, "Data/goblin.md2", goblin);
  WriteJPEG(root, "Textures/md2goblinw.jpg", Skin(false));
  WriteJPEG(root, "Textures/md2goblinb.jpg", Skin(true));
}

}  // namespace korvane::assetgen
