/*
 * Builds solids as lofts (stacks of rings with optional poles), poses them on a joint tree, and
 * writes the result as an MD2 model with a painted skin. Posed turns joints and parts into a flat
 * vertex list, and the same list order is assumed by VertexCount, by the draw commands and by each
 * frame given to EncodeMD2. Islands gives each part its square of the skin and is run separately
 * by the encoder and by PaintSkin, so both must get the same figure and the same skin size for
 * texture and coordinates to match.
 */
#include "tools/assetgen/figure_kit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace korvane::assetgen::figures {

float Length(V3 a) { return std::sqrt(Dot(a, a)); }

V3 M3::operator*(V3 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Vectors are columns, so a product applies its right-hand factor first: A * B turns by B and then
// by A. Posed and Box depend on this order.
M3 M3::operator*(const M3& o) const {
  M3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
  return r;
}

// Writes just the four entries that the turn changes, so the default M3 has to be the identity. A
// positive angle carries +y toward +z.
M3 RotX(float a) {
  M3 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c, r.m[1][2] = -s, r.m[2][1] = s, r.m[2][2] = c;
  return r;
}
// A positive angle carries +x toward -z, the opposite sense to what the x, z order might suggest.
M3 RotY(float a) {
  M3 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][2] = s, r.m[2][0] = -s, r.m[2][2] = c;
  return r;
}
// A positive angle carries +x toward +y.
M3 RotZ(float a) {
  M3 r;
  const float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c, r.m[0][1] = -s, r.m[1][0] = s, r.m[1][1] = c;
  return r;
}
M3 Diagonal(V3 d) {
  M3 r;
  r.m[0][0] = d.x, r.m[1][1] = d.y, r.m[2][2] = d.z;
  return r;
}

// Gives a rotation whose y column is the direction of d, so that a profile running up y can be
// laid along any segment. The length of d is dropped; callers put it in the profile instead.
M3 AlongY(V3 d) {
  const float len = Length(d);
  // A segment of almost no length has no direction, and dividing by its length would fill the
  // matrix with infinities or NaNs.
  if (len < 1e-6f) return {};
  const V3 y = d * (1 / len);
  // Any axis not parallel to y for x, then z completes a right-handed frame.
  V3 helper = std::fabs(y.x) < 0.9f ? V3{1, 0, 0} : V3{0, 0, 1};
  // The choice of helper keeps this cross product at least about 0.44 long, so the normalising
  // below never divides by something near zero.
  V3 z = Cross(helper, y);
  z = z * (1 / Length(z));
  const V3 x = Cross(y, z);
  M3 r;
  r.m[0][0] = x.x, r.m[1][0] = x.y, r.m[2][0] = x.z;
  r.m[0][1] = y.x, r.m[1][1] = y.y, r.m[2][1] = y.z;
  r.m[0][2] = z.x, r.m[1][2] = z.y, r.m[2][2] = z.z;
  return r;
}

// Sweeps a profile of radius and height pairs around y. A first or last point with radius near
// zero becomes a single pole instead of a ring of coincident vertices. At least one point must
// keep a real radius, since Posed and Commands read the first ring of each part. squashZ flattens
// the section front to back of the z axis before the frame is applied.
Loft Lathe(const std::vector<RP>& profile, int sides, const Placement& frame, float squashZ) {
  Loft l;
  std::size_t first = 0, last = profile.size();
  if (!profile.empty() && profile.front().r <= 1e-6f) {
    l.poleStart = true;
    l.start = frame.apply({0, profile.front().y, 0});
    first = 1;
  }
  // Testing last > first keeps a profile of one zero-radius point from being taken as both poles.
  if (last > first && profile[last - 1].r <= 1e-6f) {
    l.poleEnd = true;
    l.end = frame.apply({0, profile[last - 1].y, 0});
    --last;
  }
  for (std::size_t k = first; k < last; ++k) {
    std::vector<V3> ring;
    for (int i = 0; i < sides; ++i) {
      // Starting at the back puts the front (+x) in the middle of the island.
      const float a = Pi + 2 * Pi * float(i) / float(sides);
      ring.push_back(frame.apply({profile[k].r * std::cos(a), profile[k].y, squashZ * profile[k].r * std::sin(a)}));
    }
    l.rings.push_back(std::move(ring));
  }
  return l;
}

