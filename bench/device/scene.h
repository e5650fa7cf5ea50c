// The benchmark's geometry, shared by the device scenes and the plain-GL one: lathe solids of
// 1,600 triangles, a floor, their places and the light.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::bench {

struct SceneVertex {
  float x, y, z, nx, ny, nz;
};

struct Mesh {
  std::vector<SceneVertex> vertices;
  std::vector<std::uint16_t> indices;
  int Triangles() const { return int(indices.size() / 3); }
};

// A solid turned from a profile: 21 rings of 41 vertices, 1,600 triangles.
Mesh LatheSolid();
// The floor: a grid of 16 x 16 cells, 512 triangles.
Mesh Floor();
// Where solid i of 32 stands (x, z) on the floor.
void SolidPlace(int i, float& x, float& z);

constexpr int kSolids = 32;
constexpr int kWidth = 800, kHeight = 600;

// Draws scene (a) with plain GL calls in a context and window of its own: the same buffers,
// light, material and state as the device draws. Answers ms per frame, or a negative value when
// no GL context can be made.
double RawSceneMsPerFrame(int warmup, int frames);
// Scene (c) with plain GL calls: 2,000 small cubes, each with its own transform, one of four
// textures and the blend and depth-write switches changed: llvmpipe's own cost per draw.
double RawSmallDrawsMsPerFrame(int warmup, int frames);

}  // namespace korvane::bench
