// ID3DXMesh and the D3DX mesh functions on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::d3dx9 {
namespace {

using namespace d3d9;

// Exercises the D3DX mesh functions on a device that draws nothing, judging results by the buffers
// read back, by the calls that device logs and by its reference count. The tests start from a
// D3DXCreateBox cube, a sphere built here or a few hand-written triangles, change the mesh, then
// look at counts, adjacency, ray hits or draws. Shared helpers read the vertices as floats, count
// hits along +z and check that no edge is open. The log behind NullLog() also holds earlier calls,
// so a test clears it just before the calls it wants to count. Every mesh or buffer handed out
// must be released by the test that asked for it.
class MeshTest : public NullDeviceTest {
 protected:
  // Release returns the count left after it, so the AddRef before it makes the pair report the
  // current count and leave it unchanged.
  ULONG DeviceRefs() {
    device->AddRef();
    return device->Release();
  }
  // Copies the whole vertex buffer out as floats, so component k of vertex i sits at i * (stride /
  // 4) + k: a stride of 24 bytes gives 6 floats a vertex, 28 gives 7. Packed colours come out as
  // their raw bits, which is enough to compare them with zero.
  static std::vector<float> Floats(ID3DXMesh* mesh) {
    void* data = nullptr;
    EXPECT_EQ(D3D_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &data));
    std::vector<float> out(mesh->GetNumVertices() * mesh->GetNumBytesPerVertex() / 4);
    std::memcpy(out.data(), data, out.size() * 4);
    mesh->UnlockVertexBuffer();
    return out;
  }
  // How many faces of `mesh` a ray from `start` along +z meets; `dist`, the nearest one's distance.
  static DWORD HitsAlongZ(ID3DXMesh* mesh, const D3DXVECTOR3& start, float* dist = nullptr) {
    const D3DXVECTOR3 dir(0, 0, 1);
    BOOL hit = FALSE;
    DWORD count = 0;
    // The direction has length one, so `dist` is in the mesh's own units. The buffer of all hits
    // is not asked for; the count must be right without it.
    EXPECT_EQ(D3D_OK, D3DXIntersect(mesh, &start, &dir, &hit, nullptr, nullptr, nullptr, dist, nullptr, &count));
    return count;
  }
  // Adjacency holds three entries a face, one per edge, and 0xFFFFFFFF marks an edge without a
  // neighbour. With an epsilon of 0 only vertices at the same position join. A failing ASSERT
  // leaves this helper but not the test that called it.
  static void ExpectClosed(ID3DXMesh* mesh) {
    std::vector<DWORD> adjacency(mesh->GetNumFaces() * 3);
    ASSERT_EQ(D3D_OK, mesh->GenerateAdjacency(0.0f, adjacency.data()));
    for (DWORD a : adjacency) ASSERT_NE(0xFFFFFFFFu, a) << "a hole";
  }
  // A closed sphere of rings × segments (positions only), 16-bit indices.
  ID3DXMesh* Sphere(int rings, int segments, DWORD options = D3DXMESH_SYSTEMMEM) {
    // Two poles plus rings - 1 circles of vertices; each segment adds a triangle at either pole
    // and two in each of the rings - 2 bands between circles. Sphere(40, 52) has 2 + 39 * 52 =
    // 2030 vertices and 2 * 52 * 39 = 4056 faces. The count must fit WORD indices.
    const DWORD vertices = DWORD(2 + (rings - 1) * segments), faces = DWORD(2 * segments * (rings - 1));
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3D_OK, D3DXCreateMeshFVF(faces, vertices, options, D3DFVF_XYZ, device, &mesh));
    float* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // Each call moves `v` on, so the order of the calls is the vertex numbering: one pole is 0,
    // the circles follow from 1, the other pole is last. `ring` below relies on this.
    auto put = [&](float x, float y, float z) { *v++ = x, *v++ = y, *v++ = z; };
    put(0, 1, 0);
    for (int r = 1; r < rings; ++r)
      for (int s = 0; s < segments; ++s) {
        const float t = 3.14159265f * float(r) / float(rings), p = 6.2831853f * float(s) / float(segments);
        put(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p));
      }
    put(0, -1, 0);
    mesh->UnlockVertexBuffer();
    WORD* i = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i));
    // The modulo closes the seam by reusing a circle's first vertex. With 8 segments ring(2, 8) is
    // 9, the same as ring(2, 0); without the wrap it would be 17, the start of the next circle.
    auto ring = [&](int r, int s) { return WORD(1 + (r - 1) * segments + s % segments); };
    auto tri = [&](WORD a, WORD b, WORD c) { *i++ = a, *i++ = b, *i++ = c; };
    for (int s = 0; s < segments; ++s) {
      tri(0, ring(1, s + 1), ring(1, s));
      tri(WORD(vertices - 1), ring(rings - 1, s), ring(rings - 1, s + 1));
      // Stops at rings - 2 because r + 1 must still be a circle. The two triangles of a quad run
      // their common diagonal in opposite directions, as they do the edges shared with the pole
      // triangles, so the winding is the same all over the sphere.
      for (int r = 1; r < rings - 1; ++r) {
        tri(ring(r, s), ring(r, s + 1), ring(r + 1, s));
        tri(ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s));
      }
    }
    mesh->UnlockIndexBuffer();
    return mesh;
  }
};

