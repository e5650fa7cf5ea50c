// The MD2 reader both builds share: commands counted by words with the end marker as a command
// of its own, the largest triangle count that loads and the first one refused, the bound on
// frames times triangles, the scale factor, and the walk's order for strips and fans. Broken
// files are covered with the current build's model (tests/scene/md2_model_test.cpp) and by the
// fuzz target.
#include <gtest/gtest.h>

#include <array>

#include "engine/md2_format.h"
#include "tests/engine/md2_bytes.h"

namespace korvane::engine::testing {
namespace {

MD2Spec FourPoints() {
  MD2Spec s;
  s.frames = {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}};
  return s;
}

TEST(MD2Format, AStripAFanAndTheEndMarkerAreThreeCommandsOf24Words) {
  MD2Spec s = FourPoints();
  s.commands = {Strip({0, 1, 2, 3}), Strip({0, 1, 3}, true), MD2Command{}};
  const std::vector<uint8_t> b = MD2Bytes(s);
  TMD2Data d;
  std::string error;
  ASSERT_TRUE(ReadMD2(b.data(), b.size(), 1.0f, d, error)) << error;
  EXPECT_EQ(d.Header.NumGLCommands, 24);
  ASSERT_EQ(d.GLCommands.size(), 3u);
  EXPECT_EQ(d.GLCommands[1].Count, -3);
  EXPECT_TRUE(d.GLCommands[2].Vertices.empty());
  // The walk: strip triangles (0 1 2), (1 2 3) odd, then the fan around 0.
  std::vector<std::array<int32_t, 4>> seen;
  forEachCommandTriangle(d.GLCommands, 10, [&](const TGLVertex& a, const TGLVertex& bb,
                                                const TGLVertex& c, bool odd) {
    seen.push_back({a.VertexIndex, bb.VertexIndex, c.VertexIndex, odd ? 1 : 0});
  });
  const std::vector<std::array<int32_t, 4>> want = {{0, 1, 2, 0}, {1, 2, 3, 1}, {0, 1, 3, 0}};
  EXPECT_EQ(seen, want);
  int walked = 0;
  forEachCommandTriangle(d.GLCommands, 2, [&](auto&&...) { ++walked; });
  EXPECT_EQ(walked, 2) << "the limit stops the walk";
}

TEST(MD2Format, TriangleCountsUpTo21666LoadAndOneMoreIsRefused) {
  MD2Spec s = FourPoints();
  s.commands = {Strip({0, 1, 2}), MD2Command{}};
  for (const int32_t triangles : {21666, 21667}) {
    SCOPED_TRACE(triangles);
    s.triangles = triangles;
    const std::vector<uint8_t> b = MD2Bytes(s);
    TMD2Data d;
    std::string error;
    const bool read = ReadMD2(b.data(), b.size(), 1.0f, d, error);
    EXPECT_EQ(read, triangles == 21666) << error;
    EXPECT_EQ(d.Frames.size(), read ? 1u : 0u);
    EXPECT_EQ(d.Header.NumTriangles, read ? 21666 : 0) << "a refused file leaves the header zero";
  }
}

TEST(MD2Format, FramesTimesTrianglesAreBounded) {
  // Each frame (and the blend entry) becomes a triangle list of its own: 12 × 21666 loads,
  // 13 × 21666 would expand a file of a few hundred bytes of frames into 27 MB and is refused.
  MD2Spec s = FourPoints();
  s.commands = {Strip({0, 1, 2}), MD2Command{}};
  s.triangles = 21666;
  for (const std::size_t frames : {11u, 12u}) {
    SCOPED_TRACE(frames);
    s.frames.assign(frames, FourPoints().frames[0]);
    const std::vector<uint8_t> b = MD2Bytes(s);
    TMD2Data d;
    std::string error;
    const bool read = ReadMD2(b.data(), b.size(), 1.0f, d, error);
    EXPECT_EQ(read, frames == 11u) << error;
    if (!read) {
      EXPECT_EQ(error, "too many triangles for its frames");
    }
  }
}

TEST(MD2Format, TheScaleFactorScalesTheDecodedPositions) {
  MD2Spec s = FourPoints();
  s.scale = 0.5f;
  s.commands = {Strip({0, 1, 2}), MD2Command{}};
  const std::vector<uint8_t> b = MD2Bytes(s);
  TMD2Data d;
  std::string error;
  ASSERT_TRUE(ReadMD2(b.data(), b.size(), 3.0f, d, error)) << error;
  EXPECT_FLOAT_EQ(d.Frames[0].Vertices[3].X, 3.0f);  // 2 × 0.5 × 3
  EXPECT_FLOAT_EQ(d.Frames[0].Scale[1], 1.5f);
}

}  // namespace
}  // namespace korvane::engine::testing