// Lathes a unit sphere from its top (y = 1) down to its bottom, then stretches it by radii and
// turns it. With stacks = 4 the points at 45, 90 and 135 degrees become rings and the two ends
// become poles. stacks must be at least 2, or no ring is left.
Loft Ellipsoid(V3 centre, V3 radii, int slices, int stacks, const M3& turn) {
  std::vector<RP> p;
  for (int j = 0; j <= stacks; ++j) {
    const float phi = Pi * float(j) / float(stacks);
    // The end radii are set to exactly 0 so that Lathe sees them as poles whatever the rounding of
    // sin.
    p.push_back({j == 0 || j == stacks ? 0.0f : std::sin(phi), std::cos(phi)});
  }
  return Lathe(p, slices, {turn * Diagonal(radii), centre});
}

// A limb with rounded tips: the poles lie half a radius beyond a and b, so neighbouring bones
// overlap at a joint. With length 1 and rA = 0.2 the profile starts at -0.1, is widest for rA at
// 0.12, and reaches rB at 0.85.
Loft Bone(V3 a, V3 b, float rA, float rB, int sides) {
  const V3 d = b - a;
  const float len = Length(d);
  const std::vector<RP> p = {{0, -rA * 0.5f}, {rA, len * 0.12f}, {rB, len * 0.85f}, {0, len + rB * 0.5f}};
  return Lathe(p, sides, {AlongY(d), a});
}

// The four lathe corners lie at distance sqrt(2) on the axes; the 45 degree turn moves them to x
// and z of plus or minus 1, which the diagonal then scales to the half sizes. The order matters:
// stretching before that turn would skew the box.
Loft Box(V3 centre, V3 half, const M3& turn) {
  const float r = std::sqrt(2.0f);
  // A square lathe turned by 45 degrees, then stretched to the half sizes.
  Placement frame{turn * Diagonal({half.x, half.y, half.z}) * RotY(Pi / 4), centre};
  return Lathe({{r, -1}, {r, 1}}, 4, frame);
}

// Neither end has a pole unless its radius is near zero; an open end is closed flat by the ring's
// mean, which Posed adds.
Loft Tube(V3 a, V3 b, float rA, float rB, int sides) {
  const float len = Length(b - a);
  return Lathe({{rA, 0}, {rB, len}}, sides, {AlongY(b - a), a});
}

// Makes two rings, the +z face first, joined by a strip around the edge. Each face is a fan from
// the mean of the outline's points, so the outline should be fully visible from that mean or the
// triangles will overlap.
Loft Plate(const std::vector<std::array<float, 2>>& outline, float thickness, const Placement& frame) {
  Loft l;
  for (float z : {thickness / 2, -thickness / 2}) {
    std::vector<V3> ring;
    for (const auto& p : outline) ring.push_back(frame.apply({p[0], p[1], z}));
    l.rings.push_back(std::move(ring));
  }
  return l;
}

Pose Figure::rest() const {
  Pose p;
  p.joints.resize(joints.size());
  return p;
}

std::vector<V3> Posed(const Figure& f, const Pose& pose) {
  std::vector<Placement> world(f.joints.size());
  // A single pass works only because a parent stands before its children in the joint list; its
  // world placement must be ready when a child reads it.
  for (std::size_t j = 0; j < f.joints.size(); ++j) {
    const JointPose jp = j < pose.joints.size() ? pose.joints[j] : JointPose{};
    // Scale comes first, then the turns about z, x and y. The product is handed down the tree, so
    // a joint's scale also stretches its children and their offsets.
    const M3 r = RotY(jp.angle.y) * RotX(jp.angle.x) * RotZ(jp.angle.z) * Diagonal(jp.scale);
    const Joint& joint = f.joints[j];
    if (joint.parent < 0) {
      world[j] = {r, joint.at + pose.lift};
    } else {
      const Placement& p = world[std::size_t(joint.parent)];
      world[j] = {p.r * r, p.apply(joint.at)};
    }
  }
  const M3 turn = RotY(pose.turn.y) * RotX(pose.turn.x) * RotZ(pose.turn.z);
  // The turn of the whole body is made about the pivot, after the joints have been posed.
  auto place = [&](int j, V3 v) { return turn * (world[std::size_t(j)].apply(v) - pose.pivot) + pose.pivot; };
  std::vector<V3> out;
  for (const Part& part : f.parts) {
    for (const auto& ring : part.loft.rings)
      for (const V3& v : ring) out.push_back(place(part.joint, v));
    // Each end: its pole, or the ring's mean closing it.
    auto centreOf = [](const std::vector<V3>& ring) {
      V3 c;
      for (const V3& v : ring) c = c + v;
      return c * (1.0f / float(ring.size()));
    };
    // Two closing vertices are written for each part even when it has no poles, start before end.
    // This fixes the part's size at rings * n + 2, which Commands and VertexCount count on.
    out.push_back(place(part.joint, part.loft.poleStart ? part.loft.start : centreOf(part.loft.rings.front())));
    out.push_back(place(part.joint, part.loft.poleEnd ? part.loft.end : centreOf(part.loft.rings.back())));
  }
  // Planting moves the lowest vertex to y = 0 before squashing, so the contact with the ground
  // stays put. With low = -0.3 and squashY = 0.5, a vertex at 0.7 ends at 0.5.
  if (pose.plant && !out.empty()) {
    float low = out.front().y;
    for (const V3& v : out) low = std::min(low, v.y);
    for (V3& v : out) v.y = (v.y - low) * pose.squashY;
  }
  return out;
}

