// Tangents over vertex buffers and the mesh optimisation pass, on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/mesh_tools.h"
#include "platform/d3d9/null_gtest.h"

namespace korvane::engine {
namespace {

// The bump-mapped vertex: position, normal, colour, s, t, tangent.
struct BumpVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float s, t;
  float tangent[4];
};
// 12 + 12 + 4 + 8 + 16 bytes. Padding would shift the fields away from the offsets in the
// declaration below and from the stride handed to ComputeTangents.
static_assert(sizeof(BumpVertex) == 52);

// The offsets follow BumpVertex field by field, so a locked vertex buffer of a mesh made with this
// declaration can be walked as an array of that struct.
const D3DVERTEXELEMENT9 kBumpDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};

// A unit square in the z = 0 plane with s running along x and t along y, so the expected tangent
// is +x. Tangents start at zero, which lets a test tell a vertex that was written from one that
// was skipped.
std::vector<BumpVertex> Quad(float normalZ) {
  return {{0, 0, 0, 0, 0, normalZ, 0, 0, 0, {}},
          {1, 0, 0, 0, 0, normalZ, 0, 1, 0, {}},
          {0, 1, 0, 0, 0, normalZ, 0, 0, 1, {}},
          {1, 1, 0, 0, 0, normalZ, 0, 1, 1, {}}};
}

TEST(MeshTools, QuadTangentsFollowTextureAxesWithHandedness) {
  // Two triangles sharing the edge between vertices 1 and 2; together they reach all four
  // vertices.
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  for (float normalZ : {1.0f, -1.0f}) {
    std::vector<BumpVertex> quad = Quad(normalZ);
    TVectorarray tangents, normals, binormals;
    // The last argument goes with the index type: true with the 16-bit indices here, false with
    // the 32-bit ones in the next test.
    ASSERT_TRUE(ComputeTangents(quad.data(), indices, 4, 6, sizeof(BumpVertex), &tangents, &normals, &binormals, true));
    for (const BumpVertex& v : quad) {
      EXPECT_NEAR(1.0f, v.tangent[0], 1e-6f);
      EXPECT_NEAR(0.0f, v.tangent[1], 1e-6f);
      EXPECT_EQ(normalZ, v.tangent[3]);  // (N × T) · B: +1 for +z normals, -1 for -z
    }
    ASSERT_EQ(4u, tangents.size());
    EXPECT_EQ(normalZ, normals[3].z);
    // For a +z normal, (1, 0, 0) × (0, 0, 1) is (0, -1, 0). The returned binormal thus points
    // against the t axis, while the handedness above is measured along it.
    EXPECT_NEAR(-normalZ, binormals[3].y, 1e-6f);  // T × N
  }
  // Equal texture coordinates: the fixed fallback tangent.
  std::vector<BumpVertex> flat = Quad(1);
  for (BumpVertex& v : flat) v.s = v.t = 0.5f;
  // Three indices cover the first triangle only, and the null outputs show that the arrays are
  // optional.
  ASSERT_TRUE(ComputeTangents(flat.data(), indices, 4, 3, sizeof(BumpVertex), nullptr, nullptr, nullptr, true));
  EXPECT_EQ(1.0f, flat[0].tangent[0]);
  EXPECT_EQ(0.0f, flat[3].tangent[0]);  // vertex 3 is not in the first triangle
}

TEST(MeshTools, EveryIndexIsReadAndABadOneEndsThePass) {
  std::vector<BumpVertex> quad = Quad(1);
  // Index 7 is out of range for four vertices and sits in the middle triangle. Vertex 3 is used
  // only by the valid triangle after it, so its tangent tells whether the pass went on.
  const uint32_t indices[9] = {0, 1, 2, 2, 1, 7, 1, 3, 2};
  EXPECT_FALSE(ComputeTangents(quad.data(), indices, 4, 9, sizeof(BumpVertex), nullptr, nullptr, nullptr, false));
  EXPECT_EQ(1.0f, quad[0].tangent[0]);  // the triangle before the bad index is written
  // A written handedness would be 1 or -1, so zero means untouched.
  EXPECT_EQ(0.0f, quad[3].tangent[3]);  // the one after it is not
  // A stride without room for the tangent slot is refused before anything is written.
  EXPECT_FALSE(ComputeTangents(quad.data(), indices, 4, 3, 40, nullptr, nullptr, nullptr, false));
  EXPECT_FALSE(ComputeTangents(nullptr, indices, 4, 3, sizeof(BumpVertex), nullptr, nullptr, nullptr, false));
}

