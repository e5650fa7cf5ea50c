#include "tools/assetgen/textures.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {
constexpr float Pi = 3.14159265f;
}  // namespace

// Marble: a base colour crossed by veins that bend with the noise.
Picture Marble(int size, Color base, Color vein, std::uint32_t seed, int veins) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      float turbulence = Fbm(u, v, 4, 5, seed);
      float s = std::sin(2 * Pi * (float(veins) * (u + v) + 3.0f * turbulence));
      float veinWeight = std::pow(1.0f - std::fabs(s), 6.0f);
      float shade = 0.92f + 0.16f * Fbm(u, v, 8, 3, seed + 7);
      p.at(x, y) = Scale(Mix(base, vein, veinWeight * 0.85f), shade);
    }
  return p;
}

// Wood: grain running along u, rings bent by noise, fine fibres.
Picture Wood(int size, Color light, Color dark, std::uint32_t seed, int rings) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      float bend = Fbm(u, v, 3, 4, seed);
      float ring = 0.5f + 0.5f * std::sin(2 * Pi * (float(rings) * v + 2.5f * bend));
      ring = std::pow(ring, 3.0f);
      float fibre = TiledNoise(u, v, 64, seed + 3) * 0.5f + TiledNoise(u * 1.0f, v, 128, seed + 5) * 0.5f;
      Color c = Mix(light, dark, 0.65f * ring + 0.35f * fibre * fibre);
      p.at(x, y) = c;
    }
  return p;
}

// Stone: a field of rough noise with darker cracks where a ridged noise is low.
Field StoneHeights(int size, std::uint32_t seed) {
  Field h(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      float rough = Fbm(u, v, 8, 5, seed);
      float ridge = std::fabs(Fbm(u, v, 4, 3, seed + 11) - 0.5f) * 2.0f;
      float crack = std::clamp(ridge * 8.0f, 0.0f, 1.0f);
      h.at(x, y) = std::clamp(rough * (0.4f + 0.6f * crack), 0.0f, 1.0f);
    }
  return h;
}

Picture Stone(const Field& heights, Color low, Color high) {
  Picture p(heights.width, heights.height);
  for (int y = 0; y < heights.height; ++y)
    for (int x = 0; x < heights.width; ++x) p.at(x, y) = Mix(low, high, heights.at(x, y));
  return p;
}

// Brushed metal: streaks along u, a faint sheen across.
Picture BrushedMetal(int size, Color tint, float level, std::uint32_t seed) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = float(x) / float(size), v = float(y) / float(size);
      // The long streaks stretch a few noise cells across the whole width; blending the stretch
      // with its copy one width earlier makes the two edges meet.
      float along = TiledNoise(u * 0.03125f, v, 128, seed) * (1 - u) + TiledNoise((u - 1) * 0.03125f, v, 128, seed) * u;
      float streak = along * 0.6f + TiledNoise(u, v, 256, seed + 1) * 0.4f;
      float sheen = 0.5f + 0.5f * std::cos(2 * Pi * (u + 0.3f * Fbm(u, v, 2, 2, seed + 2)));
      p.at(x, y) = Scale(tint, level * (0.82f + 0.12f * streak + 0.1f * sheen));
    }
  return p;
}

namespace {

// Clouds: noise above a threshold, `cover` the share of the sky they take.
float CloudAmount(float u, float v, int cells, std::uint32_t seed, float cover) {
  float n = Fbm(u, v, cells, 5, seed);
  return std::clamp((n - (1.0f - cover)) * 3.0f, 0.0f, 1.0f);
}

// The dome: u around the horizon (tiles), v from overhead (0) to the horizon (1). The dome is
// drawn adding its colour to the sky box behind it, so it is a layer of clouds on black: black
// adds nothing, and the clouds fade out towards the horizon, where the box's own clouds are.
Picture SkyDome() {
  Picture p(512, 256);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      float u = float(x) / float(p.width), v = float(y) / float(p.height);
      float t = std::clamp((v - 0.55f) / 0.4f, 0.0f, 1.0f);
      float fade = 1.0f - t * t * (3 - 2 * t);
      // The clouds stretch towards the horizon; the noise repeats around it.
      float cloud = CloudAmount(u, v * 0.5f, 6, 31, 0.45f) * fade;
      p.at(x, y) = Scale(Color{0.55f, 0.55f, 0.56f}, cloud);
    }
  return p;
}