namespace {

struct CommandVertex {
  float s = 0, t = 0;
  std::int32_t index = 0;
};
struct Command {
  bool fan = false;
  std::vector<CommandVertex> vertices;
};

// A part's island in the skin, in texels.
struct Island {
  int x = 0, y = 0, size = 32;
};

constexpr int Cell = 32;

// Places parts on a grid of 32-texel cells, taking the first free spot row by row. A skin of 256
// has 8 by 8 cells. The result depends only on the part order, the big flags and the skin size, so
// repeated calls agree.
std::vector<Island> Islands(const Figure& f, int skinSize) {
  const int n = skinSize / Cell;
  std::vector<char> used(std::size_t(n * n), 0);
  std::vector<Island> out(f.parts.size());
  auto take = [&](int cells) {
    for (int y = 0; y + cells <= n; ++y)
      for (int x = 0; x + cells <= n; ++x) {
        bool free = true;
        for (int dy = 0; dy < cells && free; ++dy)
          for (int dx = 0; dx < cells && free; ++dx) free = !used[std::size_t((y + dy) * n + x + dx)];
        if (!free) continue;
        for (int dy = 0; dy < cells; ++dy)
          for (int dx = 0; dx < cells; ++dx) used[std::size_t((y + dy) * n + x + dx)] = 1;
        return Island{x * Cell, y * Cell, cells * Cell};
      }
    throw std::runtime_error("the figure has more parts than its skin has islands");
  };
  // Big parts take their 2 by 2 blocks first; small ones placed earlier could break up the free
  // space, while a single cell fits any gap.
  for (std::size_t i = 0; i < f.parts.size(); ++i)
    if (f.parts[i].big) out[i] = take(2);
  for (std::size_t i = 0; i < f.parts.size(); ++i)
    if (!f.parts[i].big) out[i] = take(1);
  return out;
}

// The commands of every part, fronts outwards (away from the part's centre), in the order the
// reader turns them: even strip triangles and fan triangles are drawn c, b, a.
std::vector<Command> Commands(const Figure& f, int skinSize) {
  const std::vector<Island> islands = Islands(f, skinSize);
  // The rest positions serve only to choose the winding. The commands hold vertex indices, so one
  // list serves all frames.
  const std::vector<V3> rest = Posed(f, Pose{f.rest().joints, {}, {}, {}, false});
  std::vector<Command> out;
  std::int32_t base = 0;
  for (std::size_t p = 0; p < f.parts.size(); ++p) {
    const Loft& l = f.parts[p].loft;
    const int rings = int(l.rings.size()), n = int(l.rings.front().size());
    const std::int32_t poleStart = base + rings * n;
    const std::int32_t poleEnd = poleStart + 1;  // after the start's pole or centre
    const int total = rings * n + 2;
    V3 centre;
    for (int i = 0; i < total; ++i) centre = centre + rest[std::size_t(base + i)];
    centre = centre * (1.0f / float(total));
    const Island& is = islands[p];
    const float inset = 2;
    const int rows = rings + 1;  // rows 0 (start) .. rows (end); ring k on row k + 1 - ...
    // The u range has n + 1 steps for n vertices, because the seam vertex is drawn twice, once at
    // each edge. On a 32-texel island at x = 0 with n = 8, columns 0, 4 and 8 fall on texels 2, 16
    // and 30. The inset keeps texture filtering from reaching into the neighbouring island.
    auto uOf = [&](int i) { return (float(is.x) + inset + (float(is.size) - 2 * inset) * float(i) / float(n)) / float(skinSize); };
    // Row 0 is the start pole, row k + 1 is ring k and the last row is the end pole. With three
    // rings there are four steps, so the middle ring, row 2, is halfway down the island.
    auto vOf = [&](int row) { return (float(is.y) + inset + (float(is.size) - 2 * inset) * float(row) / float(rows)) / float(skinSize); };
    // Adds up how far the triangles face away from the part's centre. The cross products are not
    // normalised, so large triangles weigh more and slivers hardly count. Odd strip triangles have
    // the reverse winding and get the opposite cross product.
    auto normalScore = [&](const Command& c) {
      float score = 0;
      for (std::size_t k = 2; k < c.vertices.size(); ++k) {
        const V3 a = rest[std::size_t(c.vertices[c.fan ? 0 : k - 2].index)];
        const V3 b = rest[std::size_t(c.vertices[k - 1].index)];
        const V3 cc = rest[std::size_t(c.vertices[k].index)];
        const bool odd = !c.fan && (k - 2) % 2 == 1;
        const V3 nrm = odd ? Cross(b - a, cc - a) : Cross(cc - a, b - a);
        score += Dot(nrm, (a + b + cc) * (1.0f / 3) - centre);
      }
      return score;
    };
    for (int k = 0; k + 1 < rings; ++k) {
      Command c;
      // Tries one winding and, if it does not face outwards, the other. Swapping the two rings
      // reverses a strip without changing which texel belongs to which vertex. If neither scores
      // above zero, the second stays.
      for (bool flip : {false, true}) {
        c.vertices.clear();
        // Going to n inclusive with i % n closes the loop on vertex 0 while giving it the
        // right-hand u.
        for (int i = 0; i <= n; ++i) {
          const CommandVertex upper{uOf(i), vOf(k + 1), base + k * n + i % n};
          const CommandVertex lower{uOf(i), vOf(k + 2), base + (k + 1) * n + i % n};
          c.vertices.push_back(flip ? lower : upper);
          c.vertices.push_back(flip ? upper : lower);
        }
        if (normalScore(c) > 0) break;
      }
      out.push_back(std::move(c));
    }
    for (int end = 0; end < 2; ++end) {
      const int k = end == 0 ? 0 : rings - 1;
      Command c;
      c.fan = true;
      for (bool flip : {false, true}) {
        c.vertices.clear();
        c.vertices.push_back({uOf(n) * 0.5f + uOf(0) * 0.5f, vOf(end == 0 ? 0 : rows), end == 0 ? poleStart : poleEnd});
        for (int i = 0; i <= n; ++i) {
          // A fan is reversed by walking its ring backwards; u follows the same index, so the
          // texture is not mirrored.
          const int at = flip ? n - i : i;
          c.vertices.push_back({uOf(at), vOf(end == 0 ? 1 : rows - 1), base + k * n + at % n});
        }
        if (normalScore(c) > 0) break;
      }
      out.push_back(std::move(c));
    }
    // Steps over this part's ring vertices and its two closing vertices, in step with the order in
    // which Posed writes them.
    base += total;
  }
  return out;
}

// Writes the low byte first by shifting, so the file is little-endian whatever the host's byte
// order.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
void append32(std::vector<std::uint8_t>& b, std::int32_t v) {
  b.resize(b.size() + 4);
  put32(b, b.size() - 4, v);
}
// Copies the float's bits through memcpy, which avoids the undefined behaviour of reading it
// through an integer pointer.
void appendFloat(std::vector<std::uint8_t>& b, float f) {
  std::int32_t v;
  std::memcpy(&v, &f, 4);
  append32(b, v);
}
// Keeps just the low 16 bits, so vertex and st indices must stay within that range.
void append16(std::vector<std::uint8_t>& b, int v) {
  b.push_back(std::uint8_t(v & 0xFF));
  b.push_back(std::uint8_t((v >> 8) & 0xFF));
}

}  // namespace

