#include "tools/assetgen/plant_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

// A small deterministic generator: the same pictures on every run.
struct Dice {
  std::uint32_t state;
  explicit Dice(std::uint32_t seed) : state(seed * 2654435761u + 12345u) {}
  float operator()() {  // [0, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state >> 8) / 16777216.0f;
  }
  float between(float lo, float hi) { return lo + (hi - lo) * (*this)(); }
};

// Paints colour c over the pixels within radius r of (x, y), with a soft edge one pixel wide;
// the alpha becomes the larger of the two.
void Disc(Picture& p, float x, float y, float r, const Color& c) {
  const int x0 = std::max(0, int(std::floor(x - r - 1))), x1 = std::min(p.width - 1, int(std::ceil(x + r + 1)));
  const int y0 = std::max(0, int(std::floor(y - r - 1))), y1 = std::min(p.height - 1, int(std::ceil(y + r + 1)));
  for (int j = y0; j <= y1; ++j)
    for (int i = x0; i <= x1; ++i) {
      const float d = std::hypot(float(i) + 0.5f - x, float(j) + 0.5f - y);
      const float cover = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
      if (cover <= 0) continue;
      Color& px = p.at(i, j);
      const float a = std::max(px.a, cover);
      px = Mix(px, c, cover);
      px.a = a;
    }
}

// A blade from its base (bx, by) to its tip (tx, ty), bending sideways by `bend` at its middle,
// `width` wide at the base and pointed at the tip, darker at the base.
void Blade(Picture& p, float bx, float by, float tx, float ty, float bend, float width,
           const Color& c) {
  const float mx = (bx + tx) / 2 + bend, my = (by + ty) / 2;
  const float length = std::hypot(tx - bx, ty - by) + std::fabs(bend);
  const int steps = std::max(8, int(length * 2));
  for (int s = 0; s <= steps; ++s) {
    const float t = float(s) / float(steps), u = 1 - t;
    const float x = u * u * bx + 2 * u * t * mx + t * t * tx;
    const float y = u * u * by + 2 * u * t * my + t * t * ty;
    Disc(p, x, y, std::max(0.35f, width * 0.5f * (1 - t)), Scale(c, 0.7f + 0.3f * t));
  }
}

// Grass: `blades` blades rising from the bottom middle, fanning out.
Picture Tuft(int w, int h, int blades, Color base, Color tip, float spread, float height,
             std::uint32_t seed) {
  Picture p(w, h, Color{1, 1, 1, 0});
  Dice dice(seed);
  for (int b = 0; b < blades; ++b) {
    const float bx = float(w) * (0.5f + dice.between(-0.18f, 0.18f));
    const float lean = dice.between(-spread, spread);
    const float tall = float(h) * height * dice.between(0.55f, 1.0f);
    const float tx = std::clamp(bx + lean * float(w), 2.0f, float(w) - 3);
    const Color c = Mix(base, tip, dice());
    Blade(p, bx, float(h) - 1, tx, float(h) - tall, lean * float(w) * 0.3f,
          float(w) * dice.between(0.03f, 0.06f), c);
  }
  return p;
}

// Flowers: a few stalks, each with a head of petals round a yellow middle.
Picture Flowers(int w, int h, std::uint32_t seed) {
  Picture p = Tuft(w, h, 10, {0.3f, 0.55f, 0.2f}, {0.45f, 0.7f, 0.3f}, 0.25f, 0.55f, seed);
  Dice dice(seed + 7);
  const Color petals[] = {{0.95f, 0.35f, 0.35f}, {0.95f, 0.85f, 0.3f}, {0.75f, 0.45f, 0.9f}};
  for (int f = 0; f < 3; ++f) {
    const float bx = float(w) * (0.3f + 0.2f * float(f)), tx = bx + dice.between(-6, 6);
    const float ty = float(h) * dice.between(0.12f, 0.35f);
    Blade(p, bx, float(h) - 1, tx, ty, dice.between(-4, 4), 3, {0.3f, 0.55f, 0.2f});
    const float r = float(w) * 0.09f;
    for (int k = 0; k < 6; ++k) {
      const float a = float(k) * float(M_PI) / 3;
      Disc(p, tx + std::cos(a) * r, ty + std::sin(a) * r, r * 0.7f, petals[f]);
    }
    Disc(p, tx, ty, r * 0.55f, {0.95f, 0.75f, 0.2f});
  }
  return p;
}

