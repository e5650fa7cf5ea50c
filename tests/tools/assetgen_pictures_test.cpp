// The pictures assetgen writes beside the program: each reads back through the program's own
// readers (platform/vcl's bitmap and JPEG, D3DX's picture readers and texture loaders) with the
// size and kind expected, the heightmaps carry the heights the scenes rely on, and the tiled
// textures have no seam. A contact sheet of them is saved for a person to look at.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9image.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/tools/sky_box_faces.h"
#include "tests/tools/file_bytes.h"

namespace korvane::assetgen::test {
namespace {

namespace fs = std::filesystem;
using d3dx9::DecodedPicture;
using d3dx9::ImageFileKind;

fs::path Bin() { return settings::ProgramDir(); }

DecodedPicture Decode(const std::string& relative) {
  auto bytes = korvane::test::FileBytes(Bin() / relative);
  return d3dx9::DecodePicture(bytes.data(), bytes.size());
}

int Red(std::uint32_t argb) { return int((argb >> 16) & 0xFF); }
int Green(std::uint32_t argb) { return int((argb >> 8) & 0xFF); }
int Blue(std::uint32_t argb) { return int(argb & 0xFF); }

struct PictureCase {
  const char* file;
  ImageFileKind kind;
  int width, height;
  bool cube, alpha;
};
const PictureCase pictures[] = {
    {"Textures/h2.jpg", ImageFileKind::JPG, 11, 11, false, false},
    {"Textures/hm1.jpg", ImageFileKind::JPG, 64, 64, false, false},
    {"Textures/testramp.bmp", ImageFileKind::BMP, 16, 16, false, false},
    {"Textures/white1.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black1.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/tex1.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white3a.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black3a.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white0.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/sky3.jpg", ImageFileKind::JPG, 512, 256, false, false},
    {"Textures/skyb2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/skyb3.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/env41.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/env41n.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/metal1.dds", ImageFileKind::DDS, 64, 64, true, false},
    // The image arrays' plants and trees.
    {"Textures/pgrass1.jpg", ImageFileKind::JPG, 128, 128, false, false},
    {"Textures/pgrass2.jpg", ImageFileKind::JPG, 128, 128, false, false},
    {"Textures/plant0.tga", ImageFileKind::TGA, 64, 128, false, true},
    {"Textures/pgrass4.jpg", ImageFileKind::JPG, 64, 128, false, false},
    {"Textures/pgrass5.jpg", ImageFileKind::JPG, 64, 128, false, false},
    {"Textures/plant1.jpg", ImageFileKind::JPG, 64, 256, false, false},
    {"Textures/tree1.jpg", ImageFileKind::JPG, 128, 256, false, false},
    {"Textures/tree2.jpg", ImageFileKind::JPG, 128, 256, false, false},
    {"Textures/tree3.jpg", ImageFileKind::JPG, 128, 256, false, false},
    {"Textures/tree4.jpg", ImageFileKind::JPG, 128, 256, false, false},
    {"Textures/tree5.jpg", ImageFileKind::JPG, 128, 256, false, false},
    // The 2D board's piece strips.
    {"Textures/fig2d0.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d1.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d2.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d3.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d4.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d5.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d6.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d7.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d8.bmp", ImageFileKind::BMP, 768, 64, false, false},
    {"Textures/fig2d9w.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d9s.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d10w.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d10s.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d11w.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d11s.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d12w.bmp", ImageFileKind::BMP, 384, 64, false, false},
    {"Textures/fig2d12s.bmp", ImageFileKind::BMP, 384, 64, false, false},
    // The piece materials and their reflections.
    {"Textures/weissm.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/modern.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/gold2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/test2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marbp2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/woodm.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/test0.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/eisen.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/eisenmodw.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/eisenmodb.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/metalm.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/metal2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/metalw.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/sand.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marbp3a.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marble15.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marble13.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marbp4.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/marmorg.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stonew.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stonebb.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stoneold.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stoneold2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stoneoldb.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stoneclw.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/stoneclb.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/glass1.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/glass2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/glass3.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/gray.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/rauch.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/1024a.jpg", ImageFileKind::JPG, 512, 512, false, false},
    {"Textures/glanz4.dds", ImageFileKind::DDS, 64, 64, true, false},
    {"Textures/3.dds", ImageFileKind::DDS, 64, 64, true, false},
    {"Textures/metal1s.dds", ImageFileKind::DDS, 64, 64, true, false},
    {"Textures/glanz1.dds", ImageFileKind::DDS, 64, 64, true, false},
    {"Textures/2.dds", ImageFileKind::DDS, 64, 64, true, false},
    {"Textures/1.dds", ImageFileKind::DDS, 64, 64, true, false},
    // The board designs' squares and base textures.
    {"Textures/white2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/test1.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white4.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black4.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white11.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black11.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white11b.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black11b.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/board4.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white9.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black9.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/border8.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white6.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black6.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/rahmen2.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white5.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black5.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/bucket.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white7.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black7.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/bPlatte4.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/white8.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/black8.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Textures/rahmen6.jpg", ImageFileKind::JPG, 256, 256, false, false},
    {"Test/box.tga", ImageFileKind::TGA, 64, 64, false, true},
    {"Test/grid.dds", ImageFileKind::DDS, 32, 32, false, false},
};

TEST(AssetPictures, EveryPictureReadsWithItsSizeAndKind) {
  for (const PictureCase& c : pictures) {
    SCOPED_TRACE(c.file);
    DecodedPicture p;
    ASSERT_NO_THROW(p = Decode(c.file));
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.cube, c.cube);
    EXPECT_EQ(p.hasAlpha, c.alpha);
    EXPECT_EQ(p.levels.size(), c.cube ? 6u : 1u);
  }
}

// The image arrays multiply the scene by their pictures: around the plant a JPEG is white (which
// leaves the scene as it is) and the TGA transparent, and each plant stands on the bottom edge.
TEST(AssetPictures, PlantPicturesStandOnTheirBottomEdgeOnWhiteOrNothing) {
  for (const char* file : {"pgrass1.jpg", "pgrass2.jpg", "plant0.tga", "pgrass4.jpg", "pgrass5.jpg",
                           "plant1.jpg", "tree1.jpg", "tree2.jpg", "tree3.jpg", "tree4.jpg", "tree5.jpg"}) {
    SCOPED_TRACE(file);
    const DecodedPicture p = Decode(std::string("Textures/") + file);
    ASSERT_FALSE(p.levels.empty());
    const d3dx9::PixelImage& image = p.levels[0];
    const bool tga = p.kind == ImageFileKind::TGA;
    auto background = [&](std::uint32_t argb) {
      return tga ? (argb >> 24) == 0 : Red(argb) > 240 && Green(argb) > 240 && Blue(argb) > 240;
    };
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_TRUE(background(image.at(corner & 1 ? image.width - 1 : 0, corner & 2 ? image.height - 1 : 0)))
          << corner;
    // The bottom row's middle holds the plant's stem or blades, the top row's middle less of it.
    int bottom = 0, top = 0;
    for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
      bottom += !background(image.at(x, image.height - 1));
      top += !background(image.at(x, 0));
    }
    EXPECT_GT(bottom, 0);
    EXPECT_GT(bottom, top);
  }
}

