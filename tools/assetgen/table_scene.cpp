#include "tools/assetgen/table_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/mesh_builder.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/synth.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr float TwoPi = 6.2831853f;
constexpr int N = SquareTextureSize;

// ---- Pictures

// A picture painted by colourOf(u, v), u and v in 0..1 across it at the pixels' corners, so that
// periodic functions of u and v tile.
template <class ColourOf>
Picture Paint(int width, int height, ColourOf colourOf) {
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.at(x, y) = colourOf(float(x) / float(width), float(y) / float(height));
  return p;
}

float Ramp(float x, float from, float to) { return std::clamp((x - from) / (to - from), 0.0f, 1.0f); }

// Distance to the nearest line of a grid with `cells` lines across, in cells.
float GridDistance(float t, float cells) {
  const float f = t * cells - std::floor(t * cells);
  return std::min(f, 1.0f - f);
}

// Boards along u, `rows` across, each with its own grain and tone, dark joints between them.
float PlankHeight(float u, float v, std::uint32_t seed, int rows) {
  const float joint = GridDistance(v, float(rows)) * 24.0f;
  return 0.6f + 0.25f * Fbm(u, v, 4, 3, seed) - 0.6f * (1.0f - Ramp(joint, 0.3f, 1.2f));
}
Picture Planks(Color light, Color dark, std::uint32_t seed, int rows) {
  return Paint(N, N, [&](float u, float v) {
    const int row = int(v * float(rows));
    const float shift = TiledNoise(float(row) / float(rows), 0.5f, rows, seed + 9);
    const float uu = u + std::floor(shift * 5.0f) / 5.0f;
    const float bend = Fbm(uu, v, 3, 4, seed);
    float ring = 0.5f + 0.5f * std::sin(TwoPi * (float(3 * rows) * v + 2.0f * bend));
    ring = ring * ring * ring;
    const float tone = 0.85f + 0.3f * TiledNoise(float(row) / float(rows), 0.25f, rows, seed + 11);
    const Color c = Scale(Mix(light, dark, 0.55f * ring + 0.3f * TiledNoise(uu, v, 128, seed + 3)), tone);
    return Scale(c, 0.35f + 0.65f * Ramp(GridDistance(v, float(rows)) * float(N) / float(rows), 0.5f, 2.5f));
  });
}

// Leather: a pebbled grain with creases and a soft sheen.
Picture Leather(Color base, std::uint32_t seed) {
  return Paint(N, N, [&](float u, float v) {
    const float pebble = Fbm(u, v, 48, 2, seed);
    const float crease = std::fabs(Fbm(u, v, 6, 3, seed + 1) - 0.5f) * 2.0f;
    const float grain = 0.75f + 0.3f * pebble - 0.25f * std::pow(1.0f - crease, 12.0f);
    return Scale(base, grain * (0.9f + 0.2f * Fbm(u, v, 2, 2, seed + 2)));
  });
}

// Metal panels with grooves and a rivet in each corner of a panel.
float PanelHeight(float u, float v, int panels) {
  const float pu = u * float(panels) - std::floor(u * float(panels));
  const float pv = v * float(panels) - std::floor(v * float(panels));
  const float edge = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv)) * float(N) / float(panels);
  const float rx = std::min(pu, 1 - pu) * float(N) / float(panels) - 7.0f;
  const float ry = std::min(pv, 1 - pv) * float(N) / float(panels) - 7.0f;
  const float rivet = std::sqrt(rx * rx + ry * ry);
  return 0.5f - 0.4f * (1.0f - Ramp(edge, 1.0f, 2.5f)) + 0.4f * (1.0f - Ramp(rivet, 1.5f, 3.0f));
}
Picture Panels(Color tint, float level, std::uint32_t seed, int panels) {
  const Picture metal = BrushedMetal(N, tint, level, seed);
  Picture p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const float h = PanelHeight(float(x) / float(N), float(y) / float(N), panels);
      p.at(x, y) = Scale(metal.at(x, y), 0.45f + 1.1f * h);
    }
  return p;
}