TEST_F(MeshTest, BoxIsTheUnitCubeWithNormals) {
  ID3DXMesh* box = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, &adjacency));
  // Four vertices for each of the six sides: corners are not shared between sides, since each side
  // needs its own normal.
  EXPECT_EQ(24u, box->GetNumVertices());
  EXPECT_EQ(12u, box->GetNumFaces());
  EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL), box->GetFVF());
  EXPECT_EQ(24u, box->GetNumBytesPerVertex());
  EXPECT_EQ(D3DXMESH_MANAGED, box->GetOptions());
  const std::vector<float> v = Floats(box);
  for (DWORD i = 0; i < 24; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(0.5f, std::fabs(v[i * 6 + k]));
    // Floats 3 to 5 are the normal. A unit normal along an axis sums to 1 in absolute values,
    // while a slanted one such as (0.707, 0.707, 0) would give 1.414.
    EXPECT_FLOAT_EQ(1.0f, std::fabs(v[i * 6 + 3]) + std::fabs(v[i * 6 + 4]) + std::fabs(v[i * 6 + 5]));
  }
  ASSERT_EQ(36u * 4, adjacency->GetBufferSize());
  const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Being below 12 also rules out 0xFFFFFFFF, so every edge has a neighbour even though the sides
  // share no vertices.
  for (int i = 0; i < 36; ++i) EXPECT_LT(adj[i], 12u);
  IDirect3DVertexBuffer9* vb = nullptr;
  // The buffer comes with a reference of its own, hence the separate Release below.
  ASSERT_EQ(D3D_OK, box->GetVertexBuffer(&vb));
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
  vb->Release();
  adjacency->Release();
  box->Release();
}