// A leafy plant: a stem with pairs of oval leaves, smaller toward the top.
Picture LeafyPlant(int w, int h, Color leaf, std::uint32_t seed) {
  Picture p(w, h, Color{leaf.r, leaf.g, leaf.b, 0});  // soft leaf edges blend into leaf, not white
  Dice dice(seed);
  const float cx = float(w) / 2;
  Blade(p, cx, float(h) - 1, cx + dice.between(-3, 3), float(h) * 0.08f, 2, float(w) * 0.07f,
        {0.3f, 0.45f, 0.18f});
  const int pairs = 6;
  for (int k = 0; k < pairs; ++k) {
    const float t = (float(k) + 0.5f) / float(pairs);
    const float y = float(h) * (0.92f - 0.8f * t);
    const float reach = float(w) * 0.42f * (1.1f - 0.6f * t);
    for (float side : {-1.0f, 1.0f}) {
      const Color c = Mix(leaf, Scale(leaf, 0.7f), dice());
      // An oval leaf: discs along a line rising outward, widest in the middle.
      for (int s = 0; s <= 12; ++s) {
        const float u = float(s) / 12;
        const float r = float(w) * 0.11f * std::sin(u * float(M_PI)) * (1.1f - 0.5f * t) + 0.5f;
        Disc(p, cx + side * reach * u, y - reach * 0.45f * u, r, c);
      }
    }
  }
  return p;
}

// A tree: a trunk and a crown of leaf blobs inside an ellipse (or stacked tiers for a conifer),
// lit from the upper left.
struct TreeStyle {
  Color trunk, leafDark, leafLight;
  float crownTop, crownBottom, crownWidth;  // shares of the picture
  float trunkWidth;
  bool conifer;
};

Picture Tree(int w, int h, const TreeStyle& s, std::uint32_t seed) {
  Picture p(w, h, Color{1, 1, 1, 0});
  Dice dice(seed);
  const float cx = float(w) / 2;
  Blade(p, cx, float(h) - 1, cx + dice.between(-2, 2), float(h) * (s.crownTop + 0.1f), 0,
        float(w) * s.trunkWidth, s.trunk);
  const float top = float(h) * s.crownTop, bottom = float(h) * s.crownBottom;
  const float halfWidth = float(w) * s.crownWidth / 2;
  const int leaves = w * h / 40;
  for (int k = 0; k < leaves; ++k) {
    const float y = dice.between(top, bottom);
    const float v = (y - top) / (bottom - top);  // 0 at the top
    // The crown's half width at this height.
    const float half = s.conifer ? halfWidth * (0.15f + 0.85f * v) * (0.75f + 0.25f * std::fmod(v * 4, 1.0f))
                                 : halfWidth * std::sqrt(std::max(0.0f, 1 - (2 * v - 1) * (2 * v - 1)));
    const float x = cx + dice.between(-half, half);
    const float light = std::clamp(0.5f + (cx - x) / (4 * halfWidth) + (0.5f - v) * 0.5f +
                                       dice.between(-0.2f, 0.2f),
                                   0.0f, 1.0f);
    Disc(p, x, y, float(w) * dice.between(0.025f, 0.05f), Mix(s.leafDark, s.leafLight, light));
  }
  return p;
}

// JPEG pictures have no alpha: their plants stand on white.
void WriteOnWhite(const std::filesystem::path& root, const std::string& name, Picture p) {
  for (Color& c : p.pixels) c.a = 1;
  WriteJPEG(root, "Textures/" + name, p, 92);
}

// The older build adds its plant pictures to the scene with black as their colour key: the same
// plants on black under Textures/d3d8/, which that build looks in first. A pixel painted over the
// white ground with cover a is laid over black instead.
void WriteOnBlack(const std::filesystem::path& root, const std::string& name, Picture p) {
  for (Color& c : p.pixels) {
    const float ground = 1 - c.a;
    c = Color{std::max(0.0f, c.r - ground), std::max(0.0f, c.g - ground),
              std::max(0.0f, c.b - ground), 1};
  }
  WriteJPEG(root, "Textures/d3d8/" + name, p, 92);
}