TEST(AssetPictures, JpegsAndBitmapsReadThroughTheWindowsGraphics) {
  for (const PictureCase& c : pictures) {
    if (c.kind != ImageFileKind::JPG && c.kind != ImageFileKind::BMP) continue;
    SCOPED_TRACE(c.file);
    std::unique_ptr<vcl::TGraphic> graphic;
    if (c.kind == ImageFileKind::JPG) graphic = std::make_unique<vcl::TJPEGImage>();
    else graphic = std::make_unique<vcl::TBitmap>();
    ASSERT_NO_THROW(graphic->LoadFromFile((Bin() / c.file).string()));
    EXPECT_EQ(graphic->Width(), c.width);
    EXPECT_EQ(graphic->Height(), c.height);
  }
}

class AssetTextures : public d3d9::NullDeviceTest {};

TEST_F(AssetTextures, TexturesAndTheCubeMapLoadIntoTheDevice) {
  for (const char* file : {"Textures/white1.jpg", "Textures/env41n.jpg", "Test/box.tga", "Test/grid.dds"}) {
    SCOPED_TRACE(file);
    d3d9::IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(d3dx9::D3DXCreateTextureFromFile(device, (Bin() / file).string().c_str(), &texture), d3d9::D3D_OK)
        << d3dx9::LastTextureError();
    texture->Release();
  }
  d3d9::IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(d3dx9::D3DXCreateCubeTextureFromFile(device, (Bin() / "Textures/metal1.dds").string().c_str(), &cube),
            d3d9::D3D_OK)
      << d3dx9::LastTextureError();
  d3d9::D3DSURFACE_DESC desc;
  cube->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 64u);
  cube->Release();
}