TEST_F(MeshTest, ClonesKeepSharedComponentsAndZeroNewOnes) {
  // Taken before the first mesh exists and compared after the last Release, so a mesh or clone
  // that keeps a reference to the device shows up.
  const ULONG refs = DeviceRefs();
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  const std::vector<float> before = Floats(box);
  ID3DXMesh* coloured = nullptr;
  // The format 0x1C2 is position, diffuse, specular and one pair of texture coordinates: 12 + 4 +
  // 4 + 8 = 28 bytes. It has no normal, so the box's normals are dropped.
  ASSERT_EQ(D3D_OK, box->CloneMeshFVF(D3DXMESH_MANAGED, 0x1C2, device, &coloured));
  EXPECT_EQ(28u, coloured->GetNumBytesPerVertex());
  EXPECT_EQ(0x1C2u, coloured->GetFVF());
  const std::vector<float> after = Floats(coloured);
  for (DWORD i = 0; i < 24; ++i) {
    // The box has 6 floats a vertex and the clone 7; the position comes first in both.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(before[i * 6 + k], after[i * 7 + k]);
    for (int k = 3; k < 7; ++k) EXPECT_EQ(0.0f, after[i * 7 + k]);  // colours and texcoords new: zero
  }
  // Through a declaration, to system memory with 32-bit indices.
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  ASSERT_EQ(D3D_OK, D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, decl));
  ID3DXMesh* wide = nullptr;
  ASSERT_EQ(D3D_OK, box->CloneMesh(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, decl, device, &wide));
  EXPECT_EQ(0x112u, wide->GetFVF());
  const std::vector<float> textured = Floats(wide);
  EXPECT_EQ(before[3], textured[3]);  // the normal survives
  EXPECT_EQ(0.0f, textured[6]);
  DWORD* indices = nullptr;
  // Both index buffers stay locked together for the comparison. The clone was made with
  // D3DXMESH_32BIT and is read as DWORD, the box as WORD; widening must not change a value.
  ASSERT_EQ(D3D_OK, wide->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&indices)));
  WORD* original = nullptr;
  box->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&original));
  for (int i = 0; i < 36; ++i) EXPECT_EQ(DWORD(original[i]), indices[i]);
  box->UnlockIndexBuffer();
  wide->UnlockIndexBuffer();
  wide->Release();
  coloured->Release();
  box->Release();
  EXPECT_EQ(refs, DeviceRefs());
}

TEST_F(MeshTest, WeldingTheBoxLeavesEightCorners) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 2, 2, 2, &box, nullptr));
  // This weld has to come first: welding changes the box in place, and WELDALL below would leave
  // no differing normals to test.
  ASSERT_EQ(D3D_OK, D3DXWeldVertices(box, D3DXWELDEPSILONS_WELDPARTIALMATCHES, nullptr, nullptr, nullptr, nullptr,
                                     nullptr));
  EXPECT_EQ(24u, box->GetNumVertices());  // the normals differ at every corner
  ID3DXBuffer* remap = nullptr;
  // WELDALL joins by position whatever the normals say. Three sides meet at each corner, so 24
  // vertices become 24 / 3 = 8, and the remap holds one DWORD for each vertex that is left.
  ASSERT_EQ(D3D_OK, D3DXWeldVertices(box, D3DXWELDEPSILONS_WELDALL, nullptr, nullptr, nullptr, nullptr, &remap));
  EXPECT_EQ(8u, box->GetNumVertices());
  EXPECT_EQ(12u, box->GetNumFaces());
  EXPECT_EQ(8u * 4, remap->GetBufferSize());
  remap->Release();
  ExpectClosed(box);
  box->Release();
}

TEST_F(MeshTest, SimplifyingAClosedSphereToTenPercent) {
  ID3DXMesh* sphere = Sphere(40, 52);
  ASSERT_GE(sphere->GetNumVertices(), 2000u);
  std::vector<DWORD> adjacency(sphere->GetNumFaces() * 3);
  sphere->GenerateAdjacency(0.0f, adjacency.data());
  // 2030 / 10 = 203. D3DXMESHSIMP_VERTEX makes the target a number of vertices, not faces, and the
  // checks below accept 203 to 205.
  const DWORD target = sphere->GetNumVertices() / 10;
  ID3DXMesh* small = nullptr;
  ASSERT_EQ(D3D_OK, D3DXSimplifyMesh(sphere, adjacency.data(), nullptr, nullptr, target, D3DXMESHSIMP_VERTEX, &small));
  EXPECT_GE(small->GetNumVertices(), target);
  EXPECT_LE(small->GetNumVertices(), target + 2);
  // No options are passed to the simplifier, so the new mesh has to take them from its source.
  EXPECT_EQ(sphere->GetOptions(), small->GetOptions());
  ExpectClosed(small);
  small->Release();
  sphere->Release();
}

