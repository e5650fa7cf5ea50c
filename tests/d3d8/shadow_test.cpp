// The older build's shadow volumes: the silhouette of a closed box seen from a point light, the
// rebuild test, faces edge-on to a light direction, meshes far beyond the fixed arrays of old,
// the draw from the volume's own arrays, a box split at every corner (the silhouette of the
// welded one) and volumes that end on the shadow floor.
#include <cstring>

#include "d3d8/shadow.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using ShadowVolumeTest = OlderEngineTest;

// A closed unit box about the origin: corner k at x from bit 0, y from bit 1, z from bit 2,
// each vertex 16 bytes (position and a spare value), faces wound one way round.
struct Box {
  struct Vertex {
    float x, y, z, spare;
  };
  Vertex vertices[8];
  uint16_t indices[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                          2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  Box() {
    for (int k = 0; k < 8; ++k)
      vertices[k] = {k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f, 9.0f};
  }
};

TEST_F(ShadowVolumeTest, ClosedBoxKeepsTheEdgesOfTheLitFace) {
  const Box box;
  TD3DShadowVolume volume;
  ASSERT_TRUE(volume.Build(box.vertices, 8, box.indices, 16, 12, {10, 0, 0}, false));
  // The four edges of the face x = +0.5, six vertices each.
  ASSERT_EQ(volume.VertexCount, 24);
  for (int32_t q = 0; q < volume.VertexCount; q += 6) {
    const D3DXVECTOR3* v = &volume.Vertices[std::size_t(q)];
    EXPECT_EQ(v[0].x, 0.5f);
    EXPECT_EQ(v[1].x, 0.5f);
    // P Q farP, Q farQ farP; the far ends 50,000 from the light, away from it.
    EXPECT_EQ(v[3], v[1]);
    EXPECT_EQ(v[5], v[2]);
    const D3DXVECTOR3 fromLight = v[2] - D3DXVECTOR3(10, 0, 0);
    EXPECT_NEAR(d3dx8::D3DXVec3Length(&fromLight), 50000.0f, 1.0f);
    EXPECT_LT(v[2].x, -40000.0f);
  }
  // The same light again does nothing; a light hardly moved rebuilds only when forced.
  volume.Vertices[0].y = 123;
  EXPECT_FALSE(volume.Build(box.vertices, 8, box.indices, 16, 12, {10, 0, 0}, false));
  EXPECT_FALSE(volume.Build(box.vertices, 8, box.indices, 16, 12, {10.005f, 0, 0}, false));
  EXPECT_EQ(volume.Vertices[0].y, 123.0f);
  EXPECT_EQ(volume.LastLight, D3DXVECTOR3(10, 0, 0));
  EXPECT_TRUE(volume.Build(box.vertices, 8, box.indices, 16, 12, {10.005f, 0, 0}, true));
  EXPECT_EQ(volume.VertexCount, 24);
  EXPECT_NE(volume.Vertices[0].y, 123.0f);
  EXPECT_EQ(volume.LastLight, D3DXVECTOR3(10.005f, 0, 0));
  // A face naming a vertex beyond the array is left out: of the lit face z = -0.5 one triangle
  // remains, with its three edges.
  uint16_t broken[36];
  std::memcpy(broken, box.indices, sizeof broken);
  broken[0] = 8;
  EXPECT_TRUE(volume.Build(box.vertices, 8, broken, 16, 12, {0, 0, -10}, true));
  EXPECT_EQ(volume.VertexCount, 18);
}

// A mesh of the engine's device holding separate triangles in the plane z = 0 (normal along z),
// FaceCount of them.
d3dx8::ID3DXMesh* FlatTriangles(TEngine& e, DWORD faces, DWORD options = d3dx8::D3DXMESH_MANAGED) {
  d3dx8::ID3DXMesh* mesh = nullptr;
  EXPECT_EQ(d3dx8::D3DXCreateMeshFVF(faces, 3 * faces, options, D3DFVF_XYZ | D3DFVF_NORMAL,
                                     e.Device, &mesh),
            D3D_OK);
  if (!mesh) return nullptr;
  BYTE* v = nullptr;
  BYTE* i = nullptr;
  mesh->LockVertexBuffer(0, &v);
  mesh->LockIndexBuffer(0, &i);
  for (DWORD f = 0; f < faces; ++f) {
    const float x = float(f % 100) * 2, y = float(f / 100) * 2;
    const float corners[3][6] = {{x, y, 0, 0, 0, 1}, {x, y + 1, 0, 0, 0, 1}, {x + 1, y, 0, 0, 0, 1}};
    std::memcpy(v + 3 * f * 24, corners, sizeof corners);
    for (DWORD k = 0; k < 3; ++k) {
      if (options & d3dx8::D3DXMESH_32BIT)
        reinterpret_cast<uint32_t*>(i)[3 * f + k] = 3 * f + k;
      else
        reinterpret_cast<uint16_t*>(i)[3 * f + k] = uint16_t(3 * f + k);
    }
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return mesh;
}

TEST_F(ShadowVolumeTest, LightDirectionEdgeOnFacesAndLargeMeshes) {
  TEngine& e = *Make();
  d3dx8::ID3DXMesh* one = FlatTriangles(e, 1);
  ASSERT_NE(one, nullptr);
  TD3DShadowVolume volume;
  // Edge-on to the light (n · L = 0) counts as facing it: three edges, extruded by 1,000.
  ASSERT_TRUE(volume.BuildFromMesh(one, {1, 0, 0}, false));
  ASSERT_EQ(volume.VertexCount, 18);
  EXPECT_NEAR(volume.Vertices[2].x - volume.Vertices[0].x, -1000.0f, 1e-3f);
  // Both winding signs of a light along the normal: one faces, one does not.
  const bool plus = volume.BuildFromMesh(one, {0, 0, 1}, true);
  const int32_t plusCount = volume.VertexCount;
  const bool minus = volume.BuildFromMesh(one, {0, 0, -1}, true);
  EXPECT_TRUE(plus && minus);
  EXPECT_EQ(plusCount + volume.VertexCount, 18);
  one->Release();

  // 6,000 faces (beyond what 16,384 index entries hold) with 16-bit and 32-bit indices: every
  // triangle stands alone, so each keeps its three edges, 108,000 vertices in all.
  for (const DWORD options : {DWORD(d3dx8::D3DXMESH_MANAGED),
                              DWORD(d3dx8::D3DXMESH_MANAGED | d3dx8::D3DXMESH_32BIT)}) {
    SCOPED_TRACE(options);
    d3dx8::ID3DXMesh* many = FlatTriangles(e, 6000, options);
    ASSERT_NE(many, nullptr);
    ASSERT_TRUE(volume.BuildFromMesh(many, {0, 0, 1}, true));
    EXPECT_EQ(volume.VertexCount, 108000);
    const std::size_t storage = volume.Vertices.capacity();
    ASSERT_TRUE(volume.BuildFromMesh(many, {0, 0, 0.5f}, true));
    EXPECT_EQ(volume.Vertices.capacity(), storage);  // kept between rebuilds
    many->Release();
  }

  // Drawn from its own arrays under the owner's world, in draws of at most 65,535 vertices.
  D3DXMATRIX world;
  d3dx8::D3DXMatrixTranslation(&world, 1, 2, 3);
  volume.SetWorld(world);
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  EXPECT_TRUE(volume.Render(e.Device));
  e.Device->EndScene();
  const auto draws = d3d9::NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->draw.fvf, DWORD(D3DFVF_XYZ));
  EXPECT_EQ(draws[0]->draw.stride, 12u);
  EXPECT_EQ(draws[0]->draw.primitiveCount + draws[1]->draw.primitiveCount, 36000u);
  D3DMATRIX set{};
  e.Device->GetTransform(D3DTS_WORLD, &set);
  EXPECT_EQ(set._42, 2.0f);
}

// The box with every triangle on corners of its own (36 vertices), as a mesh split at its
// texture and normal seams stores them.
struct SplitBox {
  Box::Vertex vertices[36];
  uint16_t indices[36];
  SplitBox() {
    const Box box;
    for (int k = 0; k < 36; ++k) {
      vertices[k] = box.vertices[box.indices[k]];
      indices[k] = uint16_t(k);
    }
  }
};

TEST_F(ShadowVolumeTest, ABoxSplitAtEveryCornerKeepsTheSilhouetteOfTheWeldedOne) {
  const Box box;
  const SplitBox split;
  TD3DShadowVolume welded, apart;
  for (const D3DXVECTOR3& light : {D3DXVECTOR3(10, 0, 0), D3DXVECTOR3(3, 4, -5), D3DXVECTOR3(0, -9, 0.5f)}) {
    SCOPED_TRACE(light.x);
    ASSERT_TRUE(welded.Build(box.vertices, 8, box.indices, 16, 12, light, true));
    ASSERT_TRUE(apart.Build(split.vertices, 36, split.indices, 16, 12, light, true));
    // The same quads, edge for edge (the split box's edges go by its first corner at a place).
    ASSERT_EQ(apart.VertexCount, welded.VertexCount);
    for (int32_t q = 0; q < welded.VertexCount; q += 6) {
      bool found = false;
      for (int32_t r = 0; r < apart.VertexCount && !found; r += 6)
        found = apart.Vertices[std::size_t(r)] == welded.Vertices[std::size_t(q)] &&
                apart.Vertices[std::size_t(r) + 1] == welded.Vertices[std::size_t(q) + 1];
      EXPECT_TRUE(found) << "quad " << q / 6;
    }
  }
}

TEST_F(ShadowVolumeTest, VolumesEndOnTheFloorWhereTheyReachIt) {
  const Box box;
  TD3DShadowVolume volume;
  const auto height = [](const D3DXVECTOR3& v) { return v.y; };
  // A point light above the box: the top face's four edges head down; a floor two below the
  // box's centre takes every far end onto it, one above the box's top leaves them at full length
  // (the edges start below it), and so does no floor.
  const struct {
    d3dx8::D3DXPLANE floor;
    bool onFloor;
  } cases[] = {{{0, 1, 0, 2}, true}, {{0, 2, 0, 4}, true}, {{0, 1, 0, -3}, false}, {{0, 0, 0, 0}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor.d);
    volume.SetFloor(c.floor);
    ASSERT_TRUE(volume.Build(box.vertices, 8, box.indices, 16, 12, {0, 10, 0}, true));
    ASSERT_EQ(volume.VertexCount, 24);
    for (int32_t q = 0; q < volume.VertexCount; q += 6) {
      const D3DXVECTOR3 far = volume.Vertices[std::size_t(q) + 2];
      const D3DXVECTOR3 fromLight = far - D3DXVECTOR3(0, 10, 0);
      if (c.onFloor) {
        EXPECT_NEAR(height(far), -2.0f, 1e-4f);
      } else {
        EXPECT_NEAR(d3dx8::D3DXVec3Length(&fromLight), 50000.0f, 1.0f);
      }
      // Still away from the light through the silhouette vertex.
      const D3DXVECTOR3 near = volume.Vertices[std::size_t(q)] - D3DXVECTOR3(0, 10, 0);
      D3DXVECTOR3 a, b;
      d3dx8::D3DXVec3Normalize(&a, &near);
      d3dx8::D3DXVec3Normalize(&b, &fromLight);
      EXPECT_GT(d3dx8::D3DXVec3Dot(&a, &b), 0.99999f);
    }
  }
  // The same light and floor again does nothing; another floor rebuilds.
  volume.SetFloor({0, 1, 0, 2});
  ASSERT_TRUE(volume.Build(box.vertices, 8, box.indices, 16, 12, {0, 10, 0}, true));
  EXPECT_FALSE(volume.Build(box.vertices, 8, box.indices, 16, 12, {0, 10, 0}, false));
  volume.SetFloor({0, 1, 0, 1});
  EXPECT_TRUE(volume.Build(box.vertices, 8, box.indices, 16, 12, {0, 10, 0}, false));
  EXPECT_NEAR(height(volume.Vertices[2]), -1.0f, 1e-4f);

  // A light direction: the edges end on the floor, or 1,000 away when it lies beyond that.
  TEngine& e = *Make();
  d3dx8::ID3DXMesh* one = FlatTriangles(e, 1);
  ASSERT_NE(one, nullptr);
  const D3DXVECTOR3 up(0, 0.6f, 0.8f);  // toward the light; the triangle's corners at z = 0
  volume.SetFloor({0, 1, 0, 5});
  ASSERT_TRUE(volume.BuildFromMesh(one, up, true));
  ASSERT_EQ(volume.VertexCount, 18);
  for (int32_t q = 0; q < volume.VertexCount; q += 6) EXPECT_NEAR(volume.Vertices[std::size_t(q) + 2].y, -5.0f, 1e-4f);
  volume.SetFloor({0, 1, 0, 5000});
  ASSERT_TRUE(volume.BuildFromMesh(one, up, true));
  const D3DXVECTOR3 moved = volume.Vertices[2] - volume.Vertices[0];
  EXPECT_NEAR(d3dx8::D3DXVec3Length(&moved), 1000.0f, 1e-2f);
  one->Release();
}

}  // namespace
}  // namespace korvane::d3d8
