// The textures of the vault, the pillared hall and the haunted hall: rubble and cut stone with
// their normal maps, the table's slate plate, rusty iron, the hall's medallions and door, gothic
// stone, three carpets and a skeleton cut out by alpha. Normal maps come from the same height
// fields as their pictures.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/assetgen/hall_kit.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr int N = 256;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float ToLine(float u, float cells) {
  const float f = u * cells - std::floor(u * cells);
  return std::min(f, 1 - f);
}

Field Heights(int size, const std::function<float(float u, float v)>& height) {
  Field f(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) f.at(x, y) = height((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  return f;
}

Picture Paint(int width, int height, const std::function<Color(float u, float v)>& colour) {
  Picture p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.at(x, y) = colour((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
  return p;
}

float At(const Field& f, float u, float v) {
  return f.wrapped(int(std::floor(u * float(f.width))), int(std::floor(v * float(f.height))));
}

// Rubble: irregular stones of different sizes in thick mortar (a cellular pattern).
Field RubbleHeights(std::uint32_t seed) {
  const int cells = 5;
  float px[cells][cells], py[cells][cells];
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      px[j][i] = TiledNoise(float(i) / cells + 0.013f, float(j) / cells + 0.021f, 16, seed) * 0.8f + 0.1f;
      py[j][i] = TiledNoise(float(i) / cells + 0.37f, float(j) / cells + 0.41f, 16, seed + 1) * 0.8f + 0.1f;
    }
  const Field rough = StoneHeights(N, seed + 2);
  return Heights(N, [&](float u, float v) {
    float d1 = 9, d2 = 9;
    for (int dj = -1; dj <= 1; ++dj)
      for (int di = -1; di <= 1; ++di) {
        const int ci = int(std::floor(u * cells)) + di, cj = int(std::floor(v * cells)) + dj;
        const int wi = (ci % cells + cells) % cells, wj = (cj % cells + cells) % cells;
        const float cx = (float(ci) + px[wj][wi]) / cells, cy = (float(cj) + py[wj][wi]) / cells;
        const float d = std::hypot(u - cx, v - cy) * cells;
        if (d < d1) {
          d2 = d1;
          d1 = d;
        } else if (d < d2) {
          d2 = d;
        }
      }
    const float edge = Clamp01((d2 - d1) * 4);
    return std::sqrt(edge) * (0.7f + 0.3f * At(rough, u, v));
  });
}

// Cut stone: ashlar courses with thin joints.
Field AshlarHeights(std::uint32_t seed, int courses) {
  const Field rough = StoneHeights(N, seed);
  return Heights(N, [&](float u, float v) {
    const int course = int(v * float(courses));
    const float along = u + float(course % 2) * 0.25f;
    const float joint = std::min(ToLine(v, float(courses)) * float(courses) * 14, ToLine(along, 2) * 2 * 14);
    return Clamp01(joint) * (0.75f + 0.25f * At(rough, u, v));
  });
}

Picture Shade(const Field& h, Color low, Color high, std::uint32_t seed) {
  return Paint(h.width, h.height, [&](float u, float v) {
    const float height = At(h, u, v);
    const float tint = 0.85f + 0.3f * Fbm(u, v, 4, 3, seed);
    return Scale(Mix(low, high, height), tint);
  });
}

// The table's plate: dark slate in squares with a worn lighter grain.
Field SlateHeights() {
  return Heights(N, [](float u, float v) {
    const float joint = Clamp01(std::min(ToLine(u, 2), ToLine(v, 2)) * 2 * 20);
    const float layers = 0.85f + 0.15f * Fbm(u * 0.25f, v, 8, 4, 2011);
    return joint * layers;
  });
}

// Rust over iron: dark metal with orange-brown patches and pits.
Field RustHeights() { return Heights(N, [](float u, float v) { return Fbm(u, v, 8, 5, 2021); }); }

// A medallion: a sun of rays round a boss (deko1) or a cross in a ring (deko2), gold on red.
Picture Medallion(bool cross) {
  return Paint(N, N, [cross](float u, float v) {
    const float x = u - 0.5f, y = v - 0.5f, r = std::hypot(x, y) * 2, a = std::atan2(y, x);
    const Color red{0.42f, 0.06f, 0.05f}, gold{0.85f, 0.66f, 0.25f}, dark{0.2f, 0.14f, 0.06f};
    const float grain = 0.9f + 0.1f * Fbm(u, v, 16, 3, 2031);
    if (r > 0.9f) return Scale(r > 0.96f ? dark : gold, grain);
    if (r > 0.84f) return Scale(dark, grain);
    bool on = false;
    if (cross) {
      const float w = 0.09f + 0.08f * std::max(std::fabs(x), std::fabs(y)) * 2;
      on = (std::fabs(x) < w || std::fabs(y) < w) && r < 0.72f;
      on = on || std::fabs(r - 0.76f) < 0.03f;
    } else {
      const float ray = std::fabs(std::sin(a * 8));
      on = r < 0.22f || (r < 0.25f + 0.5f * ray * ray && r > 0.24f && ray > 0.35f);
    }
    return Scale(on ? gold : red, grain);
  });
}

// The door: vertical oak planks with iron bands and studs.
Picture DoorPlanks() {
  const Picture oak = Wood(N, {0.5f, 0.34f, 0.2f}, {0.3f, 0.19f, 0.1f}, 2041, 6);
  return Paint(N, N, [&](float u, float v) {
    const int plank = int(u * 6);
    Color c = Scale(oak.at((int(v * N) + plank * 37) % N, int(u * N) % N), 0.8f + 0.08f * float(plank % 3));
    if (ToLine(u, 6) * 6 < 0.04f) c = Scale(c, 0.35f);
    for (float band : {0.18f, 0.5f, 0.82f}) {
      if (std::fabs(v - band) < 0.03f) {
        // An iron band with a stud on every plank.
        c = ToLine(u + 1.0f / 12, 6) * 6 < 0.08f ? Color{0.3f, 0.28f, 0.25f} : Color{0.14f, 0.13f, 0.12f};
      }
    }
    return c;
  });
}

// Gothic stone: ashlar with a carved band of trefoil arches across its middle.
Field GothicHeights() {
  const Field ashlar = AshlarHeights(2051, 4);
  return Heights(N, [&](float u, float v) {
    const float base = At(ashlar, u, v);
    if (v < 0.38f || v > 0.62f) return base;
    // Three small pointed arches per picture: the recess inside each is low.
    const float cu = ToLine(u + 1.0f / 6, 3) * 3;  // 0 at an arch's middle... 0.5 at its edge
    const float x = 0.5f - cu, y = (0.62f - v) / 0.24f;  // x: 0 middle, y 0 bottom, 1 top
    const float inside = y < 0.55f ? (std::fabs(x) < 0.32f ? 1.0f : 0.0f)
                                   : (std::hypot(std::fabs(x) + 0.18f, y - 0.55f) < 0.5f ? 1.0f : 0.0f);
    const float rim = y < 0.05f || y > 0.95f ? 0.9f : 0.75f;
    return inside > 0 ? 0.25f : rim;
  });
}

// A carpet: a field with a border, a medallion and small figures.
Picture Carpet(Color field, Color border, Color figure, std::uint32_t seed, bool runner) {
  return Paint(N, N, [=](float u, float v) {
    const float wool = 0.88f + 0.12f * Fbm(u, v, 32, 2, seed);
    const float edge = runner ? std::min(u, 1 - u) : std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (edge < 0.03f) return Scale(figure, wool);
    if (edge < 0.13f) {
      const float t = ToLine(runner ? v * 2 : (u < 0.13f || u > 0.87f ? v : u), 8);
      return Scale(t < 0.18f ? figure : border, wool);
    }
    if (edge < 0.145f) return Scale(figure, wool);
    const float d = (std::fabs(u - 0.5f) + std::fabs(v - 0.5f)) * 1.2f;
    if (!runner && d < 0.22f) return Scale(d < 0.1f ? figure : border, wool);
    if (runner && std::fabs(std::fmod(v * 4, 1.0f) - 0.5f) + std::fabs(u - 0.5f) < 0.16f) return Scale(border, wool);
    const float dots = (ToLine(u, 10) < 0.08f && ToLine(v, 10) < 0.08f) ? 1.0f : 0.0f;
    return Scale(dots > 0 ? figure : field, wool);
  });
}

// A skeleton lying on its back, head at the top: bone white where it is, clear (and black)
// elsewhere.
Picture Skeleton() {
  Picture p(N, N);
  auto segment = [](float u, float v, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0, t = Clamp01(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy));
    return std::hypot(u - x0 - t * dx, v - y0 - t * dy);
  };
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const float u = (float(x) + 0.5f) / N, v = (float(y) + 0.5f) / N;
      float bone = 0;
      auto mark = [&](float d, float w) { bone = std::max(bone, Clamp01((w - d) * 300)); };
      // Skull with eye holes.
      const float skull = std::hypot((u - 0.5f) / 0.075f, (v - 0.1f) / 0.085f);
      if (skull < 1) {
        const bool eye = std::hypot(u - 0.472f, v - 0.1f) < 0.018f || std::hypot(u - 0.528f, v - 0.1f) < 0.018f;
        if (!eye) bone = 1;
      }
      mark(segment(u, v, 0.47f, 0.17f, 0.53f, 0.17f), 0.02f);   // jaw
      mark(segment(u, v, 0.5f, 0.19f, 0.5f, 0.52f), 0.014f);    // spine
      for (int k = 0; k < 6; ++k) {                             // ribs
        const float ry = 0.25f + float(k) * 0.035f, w = 0.13f - float(k) * 0.008f;
        mark(segment(u, v, 0.5f, ry, 0.5f - w, ry + 0.03f), 0.007f);
        mark(segment(u, v, 0.5f, ry, 0.5f + w, ry + 0.03f), 0.007f);
      }
      mark(segment(u, v, 0.36f, 0.22f, 0.64f, 0.22f), 0.01f);  // collar bones
      mark(std::hypot((u - 0.5f) / 1.6f, v - 0.55f), 0.045f);   // pelvis
      for (float s : {-1.0f, 1.0f}) {
        const float sx = 0.5f + s * 0.14f;
        mark(segment(u, v, sx, 0.23f, sx + s * 0.03f, 0.4f), 0.011f);         // upper arm
        mark(segment(u, v, sx + s * 0.03f, 0.4f, sx - s * 0.02f, 0.55f), 0.009f);  // forearm
        mark(segment(u, v, 0.5f + s * 0.05f, 0.58f, 0.5f + s * 0.08f, 0.76f), 0.013f);  // thigh
        mark(segment(u, v, 0.5f + s * 0.08f, 0.77f, 0.5f + s * 0.09f, 0.93f), 0.011f);  // shin
        mark(segment(u, v, 0.5f + s * 0.09f, 0.94f, 0.5f + s * 0.12f, 0.96f), 0.012f);  // foot
      }
      const float shade = 0.78f + 0.22f * Fbm(u, v, 16, 3, 2061);
      p.at(x, y) = bone > 0 ? Color{0.86f * shade, 0.82f * shade, 0.7f * shade, bone} : Color{0, 0, 0, 0};
    }
  return p;
}

}  // namespace