TEST_F(MeshTest, AttributeSortBuildsTheTableAndDrawSubsetDrawsOnlyItsFaces) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  DWORD* attributes = nullptr;
  ASSERT_EQ(D3D_OK, box->LockAttributeBuffer(0, &attributes));
  // No two faces in a row share an attribute, so subset 1 is faces 1, 4, 7 and 10: four runs of
  // one face, hence four draws.
  for (DWORD f = 0; f < 12; ++f) attributes[f] = f % 3;  // 0 1 2 0 1 2 ...
  box->UnlockAttributeBuffer();

  // Without a table: every face of the subset, run by run.
  device->BeginScene();
  NullLog().Clear();
  ASSERT_EQ(D3D_OK, box->DrawSubset(1));
  std::vector<const LoggedCall*> draws = NullLog().Draws();
  ASSERT_EQ(4u, draws.size());
  for (std::size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(1u, draws[i]->draw.primitiveCount);
    // `start` counts indices, three a face: run i is face 3 * i + 1, which gives 3, 12, 21 and 30.
    EXPECT_EQ(3 * (3 * i + 1), draws[i]->draw.start);
    EXPECT_EQ(0x12u, draws[i]->draw.fvf);
  }
  // Attributes written after a draw: the next draw follows them.
  auto writeAttributes = [&](auto attribute) {
    // `attributes` is taken anew by each lock, as a pointer from an earlier lock must not be used
    // after its unlock.
    ASSERT_EQ(D3D_OK, box->LockAttributeBuffer(0, &attributes));
    for (DWORD f = 0; f < 12; ++f) attributes[f] = attribute(f);
    box->UnlockAttributeBuffer();
  };
  // With all twelve faces in subset 1 there is a single run. Runs remembered from the first draw
  // would still give four.
  writeAttributes([](DWORD) { return 1u; });
  NullLog().Clear();
  ASSERT_EQ(D3D_OK, box->DrawSubset(1));
  draws = NullLog().Draws();
  ASSERT_EQ(1u, draws.size());
  EXPECT_EQ(12u, draws[0]->draw.primitiveCount);
  // Puts the mixed pattern back, so that the sort below has faces to move.
  writeAttributes([](DWORD f) { return f % 3; });

  ASSERT_EQ(D3D_OK, box->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr));
  DWORD size = 0;
  // A null table asks only for the number of entries; the second call fills the array. The ASSERT
  // between them keeps that call within table[3].
  box->GetAttributeTable(nullptr, &size);
  ASSERT_EQ(3u, size);
  D3DXATTRIBUTERANGE table[3];
  box->GetAttributeTable(table, &size);
  for (DWORD i = 0; i < 3; ++i) {
    EXPECT_EQ(i, table[i].AttribId);
    // Counted in faces: the subsets start at 0, 4 and 8.
    EXPECT_EQ(4 * i, table[i].FaceStart);
    EXPECT_EQ(4u, table[i].FaceCount);
  }
  box->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
  EXPECT_TRUE(std::is_sorted(attributes, attributes + 12));
  box->UnlockAttributeBuffer();

  NullLog().Clear();
  ASSERT_EQ(D3D_OK, box->DrawSubset(2));
  draws = NullLog().Draws();
  ASSERT_EQ(1u, draws.size());
  EXPECT_EQ(4u, draws[0]->draw.primitiveCount);
  // Subset 2 starts at face 8, so at index 8 * 3 = 24. After the sort its four faces are adjacent
  // and need one draw.
  EXPECT_EQ(24u, draws[0]->draw.start);
  NullLog().Clear();
  // A subset without faces counts as success, but nothing may reach the device.
  ASSERT_EQ(D3D_OK, box->DrawSubset(7));  // no such subset
  EXPECT_TRUE(NullLog().Draws().empty());
  device->EndScene();
  box->Release();
}

