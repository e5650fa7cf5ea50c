// The pictures of the planet and the space station: iron plates, the starry dome, the hall's and
// the window walls' panels, deck plates with their normal map, the table's scrolling stripes,
// the five screen strips (four frames side by side each) and the stars behind the station.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "tools/assetgen/pictures.h"
#include "tools/assetgen/space_kit.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr int N = 256;

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A number 0..1 fixed by two integers and a seed.
float Hash(int x, int y, std::uint32_t seed) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, 1}; }

// Stars on black: about `density` of the pixels lit, a few bright ones with a small glow. Stars
// keep two pixels off the edges, so a tiled picture shows no cut star.
void Stars(Picture& p, float density, std::uint32_t seed, float brightness = 1) {
  for (int y = 2; y < p.height - 2; ++y)
    for (int x = 2; x < p.width - 2; ++x) {
      if (Hash(x, y, seed) > density) continue;
      const float b = std::pow(Hash(x, y, seed + 1), 3.0f) * brightness;
      const float tint = Hash(x, y, seed + 2);
      const Color c = tint < 0.3f ? Color{0.75f, 0.82f, 1} : tint > 0.85f ? Color{1, 0.85f, 0.7f} : Color{1, 1, 1};
      const float core = 0.35f + 0.65f * b;
      p.at(x, y) = Add(p.at(x, y), Scale(c, core));
      if (b > 0.45f)
        for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
          p.at(x + dx, y + dy) = Add(p.at(x + dx, y + dy), Scale(c, core * 0.35f));
    }
}