TEST(AssetPictures, HeightmapsHoldTheHeightsTheScenesExpect) {
  // The board is flat.
  DecodedPicture board = Decode("Textures/h2.jpg");
  for (std::uint32_t p : board.levels[0].pixels) EXPECT_LE(Red(p), 2);

  // The test ramp is exact: red 16 per column, green 16 per row.
  DecodedPicture ramp = Decode("Textures/testramp.bmp");
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint32_t p = ramp.levels[0].at(x, y);
      ASSERT_EQ(Red(p), 16 * x) << x << "," << y;
      ASSERT_EQ(Green(p), 16 * y) << x << "," << y;
      ASSERT_EQ(Blue(p), 0);
    }
  }

  // The landscape: a low hollow where the board and table stand (around pixel 28.5, 44.5, so
  // the ground stays under the board at y = 0.8 with 0.1 per step from y = -0.1), hills beyond.
  DecodedPicture land = Decode("Textures/hm1.jpg");
  int highest = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      int h = Red(land.levels[0].at(x, y));
      highest = std::max(highest, h);
      if (std::hypot(x - 28.5, y - 44.5) < 6) {
        EXPECT_LE(h, 6) << x << "," << y;
      }
    }
  EXPECT_GE(highest, 120);
}

// The step from the last column (row) to the first, against the mean step between neighbours
// inside the picture.
double SeamRatio(const d3dx9::PixelImage& img, bool columns) {
  auto lum = [&](int x, int y) {
    std::uint32_t p = columns ? img.at(x, y) : img.at(y, x);
    return 0.3 * Red(p) + 0.59 * Green(p) + 0.11 * Blue(p);
  };
  int n = columns ? img.height : img.width, last = (columns ? img.width : img.height) - 1;
  double seam = 0, inside = 0;
  for (int i = 0; i < n; ++i) {
    seam += std::fabs(lum(last, i) - lum(0, i));
    for (int k = 0; k < last; ++k) inside += std::fabs(lum(k + 1, i) - lum(k, i)) / last;
  }
  return seam / std::max(inside, 1.0);
}

TEST(AssetPictures, TiledTexturesHaveNoSeams) {
  for (const char* file : {"Textures/white1.jpg", "Textures/black1.jpg", "Textures/tex1.jpg", "Textures/white0.jpg",
                           "Textures/white3a.jpg", "Textures/env41.jpg", "Textures/env41n.jpg",
                           "Textures/marble13.jpg", "Textures/eisen.jpg", "Textures/stonebb.jpg",
                           "Textures/glass1.jpg", "Textures/1024a.jpg", "Textures/gold2.jpg", "Textures/white2.jpg", "Textures/black2.jpg", "Textures/test1.jpg", "Textures/white4.jpg", "Textures/black4.jpg", "Textures/white11.jpg", "Textures/black11.jpg", "Textures/white11b.jpg", "Textures/black11b.jpg", "Textures/board4.jpg", "Textures/white9.jpg", "Textures/black9.jpg", "Textures/border8.jpg", "Textures/white6.jpg", "Textures/black6.jpg", "Textures/rahmen2.jpg", "Textures/white5.jpg", "Textures/black5.jpg", "Textures/bucket.jpg", "Textures/white7.jpg", "Textures/black7.jpg", "Textures/bPlatte4.jpg", "Textures/white8.jpg", "Textures/black8.jpg", "Textures/rahmen6.jpg"}) {
    SCOPED_TRACE(file);
    DecodedPicture p = Decode(file);
    EXPECT_LT(SeamRatio(p.levels[0], true), 2.0);
    EXPECT_LT(SeamRatio(p.levels[0], false), 2.0);
  }
  // The dome's texture wraps around the horizon.
  EXPECT_LT(SeamRatio(Decode("Textures/sky3.jpg").levels[0], true), 2.0);
}

