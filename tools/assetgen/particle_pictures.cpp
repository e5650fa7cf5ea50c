#include "tools/assetgen/particle_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Smooth(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// A picture of size x size from shade(u, v) with u, v in -1..1 (v up); the colour is scaled
// by its own alpha, so that what is transparent is black, and it fades to black at the border.
Picture Paint(int size, const std::function<Color(float u, float v)>& shade) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = 2 * (float(x) + 0.5f) / float(size) - 1;
      const float v = 1 - 2 * (float(y) + 0.5f) / float(size);
      Color c = shade(u, v);
      // Everything fades out before the border, so that the file keeps it black there.
      const float a = Clamp01(c.a) * (1 - Smooth(0.7f, 0.85f, std::max(std::fabs(u), std::fabs(v))));
      c = Color{Clamp01(c.r) * a, Clamp01(c.g) * a, Clamp01(c.b) * a, a};
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) c = Color{0, 0, 0, 0};
      p.at(x, y) = c;
    }
  return p;
}

// Falls from 1 in the middle to 0 at radius r.
float Radial(float u, float v, float r) { return Clamp01(1 - std::sqrt(u * u + v * v) / r); }

// A soft round glow of colour `core` in the middle turning to `rim`.
Picture Glow(int size, Color core, Color rim, float sharpness) {
  return Paint(size, [=](float u, float v) {
    const float g = Radial(u, v, 0.95f);
    Color c = Mix(rim, core, std::pow(g, 0.7f));
    c.a = std::pow(g, sharpness);
    return c;
  });
}

// Soft, cloudy puff: a round falloff broken up by tileable noise.
Picture Puff(int size, Color tint, float level, std::uint32_t seed) {
  return Paint(size, [=](float u, float v) {
    const float n = Fbm(u * 0.5f + 0.5f, v * 0.5f + 0.5f, 4, 4, seed);
    const float d = std::sqrt(u * u + v * v) + 0.35f * (n - 0.5f);
    const float g = 1 - Smooth(0.15f, 0.92f, d);
    Color c = Scale(tint, level * (0.75f + 0.5f * n));
    c.a = g;
    return c;
  });
}

// A candle-like flame: a teardrop, white-yellow at its core, orange, red at the rim.
Picture Flame(int size, float roundness) {
  return Paint(size, [=](float u, float v) {
    // The drop is widest low down and tapers to a tip at the top.
    const float y = (v + 0.78f) / 1.6f;  // 0 at the bottom, 1 at the tip
    if (y < 0 || y > 1) return Color{0, 0, 0, 0};
    const float half = 0.62f * std::pow(std::sin(Pi * std::pow(y, 0.55f + roundness)), 0.9f) + 1e-3f;
    const float d = std::fabs(u) / half;
    const float body = 1 - Smooth(0.55f, 1.0f, d);
    const float heat = Clamp01((1 - d) * (1.15f - 0.6f * y));
    const Color red{0.75f, 0.12f, 0.02f}, orange{1.0f, 0.55f, 0.08f}, core{1.0f, 0.97f, 0.78f};
    Color c = heat < 0.5f ? Mix(red, orange, heat * 2) : Mix(orange, core, (heat - 0.5f) * 2);
    c.a = body * Smooth(0.0f, 0.12f, y) * (1 - Smooth(0.85f, 1.0f, y));
    return c;
  });
}

// A star of `points` rays with a glowing middle.
Picture Star(int size, int points, Color colour, float rayWidth, float glow) {
  return Paint(size, [=](float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    const float angle = std::atan2(v, u);
    const float ray = std::pow(std::fabs(std::cos(angle * float(points) / 2)), 1.0f / rayWidth);
    const float rays = ray * Clamp01(1 - r / 0.95f);
    const float centre = std::pow(Radial(u, v, glow), 2.0f);
    Color c = Mix(colour, Color{1, 1, 1}, centre);
    c.a = Clamp01(rays * 1.2f + centre);
    return c;
  });
}

