#include "tools/assetgen/materials.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr int N = SquareTextureSize;

// An even colour with a faint mottle, for lacquered or plain surfaces.
Picture Lacquer(int size, Color base, float mottle, std::uint32_t seed) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = float(x) / float(size), v = float(y) / float(size);
      p.at(x, y) = Scale(base, 1.0f + mottle * (Fbm(u, v, 4, 4, seed) - 0.5f));
    }
  return p;
}

// Hammered iron: a dark metal whose shallow dents catch the light, over a fine grain.
Picture HammeredIron(int size, Color tint, std::uint32_t seed) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = float(x) / float(size), v = float(y) / float(size);
      const float dents = Fbm(u, v, 6, 4, seed), grain = Fbm(u, v, 32, 2, seed + 1);
      p.at(x, y) = Scale(tint, 0.62f + 0.55f * dents * dents + 0.12f * grain);
    }
  return p;
}

// Coloured glass: a clear tint whose depth swells and fades, with thin bright streaks.
Picture Glass(int size, Color tint, std::uint32_t seed) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = float(x) / float(size), v = float(y) / float(size);
      const float depth = Fbm(u, v, 3, 3, seed);
      const float streak = std::pow(std::max(0.0f, std::sin(6.2831853f * (3 * u + 2 * Fbm(u, v, 2, 2, seed + 1)))), 24.0f);
      p.at(x, y) = Mix(Scale(tint, 0.7f + 0.5f * depth), Color{1, 1, 1}, 0.5f * streak);
    }
  return p;
}

// Patina over bronze: green-blue verdigris in the hollows, worn metal on the rises.
Picture Antique(int size, std::uint32_t seed) {
  const Field h = StoneHeights(size, seed);
  Picture p(size, size);
  const Color bronze{0.55f, 0.38f, 0.2f}, verdigris{0.3f, 0.52f, 0.45f};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = float(x) / float(size), v = float(y) / float(size);
      const float wear = std::clamp((h.at(x, y) - 0.35f) * 2.5f, 0.0f, 1.0f);
      p.at(x, y) = Scale(Mix(verdigris, bronze, wear), 0.85f + 0.3f * Fbm(u, v, 8, 3, seed + 2));
    }
  return p;
}

// A small room or sky seen from a shiny piece: floor, horizon and sky colours, two soft lights.
struct Surroundings {
  Color floor, horizon, sky, light;
};

std::vector<Picture> ReflectionCube(const Surroundings& s) {
  return CubeFaces(CubeFaceSize, [&](float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len, y /= len, z /= len;
    Color c = y < 0 ? Mix(s.horizon, s.floor, std::pow(-y, 0.5f)) : Mix(s.horizon, s.sky, std::pow(y, 0.7f));
    auto lamp = [&](float lx, float ly, float lz, float sharpness) {
      return std::pow(std::max(0.0f, x * lx + y * ly + z * lz), sharpness);
    };
    const float glow = lamp(0.48f, 0.8f, -0.36f, 60.0f) + 0.6f * lamp(-0.6f, 0.5f, 0.62f, 30.0f);
    return Mix(c, s.light, std::clamp(glow, 0.0f, 1.0f));
  });
}

}  // namespace