class MeshToolsDevice : public d3d9::NullDeviceTest {
 protected:
  // An unwelded sphere: every face has its own three vertices (positions only).
  ID3DXMesh* SoupSphere(int rings, int segments) {
    std::vector<D3DXVECTOR3> points;
    // Ring 0 and the last ring are the poles, given as constants so that every segment gets the
    // identical point. Taking s modulo the segment count makes the seam's end repeat its start
    // exactly; a rounding difference there could keep the weld from closing the sphere.
    auto at = [&](int r, int s) {
      if (r == 0) return D3DXVECTOR3(0, 1, 0);
      if (r == rings) return D3DXVECTOR3(0, -1, 0);
      const float t = 3.14159265f * float(r) / float(rings), p = 6.2831853f * float(s % segments) / float(segments);
      return D3DXVECTOR3(std::sin(t) * std::cos(p), std::cos(t), std::sin(t) * std::sin(p));
    };
    // Each segment adds one triangle at either pole and two for each band between, which makes 2 ×
    // segments × (rings - 1) faces: 912 for 20 rings and 24 segments.
    for (int s = 0; s < segments; ++s) {
      points.insert(points.end(), {at(0, s), at(1, s + 1), at(1, s)});
      points.insert(points.end(), {at(rings, s), at(rings - 1, s), at(rings - 1, s + 1)});
      for (int r = 1; r < rings - 1; ++r) {
        points.insert(points.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
        points.insert(points.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
      }
    }
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3D_OK, D3DXCreateMeshFVF(DWORD(points.size() / 3), DWORD(points.size()), D3DXMESH_MANAGED, D3DFVF_XYZ,
                                        device, &mesh));
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(data, points.data(), points.size() * sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();
    uint16_t* idx = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
    // Every corner has its own vertex, so the indices simply count up. They are 16 bits wide,
    // which limits the sphere to 65536 corners; the largest one here has 2736.
    for (size_t i = 0; i < points.size(); ++i) idx[i] = uint16_t(i);
    mesh->UnlockIndexBuffer();
    // The caller owns the one reference and has to release it.
    return mesh;
  }
};

TEST_F(MeshToolsDevice, OptimizeMeshWeldsThenSimplifiesByTheClampedRatio) {
  // Two poles and 19 inner rings of 24 points, 458 in all: what is left once coinciding corners
  // are merged.
  const DWORD welded = 2 + 19 * 24;
  struct Case {
    uint16_t options;
    float ratio;
    // Inclusive bounds on the vertex count. The simplified cases allow two vertices above the
    // target; the others must match exactly.
    DWORD least, most;
  };
  const Case cases[] = {
      {5, 0.05f, 46, 48},          // clamped to 0.1: Round(458 × 0.1) = 46
      {5, 0.5f, 229, 231},
      {4, 2.0f, welded, welded},   // weld only
      {1, 1.0f, 3 * 912, 3 * 912}, // reorder without a weld keeps the soup's vertices
  };
  for (const Case& c : cases) {
    ID3DXMesh* mesh = SoupSphere(20, 24);
    ASSERT_EQ(912u, mesh->GetNumFaces());
    // Held, so that the new mesh cannot be made where the old one lay.
    ID3DXMesh* before = mesh;
    before->AddRef();
    // The pointer is passed by reference and replaced by the new mesh.
    OptimizeMesh(mesh, c.options, c.ratio);
    EXPECT_GE(mesh->GetNumVertices(), c.least) << c.options << " " << c.ratio;
    EXPECT_LE(mesh->GetNumVertices(), c.most) << c.options << " " << c.ratio;
    EXPECT_NE(before, mesh);
    // The extra reference taken above must be the last one, so a count of zero proves that the
    // pass gave up its own.
    EXPECT_EQ(0u, before->Release()) << "the old mesh is released";
    EXPECT_EQ(D3DXMESH_MANAGED, mesh->GetOptions());
    std::vector<DWORD> adjacency(mesh->GetNumFaces() * 3);
    ASSERT_EQ(D3D_OK, mesh->GenerateAdjacency(0.0f, adjacency.data()));
    // 0xFFFFFFFF marks an edge without a neighbour. The sphere is closed, so a single one would
    // mean that the pass tore a hole. Adjacency is matched by position, so this also holds for the
    // case that keeps separate corners.
    for (DWORD a : adjacency) ASSERT_NE(0xFFFFFFFFu, a);
    mesh->Release();
  }
}

// Everything a mesh holds, as bytes: options, layout, counts, buffers, attributes and table.
std::vector<uint8_t> Content(ID3DXMesh* mesh) {
  std::vector<uint8_t> out;
  const auto put = [&out](const void* bytes, size_t size) {
    out.insert(out.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  };
  // The later sizes come from this array: head[2] is the face count, head[3] the vertex count and
  // head[4] the bytes per vertex.
  const DWORD head[] = {mesh->GetOptions(), mesh->GetFVF(), mesh->GetNumFaces(), mesh->GetNumVertices(),
                        mesh->GetNumBytesPerVertex()};
  put(head, sizeof head);
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(declaration);
  // The length leaves out the end marker, hence the + 1. The unused rest of the array is
  // uninitialised and must stay out of the comparison.
  put(declaration, (D3DXGetDeclLength(declaration) + 1) * sizeof(D3DVERTEXELEMENT9));
  void* bits = nullptr;
  mesh->LockVertexBuffer(D3DLOCK_READONLY, &bits);
  put(bits, size_t(head[3]) * head[4]);
  mesh->UnlockVertexBuffer();
  mesh->LockIndexBuffer(D3DLOCK_READONLY, &bits);
  // Three indices a face, of 4 bytes in a 32-bit mesh and 2 otherwise.
  put(bits, size_t(head[2]) * 3 * (head[0] & D3DXMESH_32BIT ? 4 : 2));
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
  put(attributes, size_t(head[2]) * sizeof(DWORD));
  mesh->UnlockAttributeBuffer();
  DWORD size = 0;
  // The first call, without a table, only asks for the number of entries; the second fills the
  // table.
  mesh->GetAttributeTable(nullptr, &size);
  std::vector<D3DXATTRIBUTERANGE> table(size);
  mesh->GetAttributeTable(table.data(), &size);
  put(table.data(), table.size() * sizeof(D3DXATTRIBUTERANGE));
  return out;
}

TEST_F(MeshToolsDevice, AMeshOptimisedAgainGetsWhatThePassGivesItAlone) {
  // Inputs that differ only in the options, the ratio, one vertex's position or the attributes
  // (two materials, so that the result has a table) must each get their own pass's outcome.
  struct Case {
    uint16_t options;
    float ratio;
    bool moved, twoMaterials;
  };
  // The first two rows are equal, so a repeat occurs even within one round. Rows 2 to 5 each
  // change one thing from row 0: the ratio, the options, a vertex, the attributes. The last only
  // welds.
  const Case cases[] = {{5, 0.5f, false, true},  {5, 0.5f, false, true}, {5, 0.6f, false, true},
                        {1, 0.5f, false, true},  {5, 0.5f, true, true},  {5, 0.5f, false, false},
                        {4, 1.0f, false, false}};
  const auto optimised = [&](const Case& c) {
    ID3DXMesh* mesh = SoupSphere(8, 12);
    if (c.moved) {
      float* p = nullptr;
      mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&p));
      // Three floats a vertex, so this is the x of vertex 40.
      p[3 * 40] += 0.01f;
      mesh->UnlockVertexBuffer();
    }
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) attributes[f] = c.twoMaterials ? f % 2 : 0;
    mesh->UnlockAttributeBuffer();
    ID3DXMesh* before = mesh;
    before->AddRef();
    OptimizeMesh(mesh, c.options, c.ratio);
    EXPECT_NE(before, mesh);
    EXPECT_EQ(0u, before->Release()) << "the old mesh is released";
    // The bytes are copied out before the mesh is released, so results can be compared long after
    // their meshes are gone.
    std::vector<uint8_t> content = Content(mesh);
    mesh->Release();
    return content;
  };
  ForgetOptimizedMeshes();
  std::vector<std::vector<uint8_t>> first, again;
  for (const Case& c : cases) first.push_back(optimised(c));
  // The second round meets every input again after all the others have gone through, so a result
  // handed out for the wrong input would show here.
  for (const Case& c : cases) again.push_back(optimised(c));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Called before each single run, so that the reference result owes nothing to the earlier
    // rounds.
    ForgetOptimizedMeshes();
    const std::vector<uint8_t> alone = optimised(cases[i]);
    EXPECT_EQ(alone, first[i]) << "case " << i;
    EXPECT_EQ(alone, again[i]) << "case " << i;
  }
  // The ratio and the moved vertex must really change the outcome; otherwise the equalities above
  // could not tell a mix-up from a correct result.
  EXPECT_NE(first[0], first[2]);
  EXPECT_NE(first[0], first[4]);
}