// The dome is drawn adding its colour to the sky box: over the box's mean colour most of the
// sky must keep its blue, and the horizon row adds nothing.
TEST(AssetPictures, TheDomeAddsCloudsWithoutWashingTheSkyOut) {
  const DecodedPicture boxPicture = Decode("Textures/skyb2.jpg"), domePicture = Decode("Textures/sky3.jpg");
  const d3dx9::PixelImage& box = boxPicture.levels[0];
  const d3dx9::PixelImage& dome = domePicture.levels[0];
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) {
      const std::uint32_t p = box.at(x, y);
      r += Red(p), g += Green(p), b += Blue(p);
    }
  const double n = double(box.width) * box.height;
  int white = 0;
  for (int y = 0; y < dome.height; ++y)
    for (int x = 0; x < dome.width; ++x) {
      const std::uint32_t p = dome.at(x, y);
      if (r / n + Red(p) > 250 && g / n + Green(p) > 250 && b / n + Blue(p) > 250) ++white;
    }
  EXPECT_LT(white, dome.width * dome.height / 5);
  for (int x = 0; x < dome.width; ++x) EXPECT_LT(Red(dome.at(x, dome.height - 1)), 16) << x;
}

// The design's squares are also the 2D board's: light and dark must stay far apart in brightness.
TEST(AssetPictures, LightAndDarkSquaresOfEveryDesignStandApart) {
  const char* pairs[][2] = {{"white1", "black1"},   {"white2", "black2"},   {"white3a", "black3a"},
                            {"white4", "black4"},   {"white11", "black11"}, {"white11b", "black11b"},
                            {"white9", "black9"},   {"white6", "black6"},   {"white5", "black5"},
                            {"white7", "black7"},   {"white8", "black8"}};
  auto brightness = [](const std::string& name) {
    const DecodedPicture p = Decode("Textures/" + name + ".jpg");
    double sum = 0;
    for (std::uint32_t c : p.levels[0].pixels) sum += 0.3 * Red(c) + 0.59 * Green(c) + 0.11 * Blue(c);
    return sum / double(p.levels[0].pixels.size());
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    EXPECT_GT(brightness(pair[0]) - brightness(pair[1]), 80.0);
  }
}

// Along each of the twelve edges of the sky box, the border texels of the two faces that meet
// there.
TEST(AssetPictures, SkyBoxFacesMeetAlongEveryEdge) {
  const DecodedPicture plain = Decode(SkyFacePicture(0)), sun = Decode(SkyFacePicture(3));
  auto picture = [&](int face) -> const d3dx9::PixelImage& { return (face == 3 ? sun : plain).levels[0]; };
  // Where a corner of the cube is on a face, if it is one of the face's corners.
  auto cornerOf = [](int face, const SkyCorner& c) -> const SkyCorner* {
    for (const SkyCorner& k : kSkyFaces[face])
      if (k.x == c.x && k.y == c.y && k.z == c.z) return &k;
    return nullptr;
  };
  int edges = 0;
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) {
      // The two corners the faces share, as each face maps them.
      std::vector<std::pair<const SkyCorner*, const SkyCorner*>> shared;
      for (const SkyCorner& c : kSkyFaces[a])
        if (const SkyCorner* other = cornerOf(b, c)) shared.push_back({&c, other});
      if (shared.size() != 2) continue;
      ++edges;
      SCOPED_TRACE("faces " + std::to_string(a) + " and " + std::to_string(b));
      const d3dx9::PixelImage &pa = picture(a), &pb = picture(b);
      int worst = 0;
      double sum = 0;
      const int steps = 64;
      for (int i = 0; i <= steps; ++i) {
        float t = float(i) / steps;
        auto texel = [&](const d3dx9::PixelImage& img, const SkyCorner* from, const SkyCorner* to) {
          float u = from->u + (to->u - from->u) * t, v = from->v + (to->v - from->v) * t;
          return img.at(int(std::lround(u * float(img.width - 1))), int(std::lround(v * float(img.height - 1))));
        };
        std::uint32_t ca = texel(pa, shared[0].first, shared[1].first);
        std::uint32_t cb = texel(pb, shared[0].second, shared[1].second);
        for (auto channel : {Red, Green, Blue}) {
          int d = std::abs(channel(ca) - channel(cb));
          worst = std::max(worst, d);
          sum += d;
        }
      }
      EXPECT_LE(worst, 6);
      EXPECT_LE(sum / (3 * (steps + 1)), 2.0);
    }
  EXPECT_EQ(edges, 12);
  // Not a blank box: each picture has clouds or a sun on its sky.
  for (const DecodedPicture* p : {&plain, &sun}) {
    int darkest = 255, brightest = 0;
    for (std::uint32_t c : p->levels[0].pixels) {
      darkest = std::min(darkest, Red(c));
      brightest = std::max(brightest, Red(c));
    }
    EXPECT_GT(brightest - darkest, 60);
  }
}

