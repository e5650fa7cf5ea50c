// The textures of the room, the garden and the cellar kitchen. Normal maps come from the same
// height fields as their pictures.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"
#include "tools/assetgen/room_kit.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr int N = 256;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Distance from u to the nearest multiple of 1/cells, in cells.
float ToLine(float u, float cells) {
  const float f = u * cells - std::floor(u * cells);
  return std::min(f, 1 - f);
}

Picture Paint(const Field& h, const std::function<Color(float u, float v, float height)>& colour) {
  Picture p(h.width, h.height);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      p.at(x, y) = colour((float(x) + 0.5f) / float(h.width), (float(y) + 0.5f) / float(h.height), h.at(x, y));
  return p;
}

Field Heights(int size, const std::function<float(float u, float v)>& height) {
  Field f(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) f.at(x, y) = height((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  return f;
}

// Wall panelling: two raised panels across, one up, in frames of rails and stiles, with grain.
Field PanelHeights() {
  return Heights(N, [](float u, float v) {
    const float pu = u * 2 - std::floor(u * 2), pv = v;
    const float edge = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv));
    // The frame (0.6), a groove round the panel (0.2), the panel rising to its field (1).
    if (edge < 0.1f) return 0.6f;
    if (edge < 0.13f) return 0.2f;
    return 0.45f + 0.55f * Clamp01((edge - 0.13f) / 0.08f);
  });
}

Picture PanelPicture(const Field& h) {
  // Painted panelling, sage green, the paint thin enough to show the wood's grain a little.
  const Picture grain = Wood(N, {0.6f, 0.6f, 0.6f}, {0.45f, 0.45f, 0.45f}, 811, 16);
  const Color paint{0.56f, 0.62f, 0.5f};
  return Paint(h, [&](float u, float v, float height) {
    const float g = grain.at(int(v * N) % N, int(u * N) % N).r;  // the grain runs up the panels
    return Scale(paint, (0.72f + 0.3f * height) * (0.85f + 0.25f * g));
  });
}

// Parquet: staggered oak boards with dark joints.
Picture Parquet() {
  const Picture oak = Wood(N, {0.72f, 0.52f, 0.3f}, {0.52f, 0.34f, 0.18f}, 821, 8);
  return Paint(Field(N, N), [&](float u, float v, float) {
    const int row = int(v * 8);
    const float shift = float(row % 2) * 0.5f + float(row % 3) * 0.17f;
    const float along = u + shift;
    const float joint = std::min(ToLine(v, 8) * 8, ToLine(along, 2) * 16);
    const float tint = 0.88f + 0.12f * float((row * 7) % 5) / 4;
    Color c = Scale(oak.at(int(along * N) % N, (int(v * N) + row * 29) % N), tint);
    return joint < 0.08f ? Scale(c, 0.45f) : c;
  });
}

// The rug: a red field with a dark blue border, a lozenge in the middle and a fringe of stripes.
Picture Rug() {
  return Paint(Field(N, N), [](float u, float v, float) {
    const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    const Color red{0.55f, 0.1f, 0.08f}, blue{0.12f, 0.14f, 0.35f}, cream{0.85f, 0.75f, 0.55f};
    const float wool = 0.9f + 0.1f * Fbm(u, v, 32, 2, 831);
    if (edge < 0.02f) return Scale(cream, wool);
    if (edge < 0.1f) {
      const float t = ToLine((u < 0.1f || u > 0.9f) ? v : u, 16);
      return Scale(t < 0.15f ? cream : blue, wool);
    }
    if (edge < 0.115f) return Scale(cream, wool);
    const float d = std::fabs(u - 0.5f) + std::fabs(v - 0.5f) * 1.2f;
    if (d < 0.22f) return Scale(d < 0.12f ? cream : blue, wool);
    if (std::fabs(d - 0.3f) < 0.012f) return Scale(cream, wool);
    return Scale(red, wool * (0.92f + 0.08f * std::sin(u * 60) * std::sin(v * 60)));
  });
}

// Planks along u, `rows` of them down the picture, as heights: joints low, grain faint.
Field PlankHeights(int rows, std::uint32_t seed) {
  return Heights(N, [&](float u, float v) {
    const float joint = Clamp01(ToLine(v, float(rows)) * float(rows) * 12);
    return joint * (0.75f + 0.25f * TiledNoise(u, v * 4, 64, seed));
  });
}

// Stone blocks in courses: the cellar's walls and vault, and the stove's brick.
Field BlockHeights() {
  const Field rough = StoneHeights(N, 841);
  return Heights(N, [&](float u, float v) {
    const int course = int(v * 4);
    const float along = u + float(course % 2) * 0.25f;
    const float joint = std::min(ToLine(v, 4) * 4 * 10, ToLine(along, 2) * 2 * 10);
    const float r = rough.at(int(u * N) % N, int(v * N) % N);
    return Clamp01(joint) * (0.6f + 0.4f * r);
  });
}