// The plant pictures of both builds' names, each written by `write`.
void WriteKinds(const std::filesystem::path& root,
                void (*write)(const std::filesystem::path&, const std::string&, Picture)) {
  const Color grassDark{0.3f, 0.55f, 0.18f}, grassLight{0.55f, 0.8f, 0.3f};
  // Kinds 1 to 6: grass, short grass, a leafy plant (with alpha), thin blades, flowers, reeds.
  write(root, "pgrass1.jpg", Tuft(128, 128, 26, grassDark, grassLight, 0.3f, 0.95f, 11));
  write(root, "pgrass2.jpg",
        Tuft(128, 128, 34, {0.45f, 0.6f, 0.2f}, {0.7f, 0.78f, 0.35f}, 0.4f, 0.8f, 12));
  if (write == &WriteOnWhite) {
    // The TGA's alpha is all or nothing and the texels around the plant are black: the blend
    // multiplies the scene by the colour and keeps it by 1 - alpha, so a cleared texel with a
    // colour would brighten the scene along every filtered edge, a light seam round each leaf.
    Picture plant = LeafyPlant(64, 128, {0.3f, 0.62f, 0.25f}, 13);
    for (Color& c : plant.pixels) c = c.a < 0.5f ? Color{0, 0, 0, 0} : Color{c.r, c.g, c.b, 1};
    WriteTGA(root, "Textures/plant0.tga", plant, true);
  }
  write(root, "pgrass4.jpg", Tuft(64, 128, 9, grassDark, grassLight, 0.15f, 0.98f, 14));
  write(root, "pgrass5.jpg", Flowers(64, 128, 15));
  write(root, "plant1.jpg",
        Tuft(64, 256, 12, {0.35f, 0.5f, 0.2f}, {0.6f, 0.7f, 0.35f}, 0.12f, 0.98f, 16));
  // Kinds 7 to 11: a round leafy tree, a fir, a birch, a poplar and an autumn tree.
  const Color bark{0.4f, 0.28f, 0.16f};
  write(root, "tree1.jpg",
        Tree(128, 256, {bark, {0.12f, 0.35f, 0.1f}, {0.45f, 0.72f, 0.3f}, 0.05f, 0.72f, 0.9f, 0.08f, false}, 21));
  write(root, "tree2.jpg",
        Tree(128, 256, {bark, {0.06f, 0.25f, 0.12f}, {0.25f, 0.5f, 0.3f}, 0.05f, 0.9f, 0.85f, 0.07f, true}, 22));
  write(root, "tree3.jpg",
        Tree(128, 256, {{0.85f, 0.85f, 0.8f}, {0.3f, 0.5f, 0.15f}, {0.65f, 0.82f, 0.4f}, 0.06f, 0.65f, 0.75f, 0.05f, false}, 23));
  write(root, "tree4.jpg",
        Tree(128, 256, {bark, {0.15f, 0.38f, 0.12f}, {0.4f, 0.65f, 0.25f}, 0.05f, 0.85f, 0.45f, 0.06f, false}, 24));
  write(root, "tree5.jpg",
        Tree(128, 256, {bark, {0.6f, 0.25f, 0.08f}, {0.95f, 0.65f, 0.2f}, 0.05f, 0.7f, 0.9f, 0.08f, false}, 25));
}

}  // namespace

void WritePlantPictures(const std::filesystem::path& root) {
  WriteKinds(root, &WriteOnWhite);
  WriteOlderPlantPictures(root);
  // The garden's two plant fields and its billboard tree, alpha all or nothing. They multiply
  // the scene by their colour and keep the scene by 1 - alpha (source times the scene's colour,
  // plus the scene times one minus source alpha): a cleared texel must be black, or a filtered
  // edge adds its colour to the scene as a light seam.
  auto cut = [](Picture p) {
    for (Color& c : p.pixels) c = c.a < 0.5f ? Color{0, 0, 0, 0} : Color{c.r, c.g, c.b, 1};
    return p;
  };
  WriteTGA(root, "Textures/plant5.tga", cut(LeafyPlant(64, 128, {0.36f, 0.6f, 0.2f}, 17)), true);
  WriteTGA(root, "Textures/chunk_19.tga",
           cut(Tuft(128, 128, 30, {0.25f, 0.5f, 0.18f}, {0.5f, 0.75f, 0.3f}, 0.35f, 0.9f, 18)), true);
  WriteTGA(root, "Textures/tree08.tga",
           cut(Tree(128, 256, {{0.4f, 0.28f, 0.16f}, {0.1f, 0.33f, 0.1f}, {0.42f, 0.7f, 0.28f}, 0.04f, 0.75f,
                               0.92f, 0.08f, false},
                    26)),
           true);
}

void WriteOlderPlantPictures(const std::filesystem::path& root) {
  WriteKinds(root, &WriteOnBlack);
  // Kind 2 of the older build: a leafy plant, where the current build has "plant0.tga".
  WriteOnBlack(root, "pgrass3.jpg", LeafyPlant(64, 128, {0.3f, 0.62f, 0.25f}, 13));
}

}  // namespace korvane::assetgen