// Square tiles of stone with dark joints (floors), each tile its own shade.
Picture Tiles(const Field& rough, Color low, Color high, Color joint, int across, std::uint32_t seed) {
  Picture p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const float u = float(x) / float(N), v = float(y) / float(N);
      const float tile = TiledNoise(std::floor(u * float(across)) / float(across),
                                    std::floor(v * float(across)) / float(across), across, seed);
      const float edge = std::min(GridDistance(u, float(across)), GridDistance(v, float(across))) * float(N) /
                         float(across);
      const Color c = Scale(Mix(low, high, rough.at(x, y)), 0.8f + 0.35f * tile);
      p.at(x, y) = Mix(joint, c, Ramp(edge, 1.0f, 2.5f));
    }
  return p;
}

Field HeightsOf(int size, float (*height)(float, float, std::uint32_t, int), std::uint32_t seed, int n) {
  Field f(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) f.at(x, y) = height(float(x) / float(size), float(y) / float(size), seed, n);
  return f;
}

float PanelHeights(float u, float v, std::uint32_t, int panels) { return PanelHeight(u, v, panels); }

// A flag: a field in one colour, a band and a round badge in another.
Picture Banner(Color field, Color charge) {
  return Paint(128, 128, [&](float u, float v) {
    const float d = std::hypot(u - 0.5f, v - 0.5f);
    const bool band = std::fabs(v - 0.5f) < 0.07f || std::fabs(u - 0.5f) < 0.05f;
    Color c = (d < 0.2f || band) ? charge : field;
    if (d > 0.2f && d < 0.24f) c = Scale(charge, 0.6f);
    return Scale(c, 0.85f + 0.25f * Fbm(u, v, 8, 2, 77));  // woven cloth
  });
}

// A picket fence on black (the gaps, which the colour key leaves out): pointed pickets on two
// rails, seen as a strip that the scene tiles four times along each wall.
Picture Fence() {
  const int w = 256, h = 64;
  Picture p(w, h, Color{0, 0, 0});
  const Color wood{0.45f, 0.32f, 0.2f};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float u = float(x) / float(w), v = float(y) / float(h);
      const float in = float(x % 32) - 16.0f;  // across a picket, -16 ... 15
      const bool picket = std::fabs(in + 0.5f) < 10.0f && float(y) > 4.0f + std::fabs(in + 0.5f) * 0.9f;
      const bool rail = (y >= 18 && y < 24) || (y >= 46 && y < 52);
      if (!picket && !rail) continue;
      const float shade = picket ? 0.8f + 0.02f * (in + 0.5f) : 0.65f;
      p.at(x, y) = Scale(wood, shade * (0.75f + 0.5f * Fbm(u, v * 0.25f, 16, 3, 1390)));
    }
  return p;
}

// A soft ball of blue plasma on black, for a particle system that adds its picture.
Picture PlasmaBall() {
  return Paint(64, 64, [](float u, float v) {
    const float d = std::hypot(u - 0.5f + 0.5f / 64, v - 0.5f + 0.5f / 64) * 2.0f;
    const float glow = std::pow(std::max(0.0f, 1.0f - d), 1.6f);
    const float core = std::pow(std::max(0.0f, 1.0f - d * 2.2f), 2.0f);
    return Color{0.25f * glow + 0.8f * core, 0.45f * glow + 0.85f * core, glow + 0.3f * core};
  });
}

// ---- Backgrounds

// A sky from `top` down to `horizon`, clouds of `cover`, for a picture stretched over the view.
Picture SkyPicture(Color top, Color horizon, Color cloud, float cover, std::uint32_t seed) {
  return Paint(512, 384, [&](float u, float v) {
    const Color sky = Mix(top, horizon, std::pow(v, 1.5f));
    const float n = Fbm(u, v, 6, 5, seed);
    const float from = 0.62f - 0.3f * cover;
    return Mix(sky, cloud, Ramp(n, from, from + 0.12f) * (0.6f + 0.4f * v));
  });
}

// A night: a dark gradient with stars (and a nebula's glow when `glow` is above 0).
Picture NightPicture(Color top, Color bottom, Color nebula, float glow, std::uint32_t seed) {
  return Paint(512, 384, [&](float u, float v) {
    Color c = Mix(top, bottom, v);
    const float cloud = Fbm(u, v, 3, 5, seed);
    c = Mix(c, nebula, glow * Ramp(cloud, 0.45f, 0.8f));
    const float star = TiledNoise(u, v, 256, seed + 1);
    if (star > 0.93f) c = Mix(c, Color{1, 1, 0.95f}, Ramp(star, 0.93f, 0.99f));
    return c;
  });
}