int VertexCount(const Figure& f) {
  int n = 0;
  for (const Part& p : f.parts) n += int(p.loft.rings.size() * p.loft.rings.front().size()) + 2;
  return n;
}

// Writes the tables in sequence, noting the offset of each, and fills in the header last. Each
// frame must hold exactly VertexCount(f) vertices in Posed's order; this is not checked, and
// another count would disagree with frameSize and the frame offsets.
std::vector<std::uint8_t> EncodeMD2(const Figure& f, const std::vector<Frame>& frames, const MD2Options& options) {
  const int skin = options.skinSize;
  const std::vector<Command> commands = Commands(f, skin);
  const std::int32_t nv = VertexCount(f);
  // The st and triangle tables (for other readers), one st entry per command vertex.
  std::vector<std::array<int, 2>> st;
  std::vector<std::array<int, 6>> triangles;
  std::int32_t words = 0;
  for (const Command& c : commands) {
    const int first = int(st.size());
    const int n = int(c.vertices.size());
    for (const CommandVertex& v : c.vertices)
      st.push_back({int(std::lround(v.s * float(skin))), int(std::lround(v.t * float(skin)))});
    for (int k = 2; k < n; ++k) {
      const int a = c.fan ? 0 : k - 2, b = k - 1, cc = k;
      const bool odd = !c.fan && (k - 2) % 2 == 1;
      // Swapping the first two corners of odd strip triangles gives the table one consistent
      // winding. The strip's second triangle, k = 3, is stored as 2, 1, 3.
      const int i0 = odd ? b : a, i1 = odd ? a : b;
      triangles.push_back({c.vertices[std::size_t(i0)].index, c.vertices[std::size_t(i1)].index,
                           c.vertices[std::size_t(cc)].index, first + i0, first + i1, first + cc});
    }
    // One word for the count and three for each vertex. A strip around 8 sides has 18 vertices and
    // takes 55 words.
    words += 1 + 3 * n;
  }
  words += 1;  // the end marker
  // Scale and origin take 24 bytes and the name 16; each vertex then takes four.
  const int frameSize = 40 + 4 * nv;

  std::vector<std::uint8_t> b(68, 0);
  const std::size_t skinsAt = b.size();
  b.resize(b.size() + 64 * options.skinNames.size(), 0);
  // Copies at most 63 bytes into a zeroed field of 64, so a long name is cut but still ends in a
  // zero.
  for (std::size_t i = 0; i < options.skinNames.size(); ++i)
    std::memcpy(b.data() + skinsAt + 64 * i, options.skinNames[i].data(), std::min<std::size_t>(63, options.skinNames[i].size()));
  const std::size_t stAt = b.size();
  for (const auto& s : st) {
    append16(b, s[0]);
    append16(b, s[1]);
  }
  const std::size_t trianglesAt = b.size();
  for (const auto& t : triangles)
    for (int v : t) append16(b, v);
  const std::size_t framesAt = b.size();
  for (const Frame& fr : frames) {
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const V3& p : fr.vertices) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Each frame is quantised over its own bounding box, so its full extent uses the range 0 to
    // 255. An axis from 0 to 51 gets a scale of 0.2, and 10 is stored as 50.
    const V3 scale{(hi.x - lo.x) / 255, (hi.y - lo.y) / 255, (hi.z - lo.z) / 255};
    for (float s : {scale.x, scale.y, scale.z}) appendFloat(b, s);
    for (float t : {lo.x, lo.y, lo.z}) appendFloat(b, t);
    std::string name = fr.name.substr(0, 15);
    name.resize(16, '\0');
    b.insert(b.end(), name.begin(), name.end());
    auto quantise = [](float v, float l, float s) {
      // An axis with no extent has scale 0; it stores 0 instead of dividing, and the reader gets
      // back lo.
      return std::uint8_t(std::clamp(s > 0 ? std::lround((v - l) / s) : 0L, 0L, 255L));
    };
    for (const V3& q : fr.vertices) {
      b.push_back(quantise(q.x, lo.x, scale.x));
      b.push_back(quantise(q.y, lo.y, scale.y));
      b.push_back(quantise(q.z, lo.z, scale.z));
      b.push_back(0);
    }
  }
  const std::size_t commandsAt = b.size();
  for (const Command& c : commands) {
    const std::int32_t n = std::int32_t(c.vertices.size());
    // The sign tells the reader the kind: positive for a strip, negative for a fan. The zero after
    // the last command ends the list.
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
                                   skin,
                                   skin,
                                   frameSize,
                                   std::int32_t(options.skinNames.size()),
                                   nv,
                                   std::int32_t(st.size()),
                                   std::int32_t(triangles.size()),
                                   words,
                                   std::int32_t(frames.size()),
                                   std::int32_t(skinsAt),
                                   std::int32_t(stAt),
                                   std::int32_t(trianglesAt),
                                   std::int32_t(framesAt),
                                   std::int32_t(commandsAt),
                                   std::int32_t(b.size())};
  // Overwrites the 68 zero bytes reserved at the start, now that the offsets and the total size
  // are known.
  for (int i = 0; i < 17; ++i) put32(b, std::size_t(4 * i), header[i]);
  return b;
}