TEST_F(MeshToolsDevice, NoOptionsOrNoMeshChangeNothing) {
  ID3DXMesh* mesh = SoupSphere(4, 6);
  ID3DXMesh* before = mesh;
  const DWORD vertices = mesh->GetNumVertices();
  OptimizeMesh(mesh, 0, 0.1f);
  // The same pointer comes back, so there is still one reference and one release.
  EXPECT_EQ(before, mesh);
  EXPECT_EQ(vertices, mesh->GetNumVertices());
  mesh->Release();
  ID3DXMesh* none = nullptr;
  OptimizeMesh(none, 5, 0.5f);
  EXPECT_EQ(nullptr, none);
}

TEST_F(MeshToolsDevice, MeshTangentsReachTheLastOfSixThousandTriangles) {
  // 18000 vertices, still within reach of 16-bit indices.
  const DWORD faces = 6000, vertices = faces * 3;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateMesh(faces, vertices, D3DXMESH_MANAGED, kBumpDeclaration, device, &mesh));
  BumpVertex* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  for (DWORD f = 0; f < faces; ++f) {
    const std::vector<BumpVertex> quad = Quad(1);
    for (int k = 0; k < 3; ++k) {
      // Takes corners 0, 1 and 2 of the quad, a triangle whose tangent is +x; z then sets each
      // face in its own plane.
      v[3 * f + k] = quad[size_t(k)];
      v[3 * f + k].z = float(f);
    }
  }
  mesh->UnlockVertexBuffer();
  uint16_t* idx = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&idx));
  for (DWORD i = 0; i < vertices; ++i) idx[i] = uint16_t(i);
  mesh->UnlockIndexBuffer();
  TVectorarray tangents, normals, binormals;
  EXPECT_TRUE(ComputeMeshTangents(mesh, &tangents, &normals, &binormals));
  EXPECT_EQ(size_t(vertices), tangents.size());
  // Locked anew, because the earlier pointer is not valid after the unlock.
  mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
  // The last vertex of the last face: its tangent started at zero, so a pass that stopped early
  // would leave it so.
  EXPECT_EQ(1.0f, v[vertices - 1].tangent[0]);
  EXPECT_EQ(1.0f, v[vertices - 1].tangent[3]);
  mesh->UnlockVertexBuffer();
  EXPECT_EQ(1.0f, tangents[vertices - 1].x);
  mesh->Release();
  EXPECT_FALSE(ComputeMeshTangents(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace korvane::engine