// Wallpaper: stripes or a lattice of diamonds on a ground, printed a little unevenly.
Picture Wallpaper(Color ground, Color print, int repeats, bool diamonds, std::uint32_t seed) {
  return Paint(N, N, [&](float u, float v) {
    float ink;
    if (diamonds) {
      const float a = std::fabs(u * float(repeats) - std::floor(u * float(repeats)) - 0.5f);
      const float b = std::fabs(v * float(repeats) - std::floor(v * float(repeats)) - 0.5f);
      ink = 1.0f - Ramp(std::fabs(a + b - 0.35f), 0.03f, 0.06f);
    } else {
      ink = 0.5f + 0.5f * std::sin(TwoPi * float(repeats) * u);
      ink = Ramp(ink, 0.6f, 0.7f);
    }
    return Scale(Mix(ground, print, ink * 0.8f), 0.9f + 0.15f * Fbm(u, v, 16, 2, seed));
  });
}

// ---- Models

// Moves the vertices from `first` on by `by`.
void Move(Mesh& mesh, std::uint32_t first, Vec3 by) { Pose(mesh, first, {1, 1, 1}, 0, 0, by); }

// The table in its own units (placed at TablePlace, scaled by SceneScale): a top whose face lies
// at world height -0.305 over x -6.3 ... 5.1 and z -4.8 ... 9.4, so the table mirror and every
// captured place lie on it; a border around it and four legs. Materials: top, border, feet.
Mesh Table() {
  const float top = (-0.305f - TablePlace[1]) / SceneScale;
  const float cx = (-0.62f - TablePlace[0]) / SceneScale, cz = (2.34f - TablePlace[2]) / SceneScale;
  const float hx = 5.7f / SceneScale, hz = 7.1f / SceneScale;
  Mesh m;
  m.attribute = 0;
  Slab(m, {{hx - 1, hz - 1, top - 4}, {hx, hz, top - 3}, {hx, hz, top - 0.5f}, {hx - 0.5f, hz - 0.5f, top}}, hx / 3);
  m.attribute = 1;
  const float w = 4.0f, low = top - 5.0f, high = top + 0.4f;
  for (float side : {-1.0f, 1.0f}) {
    Box(m, {0, (low + high) / 2, side * (hz + w / 2)}, {hx + w, (high - low) / 2, w / 2});
    // The side bars reach a little into the end bars, so no two boxes share an edge.
    Box(m, {side * (hx + w / 2), (low + high) / 2, 0}, {w / 2, (high - low) / 2, hz + 0.05f});
  }
  m.attribute = 2;
  const float bottom = top - 72.0f, legTop = top - 3.5f;
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      Box(m, {sx * (hx - 12), (legTop + bottom + 3) / 2, sz * (hz - 12)}, {5, (legTop - bottom - 3) / 2, 5});
      Box(m, {sx * (hx - 12), bottom + 1.5f, sz * (hz - 12)}, {7, 1.5f, 7});  // the foot
    }
  Move(m, 0, {cx, 0, cz});
  return m;
}

// The mirror model: the plate's upper face, placed like the table, whose world box spans
// x -7 ... 5 and z -4 ... 8 at the table's height; the mirror takes its plane from it and draws
// its reflection on it. The texture runs as on the mirror's own quad (u from 1 at the left edge
// to 0 at the right, v from 0 at the far edge to 1 at the near one), so the reflected picture
// lies under what it reflects.
Mesh MirrorPlate() {
  const float x0 = (-7.0f - TablePlace[0]) / SceneScale, x1 = (5.0f - TablePlace[0]) / SceneScale;
  const float z0 = (-4.0f - TablePlace[2]) / SceneScale, z1 = (8.0f - TablePlace[2]) / SceneScale;
  const float y = (-0.3025f - TablePlace[1]) / SceneScale;
  const Vec3 up{0, 1, 0};
  Mesh m;
  m.Add({{x0, y, z1}, up, 1, 0});
  m.Add({{x1, y, z1}, up, 0, 0});
  m.Add({{x1, y, z0}, up, 0, 1});
  m.Add({{x0, y, z0}, up, 1, 1});
  m.Quad(0, 1, 2, 3, up);
  return m;
}