// The fire atlas: 4 x 4 frames of flames on black, each a little different.
Picture FireAtlas() {
  const int cell = 128;
  Picture p(cell * 4, cell * 4);
  for (int frame = 0; frame < 16; ++frame) {
    const int ox = (frame % 4) * cell, oy = (frame / 4) * cell;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const float u = (float(x) + 0.5f) / float(cell), v = (float(y) + 0.5f) / float(cell);
        const float up = 1 - v;  // 0 at the bottom
        const float flicker = Fbm(u * 0.5f + float(frame) * 0.13f, v * 0.5f + float(frame) * 0.29f, 6, 4, 851);
        const float width = 0.42f * (1 - up) + 0.05f;
        const float sway = (flicker - 0.5f) * 0.25f * up;
        const float across = std::fabs(u - 0.5f - sway) / width;
        float heat = Clamp01(1 - across) * Clamp01(1.1f - up * (0.9f + 0.6f * flicker)) * Clamp01(v * 8);
        heat = std::pow(heat, 0.8f);
        // Embers along the bottom.
        const float embers = Clamp01((v - 0.85f) * 7) * Fbm(u, v, 12, 2, 853 + std::uint32_t(frame));
        const float t = Clamp01(heat + embers * 0.6f);
        p.at(ox + x, oy + y) = Color{Clamp01(t * 1.6f), Clamp01(t * t * 1.2f), Clamp01(t * t * t * 0.6f)};
      }
  }
  return p;
}

// A cobweb: light strands on black, spokes from the top left corner and sagging rings.
Picture Cobweb() {
  Picture p(N, N);
  const float cx = 0.05f, cy = 0.05f;
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const float u = (float(x) + 0.5f) / N, v = (float(y) + 0.5f) / N;
      const float dx = u - cx, dy = v - cy, r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      const float spokes = 1 - Clamp01(ToLine(a / (Pi / 2), 9) * 9 * r * 14);
      const float ring = 1 - Clamp01(ToLine(r + 0.02f * std::sin(a * 18), 14) * 14 * 5);
      const float fade = Clamp01((1.1f - r) * 1.5f) * Clamp01(r * 20);
      const float s = Clamp01(std::max(spokes, ring * 0.8f)) * fade;
      p.at(x, y) = Color{s * 0.9f, s * 0.9f, s * 0.92f};
    }
  return p;
}

}  // namespace

void WriteRoomPictures(const std::filesystem::path& root) {
  auto jpeg = [&](const std::string& name, const Picture& p, int quality = 90) {
    WriteJPEG(root, "Textures/" + name, p, quality);
  };
  // The room: panelling with its normal map, parquet, the rug.
  const Field panels = PanelHeights();
  jpeg("wall0.jpg", PanelPicture(panels));
  jpeg("wall0b.jpg", NormalMap(panels, 4.0f), 95);
  jpeg("room1f.jpg", Parquet());
  jpeg("room12.jpg", Rug());
  // The garden: weathered wood, grass, mountain rock, stone, the table's marble and its map.
  const Field weathered = PlankHeights(4, 861);
  const Picture silver = Wood(N, {0.6f, 0.55f, 0.47f}, {0.38f, 0.33f, 0.27f}, 862, 5);
  jpeg("wood.jpg", Paint(weathered, [&](float u, float v, float h) {
         return Scale(silver.at(int(u * N) % N, int(v * N) % N), 0.55f + 0.45f * h);
       }));
  jpeg("ggrass.jpg", Paint(Field(N, N), [](float u, float v, float) {
         const float n = Fbm(u, v, 16, 4, 871), blades = TiledNoise(u, v, 128, 872);
         return Mix(Color{0.2f, 0.38f, 0.12f}, Color{0.45f, 0.62f, 0.25f}, Clamp01(0.6f * n + 0.4f * blades));
       }));
  const Field rock = StoneHeights(N, 881);
  jpeg("berg.jpg", Paint(rock, [](float u, float v, float h) {
         const Color stone = Mix(Color{0.32f, 0.3f, 0.28f}, Color{0.62f, 0.58f, 0.52f}, h);
         const float moss = Clamp01((Fbm(u, v, 4, 3, 882) - 0.5f) * 4);
         return Mix(stone, Color{0.3f, 0.38f, 0.2f}, moss * 0.6f);
       }));
  jpeg("stone8.jpg", Stone(StoneHeights(N, 891), {0.24f, 0.23f, 0.21f}, {0.52f, 0.5f, 0.46f}));
  jpeg("watermarble.jpg", Marble(N, {0.56f, 0.66f, 0.63f}, {0.2f, 0.3f, 0.32f}, 901, 3));
  jpeg("woodn.jpg", NormalMap(Heights(N, [](float u, float v) { return Fbm(u, v * 0.25f, 8, 3, 902); }), 2.0f), 95);
  // The cellar: stone blocks and their map, the table's planks' map, the fire and the cobweb.
  const Field blocks = BlockHeights();
  jpeg("room3.jpg", Paint(blocks, [](float u, float v, float h) {
         const Color c = Mix(Color{0.3f, 0.26f, 0.22f}, Color{0.62f, 0.55f, 0.46f}, h);
         return Scale(c, 0.85f + 0.2f * Fbm(u, v, 3, 2, 911));
       }));
  jpeg("walln.jpg", NormalMap(blocks, 5.0f), 95);
  jpeg("30an.jpg", NormalMap(PlankHeights(5, 1324), 4.0f), 95);
  jpeg("fire.jpg", FireAtlas());
  jpeg("spider.jpg", Cobweb());
  // Leaves for the models' crowns and the room's plant: dark and light blobs.
  jpeg("leaves.jpg", Paint(Field(N, N), [](float u, float v, float) {
         const float n = Fbm(u, v, 24, 3, 921), spots = TiledNoise(u, v, 64, 922);
         return Mix(Color{0.1f, 0.28f, 0.08f}, Color{0.42f, 0.66f, 0.24f}, Clamp01(n * 0.7f + spots * spots * 0.6f));
       }));
}

}  // namespace korvane::assetgen