TEST_F(MeshTest, OptimizeKeepsEveryFaceAndRemapsAdjacency) {
  ID3DXMesh* sphere = Sphere(6, 8);
  DWORD* attributes = nullptr;
  sphere->LockAttributeBuffer(0, &attributes);
  // Since 5 leaves 1 when divided by 4, this runs 0 1 2 3 0 1 ...: the 80 faces fall into four
  // scattered subsets of 20, and sorting must move most of them.
  for (DWORD f = 0; f < sphere->GetNumFaces(); ++f) attributes[f] = (f * 5) % 4;
  sphere->UnlockAttributeBuffer();
  std::vector<DWORD> adjacency(sphere->GetNumFaces() * 3), after(adjacency.size()), fresh(adjacency.size());
  sphere->GenerateAdjacency(0.0f, adjacency.data());
  std::vector<DWORD> faceRemap(sphere->GetNumFaces());
  ID3DXMesh* optimized = nullptr;
  // Storage and optimisation flags travel in one argument, but only the storage flag may remain in
  // the new mesh's options. `adjacency` describes the source and `after` receives it in the new
  // face numbering.
  ASSERT_EQ(D3D_OK, sphere->Optimize(D3DXMESH_MANAGED | D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT |
                                         D3DXMESHOPT_VERTEXCACHE,
                                     adjacency.data(), after.data(), faceRemap.data(), nullptr, &optimized));
  EXPECT_EQ(D3DXMESH_MANAGED, optimized->GetOptions());
  EXPECT_EQ(sphere->GetNumFaces(), optimized->GetNumFaces());
  optimized->GenerateAdjacency(0.0f, fresh.data());
  // The remapped adjacency names the same neighbours as adjacency made afresh (as sets per face).
  for (DWORD f = 0; f < optimized->GetNumFaces(); ++f) {
    // Optimising may change which corner a face starts with, and that turns the order of its three
    // neighbours. Sorting each triple, such as entries 6 to 8 for face 2, takes that order out of
    // the comparison.
    std::vector<DWORD> a(after.begin() + f * 3, after.begin() + f * 3 + 3), b(fresh.begin() + f * 3, fresh.begin() + f * 3 + 3);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << f;
  }
  optimized->Release();
  sphere->Release();
}

TEST_F(MeshTest, IntersectReportsTheNearestFace) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  // At x = 0.1, y = 0.2 the ray misses both diagonals of a side, so it meets one triangle in front
  // and one behind. The distances are 5 - 0.5 = 4.5 and 5 + 0.5 = 5.5.
  const D3DXVECTOR3 start(0.1f, 0.2f, -5), dir(0, 0, 1);
  BOOL hit = FALSE;
  // The presets cannot be results of a hit on this box, which has only 12 faces, so an output left
  // unwritten is noticed.
  DWORD face = 99, count = 0;
  float u = -1, v = -1, dist = -1;
  ID3DXBuffer* all = nullptr;
  ASSERT_EQ(D3D_OK, D3DXIntersect(box, &start, &dir, &hit, &face, &u, &v, &dist, &all, &count));
  EXPECT_TRUE(hit);
  EXPECT_EQ(2u, count);
  EXPECT_NEAR(4.5f, dist, 1e-5f);
  ASSERT_NE(nullptr, all);
  const auto* infos = static_cast<const D3DXINTERSECTINFO*>(all->GetBufferPointer());
  // The list must have the nearest hit first, agreeing with the single-hit outputs.
  EXPECT_EQ(face, infos[0].FaceIndex);
  EXPECT_NEAR(5.5f, infos[1].Dist, 1e-5f);
  all->Release();
  // Without the list of hits the nearest one and the count are the same.
  BOOL hitAlone = FALSE;
  DWORD faceAlone = 99, countAlone = 0;
  float uAlone = -1, vAlone = -1, distAlone = -1;
  ASSERT_EQ(D3D_OK, D3DXIntersect(box, &start, &dir, &hitAlone, &faceAlone, &uAlone, &vAlone, &distAlone, nullptr,
                                  &countAlone));
  EXPECT_TRUE(hitAlone);
  EXPECT_EQ(face, faceAlone);
  EXPECT_EQ(count, countAlone);
  EXPECT_EQ(u, uAlone);
  EXPECT_EQ(v, vAlone);
  EXPECT_EQ(dist, distAlone);
  // The near face is a face of the z = -0.5 side.
  const std::vector<float> verts = Floats(box);
  WORD* idx = nullptr;
  box->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&idx));
  // Float 2 of a vertex's 6 is z; all three corners of the face must lie on the side towards the
  // ray's start.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(-0.5f, verts[idx[face * 3 + k] * 6 + 2]);
  box->UnlockIndexBuffer();
  const D3DXVECTOR3 away(0, 1, 0);
  const D3DXVECTOR3 outside(3, 3, 3);
  ASSERT_EQ(D3D_OK, D3DXIntersect(box, &outside, &away, &hit, &face, &u, &v, &dist, nullptr, &count));
  EXPECT_FALSE(hit);
  EXPECT_EQ(0u, count);
  // A face that names a vertex beyond the last makes the mesh meet nothing, also on a ray that
  // met it before.
  box->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  // Entry 35 is the last corner of the last face. The vertices are 0 to 23, so 24 is the first
  // number out of range. The call still succeeds; it only reports no hit.
  idx[35] = 24;
  box->UnlockIndexBuffer();
  ASSERT_EQ(D3D_OK, D3DXIntersect(box, &start, &dir, &hit, &face, &u, &v, &dist, nullptr, &count));
  EXPECT_FALSE(hit);
  EXPECT_EQ(0u, count);
  box->Release();
}