// Board body and top in their own units (at BoardPlace, load scale SceneScale). The top's face
// lies 0.003 below the cells' height -0.12 and reaches past the board on every side; the body
// is a base under it and a rim around it out to the board mirror's edges, flush with the top:
// the file and rank labels lie on it at the cells' height.
constexpr float BoardTopHalf = 46.9f, BoardRimHalf = 50.5f;
float BoardTopY() { return (-0.123f - BoardPlace[1]) / SceneScale; }

Mesh BoardBody() {
  const float base = (-0.3034f - BoardPlace[1]) / SceneScale;  // just above the table's top
  const float rim = BoardTopY(), inner = BoardTopHalf + 0.1f, H = BoardRimHalf;
  Mesh m;
  Slab(m, {{H - 0.8f, H - 0.8f, base}, {H, H, base + 0.6f}, {H, H, 3.0f}}, H);
  const float mid = (2.9f + rim) / 2, half = (rim - 2.9f) / 2, w = (H - inner) / 2;
  for (float side : {-1.0f, 1.0f}) {
    Box(m, {0, mid, side * (inner + w)}, {H, half, w});
    Box(m, {side * (inner + w), mid, 0}, {w, half, inner + 0.05f});
  }
  return m;
}

Mesh BoardTop() {
  Mesh m;
  Slab(m, {{BoardTopHalf, BoardTopHalf, 2.9f}, {BoardTopHalf, BoardTopHalf, BoardTopY()}}, BoardTopHalf);
  return m;
}

void Point(Profile& p, float r, float y, bool sharp = true) { p.push_back({r, y, sharp}); }

// A stone podium for a fire, 1.9 high: a foot, a round shaft and a bowl.
Mesh Podium() {
  Profile p;
  Point(p, 0, 0);
  Point(p, 0.45f, 0);
  Point(p, 0.45f, 0.15f);
  Point(p, 0.3f, 0.28f);
  Point(p, 0.2f, 0.36f);
  Point(p, 0.2f, 1.5f);
  Point(p, 0.3f, 1.6f);
  Point(p, 0.42f, 1.75f);
  Point(p, 0.42f, 1.9f);
  Point(p, 0.34f, 1.9f);
  Point(p, 0, 1.82f);
  Mesh m;
  Lathe(m, p, 16);
  return m;
}

// A flag on a pole, 2.4 high; the cloth reaches 0.9 along +x. Materials: pole, cloth.
Mesh Flag() {
  Profile p;
  Point(p, 0, 0);
  Point(p, 0.08f, 0);
  Point(p, 0.08f, 0.06f);
  Point(p, 0.035f, 0.1f);
  Point(p, 0.03f, 2.3f);
  AddArc(p, 0, 2.35f, 0.06f, 0.06f, -60, 90, 6);
  Mesh m;
  Lathe(m, p, 10);
  m.attribute = 1;
  Box(m, {0.48f, 1.95f, 0}, {0.45f, 0.3f, 0.012f});
  return m;
}

// Grave stones, a slab of stone 0.16 thick standing on y = 0: arched, a cross, a pointed arch.
Mesh GraveStone(int shape) {
  std::vector<std::pair<float, float>> outline;  // (z, y), anticlockwise
  if (shape == 1) {
    outline = {{-0.32f, 0}, {0.32f, 0}, {0.32f, 0.7f}};
    for (int i = 1; i < 12; ++i) {
      const float a = 3.14159265f * float(i) / 12.0f;
      outline.push_back({0.32f * std::cos(a), 0.7f + 0.32f * std::sin(a)});
    }
    outline.push_back({-0.32f, 0.7f});
  } else if (shape == 2) {
    outline = {{-0.1f, 0},     {0.1f, 0},      {0.1f, 0.75f},  {0.35f, 0.75f}, {0.35f, 0.95f},
               {0.1f, 0.95f},  {0.1f, 1.25f},  {-0.1f, 1.25f}, {-0.1f, 0.95f}, {-0.35f, 0.95f},
               {-0.35f, 0.75f}, {-0.1f, 0.75f}};
  } else {
    outline = {{-0.28f, 0}, {0.28f, 0}, {0.28f, 0.6f}, {0.14f, 0.9f}, {0, 1.05f}, {-0.14f, 0.9f}, {-0.28f, 0.6f}};
  }
  // Extruded at ten times the size (the extrusion keeps slabs at least 0.5 thick), then scaled.
  for (auto& [z, y] : outline) {
    z *= 10;
    y *= 10;
  }
  Mesh m;
  Extrude(m, outline, [](float, float) { return 0.8f; }, 0.2f, 2);
  Pose(m, 0, {0.1f, 0.1f, 0.1f}, 0, 0, {});
  return m;
}

