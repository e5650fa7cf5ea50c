// The particle pictures assetgen writes: each reads back through D3DX's picture readers with
// its size and kind, stands on exact black (the effects' transparent colour) at its border,
// shows something bright inside, and the flame is warm, the rain and laser long, the glow has
// alpha.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9image.h"
#include "platform/settings/paths.h"

namespace korvane::assetgen::test {
namespace {

using d3dx9::DecodedPicture;
using d3dx9::ImageFileKind;

DecodedPicture DecodeParticle(const std::string& name) {
  std::ifstream in(std::filesystem::path(settings::ProgramDir()) / "Textures" / name, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return d3dx9::DecodePicture(bytes.data(), bytes.size());
}

int MaxChannel(std::uint32_t c) {
  return std::max({int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)});
}
int Sum(std::uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

// The brightest pixel's sum over rows y0..y1 and columns x0..x1 (fractions of the picture).
int Brightest(const d3dx9::PixelImage& p, float x0, float x1, float y0, float y1) {
  int best = 0;
  for (int y = int(y0 * float(p.height)); y < int(y1 * float(p.height)); ++y)
    for (int x = int(x0 * float(p.width)); x < int(x1 * float(p.width)); ++x) best = std::max(best, Sum(p.at(x, y)));
  return best;
}

TEST(AssetgenParticlePictures, EachStandsOnBlackAndShowsItsShape) {
  const struct {
    const char* name;
    ImageFileKind kind;
    int size;
  } cases[] = {{"snow.jpg", ImageFileKind::JPG, 64},       {"rain.jpg", ImageFileKind::JPG, 64},
               {"fliege.jpg", ImageFileKind::JPG, 64},     {"flame.jpg", ImageFileKind::JPG, 128},
               {"flame2.jpg", ImageFileKind::JPG, 128},    {"particle.jpg", ImageFileKind::JPG, 64},
               {"particle1.jpg", ImageFileKind::JPG, 64},  {"particle2.jpg", ImageFileKind::JPG, 64},
               {"particle3.jpg", ImageFileKind::JPG, 64},  {"smoke.jpg", ImageFileKind::JPG, 128},
               {"particlesmog.jpg", ImageFileKind::JPG, 256}, {"muzzle.jpg", ImageFileKind::JPG, 64},
               {"blitz.jpg", ImageFileKind::JPG, 128},     {"blitz2.jpg", ImageFileKind::JPG, 128},
               {"star.jpg", ImageFileKind::JPG, 64},       {"spark.jpg", ImageFileKind::JPG, 32},
               {"sprk.jpg", ImageFileKind::JPG, 32},       {"laser.jpg", ImageFileKind::JPG, 64},
               {"plasma.bmp", ImageFileKind::BMP, 64},     {"shine.tga", ImageFileKind::TGA, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture picture;
    ASSERT_NO_THROW(picture = DecodeParticle(c.name));
    EXPECT_EQ(picture.kind, c.kind);
    EXPECT_EQ(picture.width, c.size);
    EXPECT_EQ(picture.height, c.size);
    const d3dx9::PixelImage& p = picture.Level(0, 0);
    // Black to the eye: JPEG leaves at most a few levels beside a bright shape.
    for (int i = 0; i < c.size; ++i)
      for (std::uint32_t edge : {p.at(i, 0), p.at(0, i), p.at(i, c.size - 1), p.at(c.size - 1, i)})
        ASSERT_LE(MaxChannel(edge), 8) << i;
    EXPECT_GT(Brightest(p, 0.3f, 0.7f, 0.3f, 0.7f), 300);
  }
  // The flame is warm; rain and the laser are long and thin; the glow carries alpha.
  const d3dx9::PixelImage flame = DecodeParticle("flame.jpg").Level(0, 0);
  const std::uint32_t middle = flame.at(64, 70);
  EXPECT_GT((middle >> 16) & 0xFF, (middle & 0xFF) + 40);
  for (const char* name : {"rain.jpg", "laser.jpg"}) {
    const d3dx9::PixelImage p = DecodeParticle(name).Level(0, 0);
    EXPECT_LT(Brightest(p, 0.05f, 0.3f, 0.4f, 0.6f), 40) << name;   // beside the line
    EXPECT_GT(Brightest(p, 0.45f, 0.55f, 0.2f, 0.8f), 300) << name;  // along it
  }
  EXPECT_TRUE(DecodeParticle("shine.tga").hasAlpha);
}

}  // namespace
}  // namespace korvane::assetgen::test