namespace {

// Repeatable noise from 0 to 1 for a texel. The arithmetic is unsigned because it is meant to
// wrap, which would be undefined for signed integers.
float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2654435761u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Fills a disc, testing the centre of each texel and clipping at the picture's edge, though not at
// an island's.
void Dot(Picture& p, float cx, float cy, float r, const Color& c) {
  for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
    for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
      if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      if (d <= r) p.at(x, y) = c;
    }
}

}  // namespace

// Paints each part's island with its base colour, grain and mark, then adds eyes or lights on top.
// The same seed gives the same skin. Texels outside the islands keep a dark shade of the first
// palette colour.
Picture PaintSkin(const Figure& f, const Palette& palette, int size, std::uint32_t seed) {
  Picture pic(size, size, Scale(palette[0], 0.5f));
  const std::vector<Island> islands = Islands(f, size);
  for (std::size_t p = 0; p < f.parts.size(); ++p) {
    const Island& is = islands[p];
    const Part& part = f.parts[p];
    const Color base = palette[std::size_t(part.colour)];
    for (int y = is.y; y < is.y + is.size; ++y)
      for (int x = is.x; x < is.x + is.size; ++x) {
        const float u = float(x - is.x) / float(is.size), v = float(y - is.y) / float(is.size);
        // Adding the part's index to the seed gives parts their own grain.
        const float grain = Fbm(float(x) / float(size), float(y) / float(size), 16, 3, seed + std::uint32_t(p));
        Color c = Scale(base, 0.82f + 0.3f * grain + 0.06f * (Hash(x, y, seed) - 0.5f));
        // A little shade toward both ends of the part.
        c = Scale(c, 1.0f - 0.18f * std::pow(std::fabs(v - 0.5f) * 2, 3.0f));
        switch (part.mark) {
          case Mark::Stripes:
            // Nine bands run down the island, slanted by one and a half bands across its width; 22
            // percent of each is darkened.
            if (std::fmod(v * 9 + u * 1.5f, 1.0f) < 0.22f) c = Scale(c, 0.62f);
            break;
          case Mark::Ribs:
            // Ribs stay within 0.3 of u = 0.5, the front of a lathed part, and leave both ends
            // plain.
            if (v > 0.2f && v < 0.8f && std::fmod(v * 7, 1.0f) < 0.4f && std::fabs(u - 0.5f) < 0.3f) c = Scale(c, 0.25f);
            break;
          case Mark::Rivets:
            if (std::fmod(u * 6, 1.0f) < 0.15f || std::fmod(v * 4, 1.0f) < 0.1f) c = Scale(c, 0.7f);
            break;
          case Mark::Scales: {
            // Odd rows are shifted by half a scale so that the arcs interlock like roof tiles.
            const float su = std::fmod(u * 10 + (int(v * 8) % 2) * 0.5f, 1.0f), sv = std::fmod(v * 8, 1.0f);
            if (std::hypot(su - 0.5f, sv - 0.2f) > 0.45f && std::hypot(su - 0.5f, sv - 0.2f) < 0.6f) c = Scale(c, 0.65f);
            break;
          }
          default: break;
        }
        pic.at(x, y) = c;
      }
    const float s = float(is.size);
    if (part.mark == Mark::Eyes) {
      // The front (+x) is the middle of a lathe's island; the eyes sit a little above the equator.
      for (float side : {-1.0f, 1.0f}) {
        const float ex = float(is.x) + s * (0.5f + side * 0.07f), ey = float(is.y) + s * 0.42f;
        Dot(pic, ex, ey, s * 0.036f, palette[4]);
      }
      // A short dark mouth below the eyes. On a 64-texel island it covers columns 29 to 33 of row
      // 38.
      for (int x = int(float(is.x) + s * 0.46f); x < int(float(is.x) + s * 0.54f); ++x)
        pic.at(x, int(float(is.y) + s * 0.6f)) = Scale(palette[3], 0.4f);
    }
    // Four dots sit at equal steps around the part's middle; on a 32-texel island their centres
    // are at 4, 12, 20 and 28.
    if (part.mark == Mark::Lights || part.mark == Mark::Rivets)
      for (int k = 0; k < 4; ++k)
        Dot(pic, float(is.x) + s * (0.125f + 0.25f * float(k)), float(is.y) + s * 0.5f, s * 0.05f, palette[4]);
  }
  return pic;
}

}  // namespace korvane::assetgen::figures