void WriteMaterials(const std::filesystem::path& root) {
  auto jpeg = [&](const char* name, const Picture& p, int quality = 90) {
    WriteJPEG(root, std::string("Textures/") + name, p, quality);
  };
  // Classical: a white marble under reflections.
  jpeg("weissm.jpg", Marble(N, {0.97f, 0.96f, 0.94f}, {0.7f, 0.69f, 0.68f}, 811, 3));
  // Modern: one pale lacquer for both colours (the pieces' material colours set them apart).
  jpeg("modern.jpg", Lacquer(N, {0.86f, 0.87f, 0.9f}, 0.12f, 812));
  // Black's extra texture of three materials whose base is one for both colours: a dark
  // antique gold, so Black's pieces stay darker than White's under a bright lamp.
  jpeg("gold2.jpg", BrushedMetal(N, {0.42f, 0.32f, 0.13f}, 0.9f, 813), 97);
  // Wood: maple and walnut; old wood: weathered oak with a fine light grain over it.
  jpeg("test2.jpg", Wood(N, {0.9f, 0.76f, 0.52f}, {0.74f, 0.55f, 0.33f}, 814, 11));
  jpeg("marbp2.jpg", Wood(N, {0.36f, 0.21f, 0.11f}, {0.18f, 0.1f, 0.05f}, 815, 8));
  jpeg("woodm.jpg", Wood(N, {0.62f, 0.5f, 0.36f}, {0.4f, 0.3f, 0.2f}, 816, 6));
  jpeg("test0.jpg", Wood(N, {0.95f, 0.9f, 0.8f}, {0.8f, 0.72f, 0.6f}, 817, 14));
  // Iron, modern iron, silver.
  // Iron, the default material: the base is light because the colour's extra texture multiplies
  // it and the materials are grey; white ends as pale iron, black as near-black iron.
  // Black's stone is this iron too, drawn by its normal map alone (no material colour): a
  // darker grey, far enough below the light stone; White's extra texture lifts Iron back.
  jpeg("eisen.jpg", HammeredIron(N, {0.5f, 0.51f, 0.54f}, 818));
  jpeg("eisenmodw.jpg", HammeredIron(N, {1.5f, 1.5f, 1.54f}, 819));
  jpeg("eisenmodb.jpg", HammeredIron(N, {0.14f, 0.14f, 0.16f}, 820));
  jpeg("metalm.jpg", BrushedMetal(N, {0.74f, 0.76f, 0.8f}, 0.85f, 821));
  jpeg("metal2.jpg", BrushedMetal(N, {0.3f, 0.31f, 0.34f}, 0.8f, 822));
  jpeg("metalw.jpg", BrushedMetal(N, {0.94f, 0.95f, 0.98f}, 1.0f, 823));
  // Gold: a gold sand with dark green marble; the white reflection texture is a warm marble that
  // the environments use as a floor too.
  const Field sand = StoneHeights(N, 824);
  jpeg("sand.jpg", Stone(sand, {0.7f, 0.52f, 0.22f}, {0.98f, 0.82f, 0.45f}));
  jpeg("marbp3a.jpg", Marble(N, {0.12f, 0.2f, 0.16f}, {0.5f, 0.62f, 0.55f}, 825, 3));
  jpeg("marble15.jpg", Marble(N, {0.92f, 0.86f, 0.76f}, {0.66f, 0.56f, 0.46f}, 826, 2));
  // Marble and golden marble.
  jpeg("marble13.jpg", Marble(N, {0.95f, 0.95f, 0.96f}, {0.55f, 0.56f, 0.6f}, 827, 4));
  jpeg("marbp4.jpg", Marble(N, {0.1f, 0.1f, 0.11f}, {0.62f, 0.62f, 0.64f}, 828, 3));
  jpeg("marmorg.jpg", Marble(N, {0.93f, 0.83f, 0.58f}, {0.6f, 0.45f, 0.18f}, 829, 3));
  // Stone (the light one a wall of the environments too), old stone, coloured stone; the normal
  // maps from the same heights as their pictures.
  const Field stone = StoneHeights(N, 830);
  jpeg("stonew.jpg", Stone(stone, {0.74f, 0.73f, 0.69f}, {0.98f, 0.97f, 0.94f}));
  jpeg("stonebb.jpg", NormalMap(stone, 5.0f), 95);
  const Field old = StoneHeights(N, 831);
  jpeg("stoneold.jpg", Stone(old, {0.5f, 0.46f, 0.38f}, {0.82f, 0.77f, 0.66f}));
  jpeg("stoneold2.jpg", Stone(old, {0.16f, 0.15f, 0.13f}, {0.42f, 0.39f, 0.34f}));
  jpeg("stoneoldb.jpg", NormalMap(old, 7.0f), 95);
  jpeg("stoneclw.jpg", Stone(StoneHeights(N, 832), {0.62f, 0.4f, 0.3f}, {0.93f, 0.72f, 0.58f}));
  jpeg("stoneclb.jpg", Stone(StoneHeights(N, 833), {0.05f, 0.09f, 0.15f}, {0.16f, 0.25f, 0.36f}));
  // Coloured glass: blue, green, amber.
  jpeg("glass1.jpg", Glass(N, {0.35f, 0.55f, 0.95f}, 834));
  jpeg("glass2.jpg", Glass(N, {0.35f, 0.85f, 0.5f}, 835));
  jpeg("glass3.jpg", Glass(N, {1.0f, 0.86f, 0.6f}, 836));
  // Antique bronze, with a grey and a smoke for its extra textures.
  jpeg("1024a.jpg", Antique(2 * N, 837));
  // White's extra texture over the dark bronze: nearly white, so White's pieces show light.
  jpeg("gray.jpg", Lacquer(N, {0.97f, 0.97f, 0.97f}, 0.2f, 838));
  jpeg("rauch.jpg", Lacquer(N, {0.25f, 0.24f, 0.26f}, 0.5f, 839));

  // Reflections of the shiny materials: a warm studio, a wooden room, a darker silver room, a
  // cool studio, and two skies for the glass.
  const Color white{1, 1, 1};
  // Classical's black pieces: a bright material times this cube, so a dark gloss (a dim room
  // with two bright lamps) keeps them black and shiny.
  WriteDDS(root, "Textures/glanz4.dds",
           ReflectionCube({{0.03f, 0.03f, 0.03f}, {0.1f, 0.1f, 0.11f}, {0.18f, 0.18f, 0.2f}, white}), true);
  WriteDDS(root, "Textures/3.dds",
           ReflectionCube({{0.24f, 0.14f, 0.07f}, {0.6f, 0.42f, 0.26f}, {0.82f, 0.7f, 0.55f}, {1, 0.94f, 0.8f}}), true);
  WriteDDS(root, "Textures/metal1s.dds",
           ReflectionCube({{0.03f, 0.03f, 0.04f}, {0.12f, 0.12f, 0.14f}, {0.2f, 0.2f, 0.24f}, {0.5f, 0.5f, 0.52f}}),
           true);
  WriteDDS(root, "Textures/glanz1.dds",
           ReflectionCube({{0.14f, 0.16f, 0.2f}, {0.6f, 0.66f, 0.74f}, {0.86f, 0.9f, 0.98f}, white}), true);
  WriteDDS(root, "Textures/2.dds",
           ReflectionCube({{0.1f, 0.22f, 0.14f}, {0.62f, 0.8f, 0.7f}, {0.55f, 0.75f, 0.98f}, white}), true);
  // The toned glass's black pieces: a smoky room, so the glass shows dark.
  WriteDDS(root, "Textures/1.dds",
           ReflectionCube({{0.04f, 0.03f, 0.02f}, {0.16f, 0.13f, 0.1f}, {0.2f, 0.2f, 0.24f}, {0.5f, 0.45f, 0.4f}}), true);
}

}  // namespace korvane::assetgen