TEST(AssetPictures, PieceStripsHaveTheirCellsOnPureBlue) {
  std::vector<std::string> strips;
  for (int i = 0; i < 13; ++i) strips.push_back("Textures/fig2d" + std::to_string(i) + ".bmp");
  for (int i = 9; i < 13; ++i)
    for (const char* colour : {"w", "s"}) strips.push_back("Textures/fig2d" + std::to_string(i) + colour + ".bmp");
  for (const std::string& file : strips) {
    SCOPED_TRACE(file);
    const DecodedPicture p = Decode(file);
    const auto& level = p.levels[0];
    const int w = level.width, h = level.height;
    ASSERT_EQ(h, 64);
    ASSERT_EQ(w % 64, 0);
    const int cells = w / 64;
    EXPECT_TRUE(cells == 12 || cells == 6);
    auto at = [&](int x, int y) { return level.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF; };
    for (int c = 0; c < cells; ++c) {
      // The corners are the board's transparent colour; the piece fills a good part of the cell.
      for (int corner : {0, 63}) {
        EXPECT_EQ(at(c * 64 + corner, 63), 0x0000FFu) << "cell " << c;
        EXPECT_EQ(at(c * 64 + corner, 0), 0x0000FFu) << "cell " << c;
      }
      int piece = 0;
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) piece += at(c * 64 + x, y) != 0x0000FFu;
      EXPECT_GT(piece, 64 * 64 / 8) << "cell " << c;
      // What is not blue stands in solid shapes: a few loose pixels (a thin mark broken up where
      // its smoothing was cut away) read on the board as stray specks beside the piece.
      std::vector<bool> seen(64 * 64);
      for (int y0 = 0; y0 < 64; ++y0)
        for (int x0 = 0; x0 < 64; ++x0) {
          if (seen[std::size_t(y0 * 64 + x0)] || at(c * 64 + x0, y0) == 0x0000FFu) continue;
          std::vector<std::pair<int, int>> open{{x0, y0}};
          seen[std::size_t(y0 * 64 + x0)] = true;
          int size = 0;
          while (!open.empty()) {
            const auto [x, y] = open.back();
            open.pop_back();
            ++size;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= 64 || ny >= 64 || seen[std::size_t(ny * 64 + nx)] ||
                    at(c * 64 + nx, ny) == 0x0000FFu)
                  continue;
                seen[std::size_t(ny * 64 + nx)] = true;
                open.emplace_back(nx, ny);
              }
          }
          EXPECT_GE(size, 20) << "cell " << c << ": a speck of " << size << " pixels at " << x0 << "," << y0;
        }
    }
  }
}

// Luminance of a pixel, 0 to 255.
double Luma(std::uint32_t argb) { return 0.299 * Red(argb) + 0.587 * Green(argb) + 0.114 * Blue(argb); }