// A square fence column with a plinth and a pyramid cap, 1.0 high.
Mesh FenceColumn() {
  Mesh m;
  Slab(m,
       {{0.2f, 0.2f, 0}, {0.2f, 0.2f, 0.15f}, {0.14f, 0.14f, 0.2f}, {0.14f, 0.14f, 0.8f}, {0.2f, 0.2f, 0.84f},
        {0.2f, 0.2f, 0.9f}, {0.05f, 0.05f, 1.0f}},
       0.5f);
  return m;
}

// ---- Sounds

// An owl: two soft, low hoots, the second longer, then a trembling third.
Signal Owl() {
  Signal s = Silence(1.9);
  VoiceShape hoot{380, 340, {320, 700, 2300}, 0.25, 0.0, 0.0, 0.06};
  AddVoice(s, 0.05, 0.35, hoot, 0.8, 501);
  hoot.f0Start = 400;
  hoot.f0End = 330;
  AddVoice(s, 0.6, 0.55, hoot, 0.9, 502);
  hoot.vibrato = 0.04;
  AddVoice(s, 1.3, 0.5, hoot, 0.7, 503);
  RemoveDc(s);
  Finish(s, 0.7, 0.04);
  return s;
}

// A songbird: a run of quick rising chirps and a falling trill.
Signal Bird() {
  Signal s = Silence(1.4);
  for (int i = 0; i < 4; ++i) AddSweep(s, 0.1 * i, 0.06, 3200 + 250 * i, 4800, 0.6, 2, 0.005);
  for (int i = 0; i < 7; ++i) AddSweep(s, 0.55 + 0.07 * i, 0.05, 5200 - 150 * i, 4200 - 150 * i, 0.5, 2, 0.004);
  AddSweep(s, 1.1, 0.2, 3600, 2900, 0.4, 2, 0.01);
  RemoveDc(s);
  Finish(s, 0.6);
  return s;
}

}  // namespace