// A lightning fork: a jagged bolt from top to bottom with two branches.
Picture Lightning(int size, Color colour, std::uint32_t seed) {
  // The bolt's x at height t (0 top .. 1 bottom) for a path starting at x0 and drifting.
  const auto path = [seed](float t, float x0, float drift, std::uint32_t s) {
    float x = x0 + drift * t;
    float amplitude = 0.35f;
    for (int octave = 0; octave < 4; ++octave) {
      x += amplitude * (TiledNoise(0.37f * float(octave + 1), t * 0.999f, 4 << octave, seed + s) - 0.5f);
      amplitude *= 0.5f;
    }
    return x;
  };
  return Paint(size, [=](float u, float v) {
    const float t = (1 - v) / 2;
    float light = 0;
    const auto stroke = [&](float x, float width, float weight) {
      const float d = std::fabs(u - x);
      light = std::max(light, weight * (std::exp(-d * d / (width * width)) +
                                        0.35f * std::exp(-d * d / (16 * width * width))));
    };
    stroke(path(t, 0, 0, 1), 0.035f, 1);
    if (t > 0.3f) stroke(path(t, 0.0f, 0.9f * (t - 0.3f) / t, 2), 0.025f, 0.8f * (1 - (t - 0.3f) / 0.7f));
    if (t > 0.55f) stroke(path(t, 0.0f, -1.0f * (t - 0.55f) / t, 3), 0.02f, 0.7f * (1 - (t - 0.55f) / 0.45f));
    Color c = Mix(colour, Color{1, 1, 1}, Clamp01(light - 0.4f) * 1.6f);
    c.a = Clamp01(light) * Smooth(0.0f, 0.08f, t) * (1 - Smooth(0.92f, 1.0f, t));
    return c;
  });
}

// A long beam: a bright core along v with a coloured glow, fading at both ends.
Picture Beam(int size, Color colour) {
  return Paint(size, [=](float u, float v) {
    const float core = std::exp(-u * u / 0.004f), glow = std::exp(-u * u / 0.06f);
    Color c = Mix(colour, Color{1, 1, 1}, core);
    c.a = Clamp01(core + 0.7f * glow) * (1 - Smooth(0.7f, 0.98f, std::fabs(v)));
    return c;
  });
}

// A plasma ball: a white-cyan core in a violet shell with tendrils around it.
Picture Plasma(int size) {
  return Paint(size, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v), angle = std::atan2(v, u);
    const float core = std::pow(Radial(u, v, 0.45f), 1.5f);
    const float shell = std::exp(-(r - 0.55f) * (r - 0.55f) / 0.01f);
    const float n = TiledNoise(angle / (2 * Pi) + 0.5f, r * 0.5f, 8, 77);
    const float tendrils = std::pow(std::fabs(std::sin(angle * 7 + 6 * r + 4 * n)), 12.0f) *
                           Clamp01(1 - r / 0.95f);
    Color c = Mix(Color{0.55f, 0.2f, 1.0f}, Color{0.6f, 1.0f, 1.0f}, Clamp01(core * 1.5f));
    c = Mix(c, Color{1, 1, 1}, std::pow(core, 2.0f));
    c.a = Clamp01(core + 0.8f * shell + 0.6f * tendrils);
    return c;
  });
}

// A snow flake: six thin arms with side twigs and a soft middle.
Picture Flake(int size) {
  return Paint(size, [](float u, float v) {
    const float r = std::sqrt(u * u + v * v), angle = std::atan2(v, u);
    // Distance to the nearest arm (every 60 degrees) across the arm.
    const float sector = std::fmod(angle + 2 * Pi, Pi / 3);
    const float across = r * std::sin(std::min(sector, Pi / 3 - sector));
    const float arm = std::exp(-across * across / 0.0025f) * Clamp01(1 - r / 0.8f);
    // Twigs at two thirds of each arm.
    const float twigs = std::exp(-std::pow(r - 0.5f, 2.0f) / 0.003f) *
                        std::exp(-std::pow(std::min(sector, Pi / 3 - sector) - 0.3f, 2.0f) / 0.02f);
    Color c{0.9f, 0.95f, 1.0f};
    c.a = Clamp01(arm + 0.6f * twigs + std::pow(Radial(u, v, 0.3f), 2.0f));
    return c;
  });
}

// A rain drop's streak: a thin vertical line, brightest low down.
Picture Streak(int size) {
  return Paint(size, [](float u, float v) {
    // Wide enough to stay a line when a drop is a few pixels large.
    const float line = std::exp(-u * u / 0.03f);
    const float along = Smooth(-0.95f, -0.4f, v) * (1 - Smooth(0.6f, 0.95f, v)) * (0.6f + 0.4f * (1 - v) / 2);
    Color c{0.75f, 0.85f, 1.0f};
    c.a = line * along;
    return c;
  });
}