Field Heights(int size, const std::function<float(float u, float v)>& height) {
  Field f(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) f.at(x, y) = height((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  return f;
}

Picture Paint(int w, int h, const std::function<Color(float u, float v)>& colour) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = colour((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
  return p;
}

// Distance (0..0.5) from u to the nearest multiple of 1/cells, in cells.
float ToLine(float u, float cells) {
  const float f = u * cells - std::floor(u * cells);
  return std::min(f, 1 - f);
}

// Iron plates: brushed metal in a 2 x 2 grid of plates with dark seams and rivets along them.
Picture IronPlates() {
  const Picture metal = BrushedMetal(N, {0.62f, 0.64f, 0.68f}, 0.8f, 1501);
  return Paint(N, N, [&](float u, float v) {
    const float su = ToLine(u, 2), sv = ToLine(v, 2);
    float shade = 1.0f - 0.55f * (1 - Smooth(0.0f, 0.03f, std::min(su, sv)));
    // Rivets every sixteenth along the seams, a little inside them.
    const float ru = ToLine(u, 16), rv = ToLine(v, 16);
    const float nearSeamU = std::abs(su - 0.08f), nearSeamV = std::abs(sv - 0.08f);
    const float rivet = std::min(std::hypot(nearSeamU * 2, rv), std::hypot(nearSeamV * 2, ru));
    if (rivet < 0.12f) shade *= 1.25f - 1.6f * rivet;
    const float rust = Smooth(0.55f, 0.8f, Fbm(u, v, 4, 4, 1502)) * 0.35f;
    const Color base = Scale(metal.at(int(u * N) % N, int(v * N) % N), shade);
    return Mix(base, Color{0.42f, 0.28f, 0.18f}, rust);
  });
}

// The planet's dome: stars on black and a faint band of glowing gas across.
Picture StarDome() {
  Picture p(1024, 512);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float u = float(x) / float(p.width), v = float(y) / float(p.height);
      // The dome maps v linearly from overhead (0) to the horizon (1): the band crosses the sky
      // low, where the game's camera sees it over the hills.
      const float band = std::exp(-std::pow((v - 0.72f - 0.08f * std::sin(4 * Pi * u)) / 0.08f, 2.0f));
      const float gas = band * Fbm(u, v, 8, 5, 1511) * 0.5f;
      p.at(x, y) = Color{gas * 0.45f, gas * 0.3f, gas * 0.6f};
    }
  Stars(p, 0.008f, 1512);
  return p;
}

// Wall panels: a grid of panels with dark gaps, some with vents or a lamp.
Picture Panels(Color light, Color dark, int across, int up, std::uint32_t seed) {
  return Paint(N, N, [&](float u, float v) {
    const float gu = ToLine(u, float(across)), gv = ToLine(v, float(up));
    const float gap = 1 - Smooth(0.0f, 0.04f, std::min(gu, gv));
    const int cu = int(u * float(across)), cv = int(v * float(up));
    const float kind = Hash(cu, cv, seed);
    const float pu = u * float(across) - float(cu), pv = v * float(up) - float(cv);
    Color c = Scale(light, 0.9f + 0.1f * Fbm(u, v, 8, 3, seed + 1) + 0.06f * (Hash(cu, cv, seed + 2) - 0.5f));
    if (kind < 0.3f && pu > 0.2f && pu < 0.8f && pv > 0.25f && pv < 0.75f) {
      // A vent: dark slits.
      if (std::fmod(pv * 10, 1.0f) < 0.45f) c = Scale(dark, 0.6f);
    } else if (kind > 0.85f && std::hypot(pu - 0.8f, pv - 0.2f) < 0.06f) {
      c = Color{0.4f, 0.9f, 1.0f};  // a lamp
    }
    return Mix(c, dark, gap);
  });
}

// Deck plates: four plates of raised diamond tread.
Field DeckHeights() {
  return Heights(N, [](float u, float v) {
    const float seam = Smooth(0.0f, 0.03f, std::min(ToLine(u, 2), ToLine(v, 2)));
    const float du = ToLine(u + v, 16), dv = ToLine(u - v, 16);
    const float tread = Smooth(0.18f, 0.08f, std::min(du, dv) < 0.12f ? std::max(du, dv) : 0.5f);
    return seam * (0.6f + 0.3f * tread);
  });
}

Picture DeckPicture(const Field& h) {
  const Picture metal = BrushedMetal(N, {0.55f, 0.57f, 0.6f}, 0.7f, 1521);
  Picture p(N, N);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) p.at(x, y) = Scale(metal.at(x, y), 0.45f + 0.75f * h.at(x, y));
  return p;
}

// The planet table's top: bright diagonal bands of light over dark metal; they run across u,
// so shifting u sends them along the table.
Picture TableStripes() {
  return Paint(N, N, [](float u, float v) {
    const float t = std::fmod((u + v) * 4, 1.0f);
    const float glow = Smooth(0.0f, 0.08f, t) * (1 - Smooth(0.22f, 0.34f, t));
    const Color metal = Scale(Color{0.3f, 0.32f, 0.36f}, 0.85f + 0.3f * Fbm(u, v, 8, 3, 1531));
    return Mix(metal, Color{0.35f, 0.85f, 1.0f}, glow * 0.85f);
  });
}

// ---- Screens: four frames of 128 x 128 side by side; frame k at time k.
constexpr int F = 128;

Picture Strip(const std::function<Color(int frame, float x, float y)>& colour) {
  Picture p(4 * F, F);
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < F; ++y)
      for (int x = 0; x < F; ++x) {
        const float fx = (float(x) + 0.5f) / float(F), fy = (float(y) + 0.5f) / float(F);
        // A thin bezel line round every frame.
        const float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
        p.at(k * F + x, y) = edge < 0.025f ? Color{0.12f, 0.14f, 0.16f} : colour(k, fx, fy);
      }
  return p;
}