void WriteHallPictures(const std::filesystem::path& root) {
  auto jpeg = [&](const std::string& name, const Picture& p, int quality = 90) {
    WriteJPEG(root, "Textures/" + name, p, quality);
  };
  // The vault: rubble walls, cut stone (its picture "stonew.jpg" is the materials'), the
  // table's slate and the cage's rust, each with its normal map.
  const Field rubble = RubbleHeights(2001);
  jpeg("stonewal.jpg", Shade(rubble, {0.16f, 0.14f, 0.12f}, {0.55f, 0.5f, 0.44f}, 2002));
  jpeg("stonewallb.jpg", NormalMap(rubble, 5.0f), 95);
  jpeg("stoneoldbb.jpg", NormalMap(AshlarHeights(2003, 4), 4.0f), 95);
  const Field slate = SlateHeights();
  jpeg("Platte8.jpg", Shade(slate, {0.08f, 0.08f, 0.09f}, {0.34f, 0.33f, 0.36f}, 2012));
  jpeg("bPlatte2.jpg", NormalMap(slate, 3.0f), 95);
  const Field rust = RustHeights();
  jpeg("cage.jpg", Paint(N, N, [&](float u, float v) {
         const float r = At(rust, u, v);
         return Mix(Color{0.18f, 0.17f, 0.16f}, Color{0.5f, 0.25f, 0.1f}, Clamp01((r - 0.45f) * 3));
       }));
  jpeg("dirtb.jpg", NormalMap(rust, 3.0f), 95);
  // The pillared hall: the marble's faint relief, the medallions, the door.
  jpeg("marblewb.jpg", NormalMap(Heights(N, [](float u, float v) { return 0.5f + 0.5f * Fbm(u, v, 4, 4, 2032); }), 1.5f), 95);
  jpeg("deko1.jpg", Medallion(false));
  jpeg("deko2.jpg", Medallion(true));
  jpeg("door121.jpg", DoorPlanks());
  // The haunted hall: carved stone, the runner, two carpets and the skeleton.
  jpeg("gothic14.jpg", Shade(GothicHeights(), {0.2f, 0.19f, 0.2f}, {0.62f, 0.6f, 0.58f}, 2052));
  jpeg("carpet3.jpg", Carpet({0.4f, 0.05f, 0.06f}, {0.1f, 0.08f, 0.2f}, {0.8f, 0.65f, 0.35f}, 2071, true));
  jpeg("carpet1.jpg", Carpet({0.12f, 0.16f, 0.3f}, {0.5f, 0.1f, 0.08f}, {0.85f, 0.75f, 0.5f}, 2072, false));
  jpeg("carpet2.jpg", Carpet({0.45f, 0.2f, 0.08f}, {0.15f, 0.25f, 0.15f}, {0.85f, 0.78f, 0.55f}, 2073, false));
  WriteTGA(root, "Textures/skelimg.tga", Skeleton(), true);
}

}  // namespace korvane::assetgen