// A fly from above: a dark grey body, a lighter head and two pale wings.
Picture Fly(int size) {
  return Paint(size, [](float u, float v) {
    const auto ellipse = [&](float cx, float cy, float rx, float ry, float turn) {
      const float x = u - cx, y = v - cy;
      const float xr = x * std::cos(turn) + y * std::sin(turn), yr = -x * std::sin(turn) + y * std::cos(turn);
      return 1 - Smooth(0.8f, 1.0f, std::sqrt(xr * xr / (rx * rx) + yr * yr / (ry * ry)));
    };
    const float body = ellipse(0, -0.1f, 0.16f, 0.42f, 0), head = ellipse(0, 0.4f, 0.15f, 0.13f, 0);
    const float wings = std::max(ellipse(-0.32f, 0.05f, 0.3f, 0.14f, -0.5f), ellipse(0.32f, 0.05f, 0.3f, 0.14f, 0.5f));
    Color c = Mix(Color{0.75f, 0.8f, 0.85f}, Color{0.3f, 0.27f, 0.22f}, std::max(body, head));
    c = Mix(c, Color{0.55f, 0.1f, 0.08f}, head * 0.6f);  // red eyes
    c.a = std::max({body, head, 0.7f * wings});
    return c;
  });
}

// The candle's glow, with an alpha falloff of its own.
Picture Shine(int size) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = 2 * (float(x) + 0.5f) / float(size) - 1, v = 2 * (float(y) + 0.5f) / float(size) - 1;
      const float g = std::pow(Radial(u, v, 1.0f), 2.2f);
      p.at(x, y) = Color{1.0f * g, 0.78f * g, 0.45f * g, g};
    }
  return p;
}

}  // namespace

void WriteParticlePictures(const std::filesystem::path& root) {
  const auto jpeg = [&](const char* name, const Picture& picture) {
    WriteJPEG(root, std::string("Textures/") + name, picture, 92);
  };
  jpeg("snow.jpg", Flake(64));
  jpeg("rain.jpg", Streak(64));
  jpeg("fliege.jpg", Fly(64));
  jpeg("flame.jpg", Flame(128, 0.0f));
  jpeg("flame2.jpg", Flame(128, 0.6f));
  jpeg("particle.jpg", Glow(64, Color{1, 0.95f, 0.8f}, Color{1, 0.45f, 0.1f}, 1.6f));
  jpeg("particle1.jpg", Glow(64, Color{0.9f, 0.95f, 1}, Color{0.3f, 0.45f, 1}, 1.8f));
  jpeg("particle2.jpg", Glow(64, Color{0.85f, 0.95f, 1}, Color{0.2f, 0.5f, 0.9f}, 1.4f));
  jpeg("particle3.jpg", Glow(64, Color{1, 0.9f, 1}, Color{0.7f, 0.2f, 1}, 1.2f));
  jpeg("smoke.jpg", Puff(128, Color{0.78f, 0.78f, 0.8f}, 1.0f, 11));
  jpeg("particlesmog.jpg", Puff(256, Color{0.85f, 0.86f, 0.9f}, 0.9f, 29));
  jpeg("muzzle.jpg", Star(64, 8, Color{1, 0.6f, 0.15f}, 0.35f, 0.45f));
  jpeg("blitz.jpg", Lightning(128, Color{0.45f, 0.6f, 1}, 5));
  jpeg("blitz2.jpg", Lightning(128, Color{0.75f, 0.45f, 1}, 9));
  jpeg("star.jpg", Star(64, 4, Color{1, 0.95f, 0.7f}, 0.18f, 0.3f));
  jpeg("spark.jpg", Star(32, 6, Color{1, 0.7f, 0.3f}, 0.4f, 0.45f));
  jpeg("sprk.jpg", Star(32, 4, Color{0.8f, 0.9f, 1}, 0.25f, 0.35f));
  jpeg("laser.jpg", Beam(64, Color{1, 0.15f, 0.1f}));
  WriteBMP(root, "Textures/plasma.bmp", Plasma(64));
  WriteTGA(root, "Textures/shine.tga", Shine(64), true);
}

}  // namespace korvane::assetgen