// The sky box: "skyb2.jpg" lies on five faces in four different turns (three sides, the top and
// the bottom) and "skyb3.jpg" on the sixth, a side. Pictures that meet themselves along every edge
// in all those turns must show the same all along their borders, so both are an even blue whose
// clouds, shading and sun fade out before the border: the faces meet without a seam.
Picture SkyBoxFace(bool sun) {
  const Color blue{0.45f, 0.63f, 0.9f}, cloudLow{0.8f, 0.83f, 0.88f}, cloudHigh{0.98f, 0.98f, 0.99f};
  Picture p(256, 256);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The border pixels lie exactly on the face's edges.
      float u = float(x) / float(p.width - 1), v = float(y) / float(p.height - 1);
      float border = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
      float t = std::clamp(border / 0.24f, 0.0f, 1.0f);
      float inside = t * t * (3 - 2 * t);
      float n = Fbm(u, v, 5, 5, sun ? 43 : 41);
      float cloud = std::clamp((n * inside - 0.52f) * 3.5f, 0.0f, 1.0f);
      Color sky = Scale(blue, 1.0f + 0.08f * inside * (Fbm(u, v, 2, 3, 47) - 0.5f));
      Color c = Mix(sky, Mix(cloudLow, cloudHigh, std::clamp((n - 0.52f) * 4, 0.0f, 1.0f)), cloud * 0.9f);
      if (sun) {
        float dx = u - 0.5f, dy = v - 0.42f;
        float d = std::sqrt(dx * dx + dy * dy);
        float glow = std::exp(-d * d / 0.003f) + 0.4f * std::exp(-d * d / 0.03f);
        c = Mix(c, Color{1.0f, 0.97f, 0.85f}, std::clamp(glow * inside, 0.0f, 1.0f));
      }
      p.at(x, y) = c;
    }
  return p;
}

// The metal cube map: a bright sky above, a dark floor below, two soft lights; the colour is a
// function of the direction only, so the six faces meet without seams.
Color MetalEnvironment(float x, float y, float z) {
  float len = std::sqrt(x * x + y * y + z * z);
  x /= len, y /= len, z /= len;
  Color floor{0.18f, 0.17f, 0.16f}, horizon{0.65f, 0.66f, 0.7f}, sky{0.85f, 0.88f, 0.95f};
  Color c = y < 0 ? Mix(horizon, floor, std::pow(-y, 0.5f)) : Mix(horizon, sky, std::pow(y, 0.7f));
  auto light = [&](float lx, float ly, float lz, float sharpness) {
    float d = std::max(0.0f, x * lx + y * ly + z * lz);
    return std::pow(d, sharpness);
  };
  float glow = light(0.48f, 0.8f, -0.36f, 60.0f) + 0.6f * light(-0.6f, 0.5f, 0.62f, 30.0f);
  return Mix(c, Color{1, 1, 1}, std::clamp(glow, 0.0f, 1.0f));
}

std::vector<Picture> MetalCube(int size) {
  std::vector<Picture> faces;
  for (int face = 0; face < 6; ++face) {
    Picture p(size, size);
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        float s = 2.0f * (float(i) + 0.5f) / float(size) - 1.0f;
        float t = 2.0f * (float(j) + 0.5f) / float(size) - 1.0f;
        // Direct3D's cube faces: the direction each texel looks along.
        float d[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
        p.at(i, j) = MetalEnvironment(d[face][0], d[face][1], d[face][2]);
      }
    faces.push_back(std::move(p));
  }
  return faces;
}

}  // namespace

void WriteTextures(const std::filesystem::path& root) {
  const int n = SquareTextureSize;
  // Design 0, "Classic": maple and walnut squares, a walnut frame.
  WriteJPEG(root, "Textures/white1.jpg", Wood(n, {0.93f, 0.8f, 0.58f}, {0.78f, 0.6f, 0.38f}, 101, 9));
  WriteJPEG(root, "Textures/black1.jpg", Wood(n, {0.45f, 0.27f, 0.15f}, {0.24f, 0.13f, 0.07f}, 202, 7));
  WriteJPEG(root, "Textures/tex1.jpg", Wood(n, {0.5f, 0.31f, 0.17f}, {0.28f, 0.15f, 0.08f}, 303, 5));
  // Design 2, "Metal": brushed steel squares and the reflection cube.
  WriteJPEG(root, "Textures/white3a.jpg", BrushedMetal(n, {0.9f, 0.92f, 0.95f}, 0.95f, 404));
  WriteJPEG(root, "Textures/black3a.jpg", BrushedMetal(n, {0.55f, 0.58f, 0.62f}, 0.5f, 505));
  WriteDDS(root, "Textures/metal1.dds", MetalCube(CubeFaceSize), true);
  // Piece material 0: a light marble grain drawn over the white pieces.
  WriteJPEG(root, "Textures/white0.jpg", Marble(n, {0.96f, 0.95f, 0.92f}, {0.62f, 0.6f, 0.58f}, 606, 2));
  // Sky of the garden: the dome and the box sides, one of them with the sun.
  WriteJPEG(root, "Textures/sky3.jpg", SkyDome());
  WriteJPEG(root, "Textures/skyb2.jpg", SkyBoxFace(false), 95);
  WriteJPEG(root, "Textures/skyb3.jpg", SkyBoxFace(true), 95);
  // Ground of the planet landscape and its normal map.
  Field ground = StoneHeights(n, 707);
  WriteJPEG(root, "Textures/env41.jpg", Stone(ground, {0.3f, 0.24f, 0.2f}, {0.72f, 0.6f, 0.5f}));
  WriteJPEG(root, "Textures/env41n.jpg", NormalMap(ground, 6.0f), 95);
}

}  // namespace korvane::assetgen