// The ray test passes meshes beside the ray by their box: the box follows every way the
// positions are written, and a box grazed by the ray still has its faces tested.
TEST_F(MeshTest, IntersectFollowsThePositionsAsTheyAreWritten) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  auto hits = [&](const D3DXVECTOR3& start) { return HitsAlongZ(box, start); };
  // Along the box's edge (x = 0.5) and just inside its corner: the faces there are met.
  EXPECT_EQ(2u, hits({0.5f, 0, -5}));
  EXPECT_EQ(2u, hits({0.4999f, 0.4f, -5}));
  // Only 0.02 beyond the edge: any tolerance that lets a ray along the edge hit must be smaller
  // than this.
  EXPECT_EQ(0u, hits({0.52f, 0, -5}));
  auto shift = [&](float dx) {
    float* v = nullptr;
    ASSERT_EQ(D3D_OK, box->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
    // Float 0 of each 6 is x. After shift(10) the box spans x from 9.5 to 10.5.
    for (int i = 0; i < 24; ++i) v[i * 6] += dx;
    box->UnlockVertexBuffer();
  };
  shift(10);
  EXPECT_EQ(0u, hits({0.1f, 0.2f, -5})) << "the box moved away";
  EXPECT_EQ(2u, hits({10.1f, 0.2f, -5})) << "the box where it moved to";
  // Written through the vertex buffer itself, out of the mesh's sight.
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(D3D_OK, box->GetVertexBuffer(&vb));
  float* v = nullptr;
  ASSERT_EQ(D3D_OK, vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0));
  // Together with the earlier +10 this puts the box's centre at x = -10, spanning -10.5 to -9.5,
  // so a ray at -9.9 meets it and one at 10.1 no longer does.
  for (int i = 0; i < 24; ++i) v[i * 6] -= 20;
  vb->Unlock();
  vb->Release();
  EXPECT_EQ(2u, hits({-9.9f, 0.2f, -5}));
  EXPECT_EQ(0u, hits({10.1f, 0.2f, -5}));
  box->Release();
}