// A radar: rings and a cross on dark green, the sweep a quarter turn further each frame with its
// fading trail, and blips where it has passed.
Picture Radar() {
  return Strip([](int k, float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f, r = std::hypot(dx, dy) * 2;
    if (r > 0.96f) return Color{0.02f, 0.05f, 0.03f};
    float g = 0.08f;
    if (std::abs(std::fmod(r * 4, 1.0f) - 0.5f) > 0.46f || std::abs(dx) < 0.004f || std::abs(dy) < 0.004f) g += 0.25f;
    const float angle = std::atan2(dy, dx), sweep = float(k) * Pi / 2;
    float behind = std::fmod(sweep - angle + 4 * Pi, 2 * Pi);  // how far the sweep has passed
    g += 0.8f * std::exp(-behind * 2.5f);
    const struct {
      float a, r;
    } blips[] = {{0.6f, 0.55f}, {2.4f, 0.3f}, {4.1f, 0.75f}, {5.3f, 0.45f}};
    for (const auto& b : blips) {
      const float bx = 0.5f + 0.5f * b.r * std::cos(b.a), by = 0.5f + 0.5f * b.r * std::sin(b.a);
      const float since = std::fmod(sweep - b.a + 4 * Pi, 2 * Pi);
      if (std::hypot(x - bx, y - by) < 0.025f) g += 1.2f * std::exp(-since * 0.8f) + 0.15f;
    }
    return Color{0.25f * g, Clamp01(g), 0.35f * g};
  });
}

// Readouts: lines of glowing text-like marks that scroll up a line each frame, a bar graph below.
Picture Readouts() {
  return Strip([](int k, float x, float y) {
    Color c{0.02f, 0.04f, 0.06f};
    if (y < 0.7f) {
      const int line = int(y * 12) + k;
      const float in = y * 12 - std::floor(y * 12);
      const int mark = int(x * 24);
      const float length = 0.3f + 0.65f * Hash(line, 0, 1541);
      if (in > 0.25f && in < 0.75f && x > 0.06f && x < length && Hash(mark, line, 1542) > 0.25f &&
          x * 24 - float(mark) < 0.75f)
        c = line % 5 == 0 ? Color{1, 0.7f, 0.2f} : Color{0.35f, 1, 0.6f};
    } else if (y > 0.76f && y < 0.94f) {
      const int bar = int(x * 10);
      const float level = 0.2f + 0.8f * Hash(bar, k, 1543);
      if (x * 10 - float(bar) > 0.2f && x * 10 - float(bar) < 0.8f && (0.94f - y) / 0.18f < level)
        c = Color{0.3f, 0.7f, 1};
    }
    return c;
  });
}

// A planet turning a quarter of its surface each frame, lit from the left, on stars.
Picture TurningPlanet() {
  return Strip([](int k, float x, float y) {
    const float dx = (x - 0.5f) / 0.38f, dy = (y - 0.5f) / 0.38f, rr = dx * dx + dy * dy;
    if (rr > 1) {
      const float glow = Smooth(1.25f, 1.0f, std::sqrt(rr)) * 0.5f;
      float s = Hash(int(x * F), int(y * F), 1551) < 0.01f ? 0.8f : 0.0f;
      return Color{s + glow * 0.3f, s + glow * 0.5f, s + glow};
    }
    const float dz = std::sqrt(1 - rr);
    const float lon = std::atan2(dx, dz) / (2 * Pi) + float(k) * 0.25f, lat = std::asin(std::clamp(dy, -1.0f, 1.0f)) / Pi;
    const float land = Fbm(lon - std::floor(lon), lat + 0.5f, 4, 4, 1552);
    Color c = land > 0.52f ? Mix(Color{0.3f, 0.55f, 0.2f}, Color{0.6f, 0.5f, 0.3f}, (land - 0.52f) * 4)
                           : Color{0.1f, 0.25f, 0.6f};
    if (std::abs(lat) > 0.4f) c = Color{0.9f, 0.92f, 0.95f};
    const float light = Clamp01(0.15f + 0.85f * (-0.6f * dx - 0.3f * dy + 0.75f * dz));
    return Scale(c, light);
  });
}