void WriteTableScene(const std::filesystem::path& root) {
  auto jpeg = [&](const std::string& name, const Picture& p) { WriteJPEG(root, "Textures/" + name, p); };
  auto normals = [&](const std::string& name, const Field& heights, float strength) {
    jpeg(name, NormalMap(heights, strength));
  };

  // The scene's own slots and first squares: walnut frame, oak table with a darker border and
  // feet (also table design 1's border and feet), maple and walnut squares.
  const Color walnut{0.42f, 0.26f, 0.15f}, walnutDark{0.24f, 0.14f, 0.08f};
  const Color oak{0.74f, 0.56f, 0.34f}, oakDark{0.5f, 0.35f, 0.2f};
  jpeg("Rahmen1.jpg", Wood(N, walnut, walnutDark, 1301, 5));
  jpeg("Platte1.jpg", Planks(oak, oakDark, 1302, 4));
  jpeg("Border1.jpg", Wood(N, oakDark, Scale(oakDark, 0.6f), 1303, 7));
  jpeg("Fuss1.jpg", Wood(N, Scale(oakDark, 0.85f), Scale(oakDark, 0.5f), 1304, 9));
  jpeg("white.jpg", Wood(N, {0.93f, 0.84f, 0.66f}, {0.84f, 0.72f, 0.5f}, 1305, 9));
  jpeg("black.jpg", Wood(N, walnut, walnutDark, 1306, 8));

  // Board designs (squares, frames, normal maps of the frames, tops) the current build lacks.
  const Field grain = HeightsOf(N, PlankHeight, 1310, 4);
  jpeg("rahmen1a.jpg", Wood(N, {0.36f, 0.18f, 0.1f}, {0.2f, 0.09f, 0.05f}, 1311, 6));
  normals("brahmen8.jpg", grain, 6.0f);
  jpeg("white3.jpg", BrushedMetal(N, {0.86f, 0.88f, 0.9f}, 0.95f, 1312));
  jpeg("black3.jpg", BrushedMetal(N, {0.3f, 0.32f, 0.36f}, 0.6f, 1313));
  jpeg("rahmen5.jpg", Panels({0.45f, 0.47f, 0.5f}, 0.8f, 1314, 2));
  normals("brahmen5.jpg", HeightsOf(N, PanelHeights, 0, 2), 8.0f);
  jpeg("a3.jpg", Panels({0.7f, 0.72f, 0.75f}, 0.9f, 1315, 1));
  jpeg("rahmen6t.jpg", Marble(N, {0.12f, 0.24f, 0.19f}, {0.6f, 0.74f, 0.66f}, 1316, 3));
  const Field granite = StoneHeights(N, 1317), granite2 = StoneHeights(N, 1318);
  jpeg("white10.jpg", Stone(granite, {0.62f, 0.6f, 0.58f}, {0.9f, 0.88f, 0.85f}));
  jpeg("black10.jpg", Stone(granite2, {0.1f, 0.1f, 0.12f}, {0.36f, 0.36f, 0.4f}));
  const Field rough = StoneHeights(N, 1319);
  jpeg("rahmen9.jpg", Stone(rough, {0.4f, 0.37f, 0.32f}, {0.7f, 0.66f, 0.58f}));
  jpeg("rahmen0.jpg", Leather({0.45f, 0.26f, 0.13f}, 1320));
  normals("brahmen2.jpg", HeightsOf(N, PlankHeight, 1321, 3), 6.0f);
  const Field flags = StoneHeights(N, 1322);
  jpeg("platte3.jpg", Tiles(flags, {0.3f, 0.3f, 0.27f}, {0.55f, 0.54f, 0.48f}, {0.1f, 0.1f, 0.08f}, 2, 1323));
  jpeg("bucketi.jpg", Planks({0.42f, 0.3f, 0.18f}, {0.22f, 0.15f, 0.08f}, 1324, 5));
  jpeg("rahmen4.jpg", Panels({0.28f, 0.3f, 0.36f}, 0.75f, 1325, 2));
  const Field blood = StoneHeights(N, 1326);
  jpeg("rahmen6a.jpg", Stone(blood, {0.12f, 0.05f, 0.05f}, {0.4f, 0.3f, 0.27f}));
  normals("brahmen7.jpg", blood, 5.0f);
  jpeg("floor.jpg", Tiles(StoneHeights(N, 1327), {0.2f, 0.17f, 0.15f}, {0.42f, 0.36f, 0.3f}, {0.06f, 0.03f, 0.03f},
                          4, 1328));

  // Table designs.
  jpeg("platte0.jpg", Planks({0.55f, 0.25f, 0.14f}, {0.33f, 0.13f, 0.07f}, 1330, 3));
  jpeg("border0.jpg", Wood(N, {0.38f, 0.16f, 0.09f}, {0.2f, 0.08f, 0.04f}, 1331, 6));
  jpeg("fuss0.jpg", Wood(N, {0.26f, 0.13f, 0.07f}, {0.13f, 0.06f, 0.03f}, 1332, 10));
  jpeg("platte5.jpg", BrushedMetal(N, {0.62f, 0.65f, 0.7f}, 0.85f, 1333));
  jpeg("border5.jpg", BrushedMetal(N, {0.26f, 0.27f, 0.3f}, 0.6f, 1334));
  jpeg("platte6.jpg", Marble(N, {0.94f, 0.93f, 0.9f}, {0.55f, 0.55f, 0.58f}, 1335, 2));
  jpeg("border6.jpg", Marble(N, {0.45f, 0.45f, 0.47f}, {0.85f, 0.85f, 0.86f}, 1336, 4));
  const Field slate = StoneHeights(N, 1337);
  jpeg("platte2.jpg", Stone(slate, {0.16f, 0.18f, 0.2f}, {0.42f, 0.45f, 0.48f}));
  normals("floorn.jpg", slate, 5.0f);
  jpeg("border3.jpg", Stone(StoneHeights(N, 1338), {0.36f, 0.34f, 0.3f}, {0.6f, 0.57f, 0.52f}));
  jpeg("platte9.jpg", Leather({0.12f, 0.3f, 0.16f}, 1339));
  jpeg("border2.jpg", Planks({0.34f, 0.25f, 0.16f}, {0.16f, 0.11f, 0.07f}, 1340, 2));
  normals("bplatte3.jpg", flags, 5.0f);
  jpeg("platte4.jpg", Panels({0.36f, 0.4f, 0.46f}, 0.85f, 1341, 4));
  jpeg("border4.jpg", Panels({0.18f, 0.2f, 0.24f}, 0.7f, 1342, 4));
  jpeg("fuss2.jpg", BrushedMetal(N, {0.4f, 0.42f, 0.46f}, 0.7f, 1343));
  jpeg("platte7.jpg", Stone(StoneHeights(N, 1344), {0.1f, 0.04f, 0.04f}, {0.34f, 0.22f, 0.2f}));
  jpeg("border7.jpg", Stone(StoneHeights(N, 1345), {0.06f, 0.05f, 0.05f}, {0.26f, 0.22f, 0.2f}));
  jpeg("fuss7.jpg", Stone(StoneHeights(N, 1346), {0.08f, 0.06f, 0.06f}, {0.3f, 0.26f, 0.24f}));

  // The one piece material this build has alone: "Wood"'s light pieces.
  jpeg("marble17.jpg", Wood(N, {0.95f, 0.86f, 0.66f}, {0.8f, 0.66f, 0.42f}, 1350, 7));

  // Backgrounds: the tiled ones tile without seams, the stretched ones are views.
  jpeg("backg1.jpg", Wallpaper({0.55f, 0.5f, 0.4f}, {0.35f, 0.28f, 0.2f}, 8, false, 1360));
  jpeg("backg2.jpg", Marble(N, {0.82f, 0.78f, 0.7f}, {0.5f, 0.45f, 0.38f}, 1361, 3));
  jpeg("backg3.jpg", Tiles(StoneHeights(N, 1362), {0.36f, 0.33f, 0.3f}, {0.6f, 0.56f, 0.5f}, {0.15f, 0.13f, 0.12f},
                           4, 1363));
  jpeg("backg4.jpg", Wallpaper({0.16f, 0.2f, 0.32f}, {0.6f, 0.55f, 0.3f}, 4, true, 1364));
  jpeg("backg5.jpg", SkyPicture({0.18f, 0.35f, 0.7f}, {0.7f, 0.82f, 0.95f}, {1, 1, 1}, 0.4f, 1365));
  jpeg("backg6.jpg", Marble(N, {0.25f, 0.22f, 0.2f}, {0.7f, 0.62f, 0.5f}, 1366, 2));
  jpeg("backg7.jpg", Planks({0.5f, 0.34f, 0.2f}, {0.3f, 0.19f, 0.1f}, 1367, 4));
  jpeg("backg8.jpg", Stone(StoneHeights(N, 1368), {0.2f, 0.24f, 0.16f}, {0.45f, 0.5f, 0.35f}));
  jpeg("backg9.jpg", Wallpaper({0.4f, 0.08f, 0.08f}, {0.75f, 0.6f, 0.3f}, 6, true, 1369));
  jpeg("backg10.jpg", Panels({0.3f, 0.34f, 0.4f}, 0.7f, 1370, 2));
  jpeg("backg11.jpg", Leather({0.3f, 0.18f, 0.1f}, 1371));
  jpeg("backg12.jpg", SkyPicture({0.35f, 0.12f, 0.3f}, {0.98f, 0.6f, 0.25f}, {0.9f, 0.45f, 0.35f}, 0.35f, 1372));
  jpeg("backg13.jpg", NightPicture({0.0f, 0.0f, 0.05f}, {0.05f, 0.06f, 0.16f}, {0.3f, 0.1f, 0.4f}, 0.0f, 1373));
  jpeg("backg14.jpg", Wallpaper({0.78f, 0.8f, 0.72f}, {0.35f, 0.5f, 0.4f}, 10, false, 1374));
  jpeg("backg15.jpg", NightPicture({0.02f, 0.0f, 0.06f}, {0.1f, 0.02f, 0.12f}, {0.6f, 0.2f, 0.55f}, 0.8f, 1375));
  jpeg("backg16.jpg", Tiles(StoneHeights(N, 1376), {0.5f, 0.5f, 0.52f}, {0.85f, 0.85f, 0.88f}, {0.2f, 0.2f, 0.22f},
                            2, 1377));
  jpeg("backg17.jpg", Marble(N, {0.1f, 0.1f, 0.12f}, {0.7f, 0.62f, 0.4f}, 1378, 3));
  jpeg("backg18.jpg", SkyPicture({0.3f, 0.32f, 0.36f}, {0.62f, 0.64f, 0.66f}, {0.8f, 0.8f, 0.82f}, 0.75f, 1379));
  jpeg("backg19.jpg", SkyPicture({0.02f, 0.04f, 0.12f}, {0.18f, 0.2f, 0.35f}, {0.3f, 0.32f, 0.42f}, 0.3f, 1380));
  jpeg("backg20.jpg", NightPicture({0.06f, 0.02f, 0.02f}, {0.35f, 0.08f, 0.04f}, {0.7f, 0.25f, 0.05f}, 0.6f, 1381));
  jpeg("backg21.jpg", Wood(N, {0.6f, 0.45f, 0.3f}, {0.4f, 0.28f, 0.16f}, 1382, 6));

  // The graveyard's fence and the plasma of the blue magic effect, pictures only this build uses.
  WriteBMP(root, "Textures/zaun.bmp", Fence());
  jpeg("plasmablue.jpg", PlasmaBall());

  // The decorations' flags: a red and gold banner and a blue and silver one.
  jpeg("fahne1.jpg", Banner({0.6f, 0.06f, 0.05f}, {0.95f, 0.78f, 0.2f}));
  jpeg("fahne2.jpg", Banner({0.08f, 0.16f, 0.5f}, {0.85f, 0.86f, 0.9f}));

  // The models name the scene's texture slots, so the engine's slots and the models meet.
  SaveMesh(root, "Data/tisch.x", Table(),
           {{1, 1, 1, 0.3f, 20, "Platte1.jpg"}, {1, 1, 1, 0.3f, 20, "Border1.jpg"}, {1, 1, 1, 0.2f, 10, "Fuss1.jpg"}});
  SaveMesh(root, "Data/abrett3.x", BoardBody(), {{1, 1, 1, 0.4f, 20, "Rahmen1.jpg"}});
  SaveMesh(root, "Data/bretttop.x", BoardTop(), {{1, 1, 1, 0.4f, 20, "Rauch.jpg"}});
  SaveMesh(root, "Data/mirror.x", MirrorPlate(), {{0.8f, 0.8f, 0.85f, 1.0f, 60, ""}});
  SaveMesh(root, "Data/podest.x", Podium(), {{1, 1, 1, 0.1f, 8, "rahmen9.jpg"}});
  SaveMesh(root, "Data/fahne1.x", Flag(), {{1, 1, 1, 0.3f, 20, "fuss0.jpg"}, {1, 1, 1, 0.1f, 5, "fahne1.jpg"}});
  SaveMesh(root, "Data/fahne2.x", Flag(), {{1, 1, 1, 0.3f, 20, "fuss0.jpg"}, {1, 1, 1, 0.1f, 5, "fahne2.jpg"}});
  for (int i = 1; i <= 3; ++i)
    SaveMesh(root, "Data/grabstein" + std::to_string(i) + ".x", GraveStone(i), {{1, 1, 1, 0.1f, 5, "border3.jpg"}});
  SaveMesh(root, "Data/zsaeule.x", FenceColumn(), {{1, 1, 1, 0.1f, 5, "border3.jpg"}});

  WriteWave(root, "eule.wav", {Owl()});
  WriteWave(root, "bird.wav", {Bird()});
}

}  // namespace korvane::assetgen