// Once a ray has met the mesh's box, the next rays lock no buffer, beside the box or into it (a
// pick tests every mesh of the scene): a write through the mesh takes the box and the faces
// anew, a write through a buffer itself is seen too.
TEST_F(MeshTest, RaysAfterTheFirstLockNoBuffer) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  auto hits = [&](const D3DXVECTOR3& start) {
    float dist = -1;
    const DWORD count = HitsAlongZ(box, start, &dist);
    if (count) {
      // The writes in this test move the box along x only, so its front stays at z = -0.5 and each
      // hit can check the distance too, not just the count.
      EXPECT_NEAR(start.z + dist, -0.5f, 1e-5f);
    }
    return count;
  };
  auto locks = [] { return NullLog().Count("VertexBuffer.Lock") + NullLog().Count("IndexBuffer.Lock"); };
  // This first ray may lock the buffers. The log is cleared after it, so `locks` counts only what
  // the later rays do.
  EXPECT_EQ(2u, hits({0.1f, 0.2f, -5}));
  NullLog().Clear();
  // Two rays beside the box, one off in x and one in y, then two into it at new places: neither
  // kind may lock.
  EXPECT_EQ(0u, hits({3, 0, -5}));
  EXPECT_EQ(0u, hits({0, -3, -5}));
  EXPECT_EQ(2u, hits({-0.1f, 0.3f, -5}));
  EXPECT_EQ(2u, hits({0.45f, -0.3f, -5}));
  EXPECT_EQ(0u, locks());
  float* v = nullptr;
  ASSERT_EQ(D3D_OK, box->LockVertexBuffer(0, reinterpret_cast<void**>(&v)));
  // The box now spans x from 2.5 to 3.5. The old place has to miss as well, or a remembered box
  // would go unnoticed.
  for (int i = 0; i < 24; ++i) v[i * 6] += 3;
  box->UnlockVertexBuffer();
  EXPECT_EQ(2u, hits({3.1f, 0.2f, -5})) << "the box where the write moved it";
  EXPECT_EQ(0u, hits({0.1f, 0.2f, -5}));
  WORD* idx = nullptr;
  ASSERT_EQ(D3D_OK, box->LockIndexBuffer(0, reinterpret_cast<void**>(&idx)));
  // Swapping two corners reverses the face's winding, so the count of 2 below holds only if faces
  // are met from either side.
  std::swap(idx[0], idx[1]);  // one face turned round: still met
  box->UnlockIndexBuffer();
  EXPECT_EQ(2u, hits({3.1f, 0.2f, -5}));
  // Indices written through the index buffer itself, out of the mesh's sight: a face naming a
  // vertex beyond the last is still seen.
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(D3D_OK, box->GetIndexBuffer(&ib));
  ASSERT_EQ(D3D_OK, ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0));
  idx[35] = 24;
  ib->Unlock();
  ib->Release();
  EXPECT_EQ(0u, hits({3.1f, 0.2f, -5}));
  box->Release();
}

