/*
 * Computes colours, tileable noise and normal maps in floats and turns finished pictures into file
 * bytes. Noise starts from hashed lattice values, which TiledNoise blends and Fbm sums; NormalMap
 * derives slopes from a height field. Colours stay floats until an encoder converts them through
 * Byte, the one place where they are clamped to 0..1. The JPEG, BMP, TGA and DDS writers each
 * build the whole file in memory before passing it to WriteFile.
 */
#include "tools/assetgen/pictures.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "tools/assetgen/files.h"

namespace korvane::assetgen {

namespace {

std::uint8_t Byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Wraps the coordinates first, so opposite edges share values; the second modulo is needed because
// % keeps the sign: with 4 cells, x = -1 gives -1, then 3. The hash's upper 24 bits fit a float
// exactly, which keeps the result below 1.
float Lattice(int x, int y, int cells, std::uint32_t seed) {
  x = ((x % cells) + cells) % cells;
  y = ((y % cells) + cells) % cells;
  return float(Hash(std::uint32_t(x), std::uint32_t(y), seed) >> 8) / float(1u << 24);
}

// The slope is zero at t = 0 and 1, so neighbouring cells join without a crease.
float Smooth(float t) { return t * t * (3 - 2 * t); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

// t is not clamped: beyond 0..1 the result extrapolates and may leave the colour range until Byte
// clamps it.
Color Mix(const Color& x, const Color& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Color Scale(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

float TiledNoise(float u, float v, int cells, std::uint32_t seed) {
  float x = u * float(cells), y = v * float(cells);
  // floor, not a plain cast, keeps the fractions in 0..1 for negative coordinates too. With 4
  // cells, u = 0.9375 gives x = 3.75: cell 3, fraction 0.75 smoothed to about 0.84, and right
  // neighbour 4, which Lattice wraps to 0.
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0));
  float a = Lattice(x0, y0, cells, seed), b = Lattice(x0 + 1, y0, cells, seed);
  float c = Lattice(x0, y0 + 1, cells, seed), d = Lattice(x0 + 1, y0 + 1, cells, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fbm(float u, float v, int cells, int octaves, std::uint32_t seed, float gain) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    // Doubling the cells keeps a whole number of them per period, so the sum still tiles; the
    // changed seed gives each octave its own lattice.
    sum += weight * TiledNoise(u, v, cells << o, seed + std::uint32_t(o) * 101u);
    total += weight;
    weight *= gain;
  }
  // Dividing by the summed weights keeps the result in 0..1: three octaves at gain 0.5 total 1.75.
  // At least one octave is required.
  return sum / total;
}

Picture NormalMap(const Field& h, float strength) {
  Picture out(h.width, h.height);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      float dx = (h.wrapped(x + 1, y) - h.wrapped(x - 1, y)) * 0.5f * strength;
      float dy = (h.wrapped(x, y + 1) - h.wrapped(x, y - 1)) * 0.5f * strength;
      // Picture rows grow downwards, the map's y points up the picture.
      float nx = -dx, ny = dy, nz = 1;
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Maps components from -1..1 to 0..1. Flat ground gives (0.5, 0.5, 1); dx = 1 with dy = 0
      // gives a red of about 0.15.
      out.at(x, y) = {0.5f + 0.5f * nx / len, 0.5f + 0.5f * ny / len, 0.5f + 0.5f * nz / len, 1};
    }
  return out;
}

std::vector<std::uint8_t> EncodeTGA(const Picture& p, bool alpha) {
  std::vector<std::uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  // Sizes are stored as 16 bits, low byte first: a width of 300 becomes 44, 1. Neither side may
  // exceed 65535.
  out[12] = std::uint8_t(p.width & 0xFF);
  out[13] = std::uint8_t(p.width >> 8);
  out[14] = std::uint8_t(p.height & 0xFF);
  out[15] = std::uint8_t(p.height >> 8);
  out[16] = alpha ? 32 : 24;
  out[17] = alpha ? 8 : 0;  // alpha bits; origin bottom-left
  // Starts with the last row because the header declares a bottom-left origin.
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) {
      const Color& c = p.at(x, y);
      out.push_back(Byte(c.b));
      out.push_back(Byte(c.g));
      out.push_back(Byte(c.r));
      if (alpha) out.push_back(Byte(c.a));
    }
  return out;
}

std::vector<std::uint8_t> EncodeDDS(const std::vector<Picture>& faces, bool cube) {
  // The header takes its size from the first face alone, so the list must not be empty and all
  // faces must match it.
  const Picture& first = faces.front();
  std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
  Put32(out, 124);
  Put32(out, 0x100F);  // caps, height, width, pitch and pixel format are given
  Put32(out, std::uint32_t(first.height));
  Put32(out, std::uint32_t(first.width));
  Put32(out, std::uint32_t(first.width) * 4);
  Put32(out, 0);  // depth
  Put32(out, 0);  // mip levels: one
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  // Pixel format: 32-bit RGB, X8R8G8B8.
  Put32(out, 32);
  Put32(out, 0x40);
  Put32(out, 0);
  Put32(out, 32);
  Put32(out, 0x00FF0000);
  Put32(out, 0x0000FF00);
  Put32(out, 0x000000FF);
  Put32(out, 0);
  Put32(out, cube ? 0x1008 : 0x1000);      // texture, complex for a cube
  Put32(out, cube ? 0x200 | 0xFC00 : 0);   // cube map with all six faces
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (const Picture& p : faces)
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const Color& c = p.at(x, y);
        out.push_back(Byte(c.b));
        out.push_back(Byte(c.g));
        out.push_back(Byte(c.r));
        out.push_back(0xFF);
      }
  return out;
}

void WriteJPEG(const std::filesystem::path& root, const std::string& relative, const Picture& p, int quality) {
  QImage image(p.width, p.height, QImage::Format_RGB888);
  for (int y = 0; y < p.height; ++y) {
    // Fetched per row because QImage pads rows to four bytes: 5 pixels take 16 bytes, not 15.
    uchar* row = image.scanLine(y);
    for (int x = 0; x < p.width; ++x) {
      const Color& c = p.at(x, y);
      row[3 * x] = Byte(c.r);
      row[3 * x + 1] = Byte(c.g);
      row[3 * x + 2] = Byte(c.b);
    }
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = vcl::EncodeJPEG(image, quality);
  } catch (const std::exception& e) {
    // Rethrown so that the error names the target file, which the encoder is not given.
    throw WriteError((root / relative).string() + ": " + e.what());
  }
  WriteFile(root, relative, bytes);
}

void WriteBMP(const std::filesystem::path& root, const std::string& relative, const Picture& p) {
  vcl::TBitmap bitmap(p.width, p.height, vcl::pf24bit);
  for (int y = 0; y < p.height; ++y) {
    auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
    for (int x = 0; x < p.width; ++x) {
      const Color& c = p.at(x, y);
      row[3 * x] = Byte(c.b);
      row[3 * x + 1] = Byte(c.g);
      row[3 * x + 2] = Byte(c.r);
    }
  }
  vcl::TMemoryStream stream;
  bitmap.SaveToStream(stream);
  WriteFile(root, relative, {stream.Memory(), std::size_t(stream.Size())});
}

void WriteTGA(const std::filesystem::path& root, const std::string& relative, const Picture& p, bool alpha) {
  WriteFile(root, relative, EncodeTGA(p, alpha));
}

void WriteDDS(const std::filesystem::path& root, const std::string& relative, const std::vector<Picture>& faces,
              bool cube) {
  WriteFile(root, relative, EncodeDDS(faces, cube));
}

}  // namespace korvane::assetgen