// A starfield flown through: stars stream outwards from the centre, further each frame.
Picture Starfield() {
  return Strip([](int k, float x, float y) {
    Color c{0.01f, 0.01f, 0.03f};
    for (int s = 0; s < 60; ++s) {
      const float a = 2 * Pi * Hash(s, 0, 1561), speed = 0.5f + Hash(s, 1, 1561);
      const float r = std::fmod(Hash(s, 2, 1561) + float(k) * 0.08f * speed, 1.0f) * 0.75f;
      const float sx = 0.5f + r * std::cos(a), sy = 0.5f + r * std::sin(a);
      // A short streak along the way out, brighter further out.
      const float px = x - sx, py = y - sy;
      const float along = px * std::cos(a) + py * std::sin(a), across = -px * std::sin(a) + py * std::cos(a);
      const float len = 0.01f + 0.05f * r;
      if (along < 0.005f && along > -len && std::abs(across) < 0.006f) {
        const float b = (0.3f + r) * (1 + along / len);
        c = Add(c, Color{b, b, b * 1.1f});
      }
    }
    return c;
  });
}

// A warning light: a red lamp under a striped hood, bright, dim, bright, dark.
Picture WarningLight() {
  return Strip([](int k, float x, float y) {
    const float level = k == 0 ? 1.0f : k == 1 ? 0.45f : k == 2 ? 0.9f : 0.1f;
    const float r = std::hypot(x - 0.5f, y - 0.45f);
    Color c = (std::fmod((x + y) * 5, 1.0f) < 0.5f) ? Color{0.9f, 0.75f, 0.1f} : Color{0.08f, 0.08f, 0.08f};
    if (y < 0.82f && y > 0.1f && x > 0.1f && x < 0.9f) c = Color{0.1f, 0.02f, 0.02f};
    if (r < 0.28f) c = Scale(Color{1, 0.15f, 0.1f}, 0.25f + 0.75f * level * (1.2f - r * 2));
    else if (r < 0.45f && y < 0.82f && y > 0.1f) c = Add(c, Scale(Color{0.8f, 0.1f, 0.05f}, level * (0.45f - r) * 3));
    return c;
  });
}

}  // namespace

void WriteSpacePictures(const std::filesystem::path& root) {
  auto jpeg = [&](const std::string& name, const Picture& p, int quality = 90) {
    WriteJPEG(root, "Textures/" + name, p, quality);
  };
  // The platform's iron plates, the planet's dome and the table's stripes.
  jpeg("eisenb.jpg", IronPlates());
  jpeg("sky1.jpg", StarDome(), 95);
  jpeg("table5.jpg", TableStripes());
  // The station: the hall's panels, the two window walls' (cool and warm), the deck and its map.
  jpeg("env3.jpg", Panels({0.56f, 0.6f, 0.66f}, {0.16f, 0.18f, 0.22f}, 2, 2, 1571));
  jpeg("env31.jpg", Panels({0.5f, 0.58f, 0.68f}, {0.12f, 0.16f, 0.22f}, 4, 2, 1572));
  jpeg("env32.jpg", Panels({0.66f, 0.6f, 0.5f}, {0.2f, 0.17f, 0.14f}, 4, 2, 1573));
  const Field deck = DeckHeights();
  jpeg("floor2.jpg", DeckPicture(deck));
  jpeg("floor2b.jpg", NormalMap(deck, 3.0f), 95);
  // The screens and the stars behind the station, shown texel for pixel.
  jpeg("env33.jpg", Radar());
  jpeg("env34.jpg", Readouts());
  jpeg("env35.jpg", TurningPlanet());
  jpeg("env36.jpg", Starfield());
  jpeg("env37.jpg", WarningLight());
  Picture stars(128, 128);
  Stars(stars, 0.012f, 1581, 0.8f);
  jpeg("skystars.jpg", stars, 95);
}

}  // namespace korvane::assetgen
