// Pictures for the generated textures: a float RGB(A) canvas, tileable noise, and the file
// writers (JPEG through platform/vcl's encoder, BMP through its TBitmap, TGA and DDS of our own,
// uncompressed). Every writer throws WriteError naming the file it could not write.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::assetgen {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

Color Mix(const Color& x, const Color& y, float t);
Color Scale(const Color& c, float f);

struct Picture {
  int width = 0, height = 0;
  std::vector<Color> pixels;

  Picture(int w, int h, Color fill = {}) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
  Color& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  const Color& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A grey level 0..1 per pixel (heights, masks).
struct Field {
  int width = 0, height = 0;
  std::vector<float> values;

  Field(int w, int h) : width(w), height(h), values(std::size_t(w) * std::size_t(h), 0.0f) {}
  float& at(int x, int y) { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  float at(int x, int y) const { return values[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
  // Wraps around both edges, so fields made of tileable noise stay seamless.
  float wrapped(int x, int y) const {
    return at(((x % width) + width) % width, ((y % height) + height) % height);
  }
};

// Smooth value noise on the unit square that repeats with period 1 in u and v: `cells` lattice
// cells across, fixed by `seed`. Sums of these (Fbm) tile as well.
float TiledNoise(float u, float v, int cells, std::uint32_t seed);
// Octaves of TiledNoise, each with twice the cells and `gain` times the weight; result 0..1.
float Fbm(float u, float v, int cells, int octaves, std::uint32_t seed, float gain = 0.5f);

// A tangent-space normal map (x right, y up the picture, z out) from a height field; `strength`
// scales the slopes. Wraps at the edges.
Picture NormalMap(const Field& heights, float strength);

// Six square cube faces in Direct3D's order, each texel coloured by the direction it looks along
// (not normalised); a colour that depends on the direction only gives faces that meet without seams.
template <class ColourOf>
std::vector<Picture> CubeFaces(int size, ColourOf colourOf) {
  std::vector<Picture> faces;
  for (int face = 0; face < 6; ++face) {
    Picture p(size, size);
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        const float s = 2.0f * (float(i) + 0.5f) / float(size) - 1.0f;
        const float t = 2.0f * (float(j) + 0.5f) / float(size) - 1.0f;
        const float d[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
        p.at(i, j) = colourOf(d[face][0], d[face][1], d[face][2]);
      }
    faces.push_back(std::move(p));
  }
  return faces;
}

std::vector<std::uint8_t> EncodeTGA(const Picture& picture, bool alpha);
// An uncompressed 32-bit DDS: one picture, or six square cube faces in Direct3D's order
// (+X, -X, +Y, -Y, +Z, -Z). One level each.
std::vector<std::uint8_t> EncodeDDS(const std::vector<Picture>& faces, bool cube);

void WriteJPEG(const std::filesystem::path& root, const std::string& relative, const Picture& picture,
               int quality = 90);
// A 24-bit BMP made with TBitmap.
void WriteBMP(const std::filesystem::path& root, const std::string& relative, const Picture& picture);
void WriteTGA(const std::filesystem::path& root, const std::string& relative, const Picture& picture, bool alpha);
void WriteDDS(const std::filesystem::path& root, const std::string& relative, const std::vector<Picture>& faces,
              bool cube);

}  // namespace korvane::assetgen