TEST_F(MeshTest, ComputeNormalsAndCleanRefuseWhatTheyCannotDo) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateBox(device, 1, 1, 1, &box, nullptr));
  const std::vector<float> original = Floats(box);
  float* v = nullptr;
  box->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // Wipes the normals so that they must be computed again. Each vertex belongs to one flat side
  // only, so the result must equal the box's own normals exactly.
  for (int i = 0; i < 24; ++i) v[i * 6 + 3] = v[i * 6 + 4] = v[i * 6 + 5] = 0;
  box->UnlockVertexBuffer();
  ASSERT_EQ(D3D_OK, D3DXComputeNormals(box, nullptr));
  EXPECT_EQ(original, Floats(box));

  ID3DXMesh* flat = nullptr;
  ASSERT_EQ(D3D_OK, box->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &flat));
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeNormals(flat, nullptr));  // no normals to write
  // An index beyond the vertices: cleaning reports the mesh as invalid, with a reason.
  WORD* idx = nullptr;
  flat->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  // Entry 7 belongs to face 2, and the mesh has only 24 vertices. Every call on `flat` from here
  // on must refuse it.
  idx[7] = 500;
  flat->UnlockIndexBuffer();
  ID3DXMesh* cleaned = nullptr;
  ID3DXBuffer* errors = nullptr;
  EXPECT_EQ(D3DXERR_INVALIDMESH, D3DXCleanMesh(D3DXCLEAN_SIMPLIFICATION, flat, nullptr, &cleaned, nullptr, &errors));
  EXPECT_EQ(nullptr, cleaned);
  ASSERT_NE(nullptr, errors);
  errors->Release();
  std::vector<DWORD> adjacency(36);
  EXPECT_EQ(D3DXERR_INVALIDMESH, flat->GenerateAdjacency(0, adjacency.data()));
  EXPECT_EQ(D3DXERR_INVALIDMESH, D3DXWeldVertices(flat, D3DXWELDEPSILONS_WELDALL, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr));
  flat->Release();
  box->Release();

  ID3DXMesh* mesh = nullptr;
  // 16-bit indices reach 65536 vertices at most, so 70000 needs D3DXMESH_32BIT. The last two calls
  // are refused for having no faces and no vertex format.
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(10, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh));
  EXPECT_EQ(D3D_OK, D3DXCreateMeshFVF(10, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, device, &mesh));
  if (mesh) mesh->Release();
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh));
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, 0, device, &mesh));
}

TEST_F(MeshTest, CleaningSplitsABowTie) {
  // Two triangles touching only at vertex 0.
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateMeshFVF(2, 5, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device, &mesh));
  float* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // Vertex 0 is the origin; 1 and 2 lie to its left, 3 and 4 to its right, so the triangles share
  // a point but no edge.
  const float points[15] = {0, 0, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0};
  std::memcpy(v, points, sizeof points);
  mesh->UnlockVertexBuffer();
  WORD* i = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i));
  const WORD faces[6] = {0, 1, 2, 0, 3, 4};
  std::memcpy(i, faces, sizeof faces);
  mesh->UnlockIndexBuffer();
  ID3DXMesh* cleaned = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCleanMesh(D3DXCLEAN_BOWTIES, mesh, nullptr, &cleaned, nullptr, nullptr));
  // One triangle gets its own copy of vertex 0: 5 + 1 = 6.
  EXPECT_EQ(6u, cleaned->GetNumVertices());
  EXPECT_EQ(D3DXMESH_SYSTEMMEM, cleaned->GetOptions());
  cleaned->Release();
  mesh->Release();
}

TEST(MeshFormats, DeclarationsAndVertexFormatsRoundTrip) {
  const DWORD formats[] = {D3DFVF_XYZ, 0x112, 0x1C2, 0x152, 0x044, D3DFVF_XYZB2 | D3DFVF_NORMAL,
                           D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1)};
  for (DWORD fvf : formats) {
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3D_OK, D3DXDeclaratorFromFVF(fvf, decl)) << std::hex << fvf;
    DWORD back = 0;
    // The size is compared as well as the format, because it is worked out once from the format
    // bits and once from the declaration's elements.
    ASSERT_EQ(D3D_OK, D3DXFVFFromDeclarator(decl, &back)) << std::hex << fvf;
    EXPECT_EQ(fvf, back);
    EXPECT_EQ(FVFVertexSize(fvf), D3DXGetDeclVertexSize(decl, 0)) << std::hex << fvf;
  }
  EXPECT_EQ(32u, D3DXGetFVFVertexSize(0x112));
  // A declaration with a tangent has no vertex format.
  const D3DVERTEXELEMENT9 bump[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                    {0, 24, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0},
                                    D3DDECL_END()};
  DWORD fvf = 1234;
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFVFFromDeclarator(bump, &fvf));
  // The tangent starts at byte 24 and takes 16, giving 40. The length counts the three elements
  // without the end marker.
  EXPECT_EQ(40u, D3DXGetDeclVertexSize(bump, 0));
  EXPECT_EQ(3u, D3DXGetDeclLength(bump));
}

}  // namespace
}  // namespace korvane::d3dx9