// On every static set's strip White's pieces (the first six cells) are clearly lighter than
// Black's (the last six), whatever the material: the sides are told apart at a glance. The
// median of each side's pixels is its body's colour (the outlines are the other side's tone).
TEST(AssetPictures, StaticStripsTellWhiteFromBlack) {
  for (int i = 0; i < 9; ++i) {
    const std::string file = "Textures/fig2d" + std::to_string(i) + ".bmp";
    SCOPED_TRACE(file);
    const DecodedPicture p = Decode(file);
    const auto& level = p.levels[0];
    ASSERT_EQ(level.width, 12 * 64);
    std::vector<double> side[2];
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < level.width; ++x) {
        const std::uint32_t px = level.pixels[std::size_t(y) * std::size_t(level.width) + std::size_t(x)];
        if ((px & 0xFFFFFF) != 0x0000FFu) side[x < 6 * 64 ? 0 : 1].push_back(Luma(px));
      }
    ASSERT_FALSE(side[0].empty());
    ASSERT_FALSE(side[1].empty());
    auto median = [](std::vector<double>& v) {
      std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
      return v[v.size() / 2];
    };
    EXPECT_GE(median(side[0]) - median(side[1]), 80.0);
  }
}

// Black's bodies stay darker than every board's dark squares (whose pictures average down to a
// luma of about 30) in every strip either 2D board takes, so a black piece on a dark square shows
// as a solid dark piece and not only as its light lines.
TEST(AssetPictures, BlackBodiesAreDarkerThanAnyDarkSquare) {
  std::vector<std::pair<std::string, int>> strips;  // file, first black cell
  for (int i = 0; i < 13; ++i) strips.emplace_back("Textures/fig2d" + std::to_string(i) + ".bmp", 6);
  for (int i = 9; i < 13; ++i) strips.emplace_back("Textures/fig2d" + std::to_string(i) + "s.bmp", 0);
  for (const auto& [file, first] : strips) {
    SCOPED_TRACE(file);
    const DecodedPicture p = Decode(file);
    const auto& level = p.levels[0];
    // The pawn's foot, well inside its body.
    double sum = 0;
    for (int y = 48; y < 53; ++y)
      for (int x = 29; x < 36; ++x)
        sum += Luma(level.pixels[std::size_t(y) * std::size_t(level.width) + std::size_t(first * 64 + x)]);
    EXPECT_LT(sum / 35, 24.0);
  }
}

// Classical's black pieces with reflections on: a bright material (the table's emissive grey)
// times this cube map; a dark gloss keeps them black.
TEST(AssetPictures, ClassicalBlackReflectionIsADarkGloss) {
  const DecodedPicture p = Decode("Textures/glanz4.dds");
  ASSERT_FALSE(p.levels.empty());
  double sum = 0;
  std::size_t n = 0;
  for (int face = 0; face < 6; ++face)
    for (std::uint32_t px : p.Level(face, 0).pixels) {
      sum += Luma(px);
      ++n;
    }
  EXPECT_LT(sum / double(n), 60.0);
}

TEST(AssetPictures, ContactSheetForALook) {
  const char* files[] = {"Textures/white1.jpg", "Textures/black1.jpg", "Textures/tex1.jpg",  "Textures/white3a.jpg",
                         "Textures/black3a.jpg", "Textures/white0.jpg", "Textures/env41.jpg", "Textures/env41n.jpg",
                         "Textures/skyb2.jpg",  "Textures/skyb3.jpg",  "Textures/sky3.jpg",  "Textures/hm1.jpg"};
  const int cell = 200;
  QImage sheet(6 * cell, 2 * cell, QImage::Format_RGB32);
  sheet.fill(Qt::black);
  QPainter painter(&sheet);
  int i = 0;
  for (const char* file : files) {
    DecodedPicture p = Decode(file);
    QImage img(reinterpret_cast<const uchar*>(p.levels[0].pixels.data()), p.width, p.height, QImage::Format_RGB32);
    painter.drawImage(QRect((i % 6) * cell + 2, (i / 6) * cell + 2, cell - 4, cell - 4), img.copy());
    ++i;
  }
  painter.end();
  fs::create_directories(KORVANE_ARTIFACTS);
  EXPECT_TRUE(sheet.save(QString(KORVANE_ARTIFACTS) + "/assetgen_textures.png"));
}

}  // namespace
}  // namespace korvane::assetgen::test
