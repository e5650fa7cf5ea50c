// Shadow volumes and the shadow quad on the null device, and the shadowed frame on the call log.
#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "effects/image.h"
#include "effects/particles.h"
#include "effects/text3d.h"
#include "scene/light.h"
#include "scene/shadow.h"
#include "scene/simple_obj.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

using ShadowTest = SceneTest;

const D3DXVECTOR3 kAbove(0, 10, 0);

// Flat faces in y = 0 wound to face up, toward a light above.
struct Geometry {
  std::vector<D3DVECTOR> vertices;
  std::vector<uint16_t> indices;
  int32_t Faces() const { return int32_t(indices.size() / 3); }
};

Geometry Quad() {  // two triangles sharing the edge 0-2
  return {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 2, 1, 0, 3, 2}};
}

// A closed cube of 8 corners and 12 faces, all wound the same way round.
Geometry Cube() {
  Geometry g;
  for (int i = 0; i < 8; ++i)
    g.vertices.push_back({(i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f});
  const uint16_t faces[] = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
                            2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
  g.indices.assign(std::begin(faces), std::end(faces));
  return g;
}

bool Build(TD3DShadowVolume& v, const Geometry& g, const D3DVECTOR& light, bool force = true) {
  return v.Build(g.vertices.data(), g.indices.data(), g.Faces(), sizeof(D3DVECTOR), light, force, 0);
}

// The silhouette edges (V1, V2) of a built volume.
std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> Edges(const TD3DShadowVolume& v) {
  std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> e;
  for (int32_t k = 0; k + 5 < v.VertexCount; k += 6) e.emplace_back(v.Vertices[k], v.Vertices[k + 1]);
  return e;
}

TEST_F(ShadowTest, SilhouetteOfLitFaces) {
  struct Case {
    const char* name;
    Geometry g;
    D3DXVECTOR3 light;
    int32_t vertices;
  } cases[] = {
      {"one triangle", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}}, kAbove, 18},
      {"two sharing an edge", Quad(), kAbove, 24},
      {"edge-on counts as lit", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}}, {0.3f, 0, 0.3f}, 18},
      {"facing away", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}}, {0, -10, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TD3DShadowVolume v;
    EXPECT_TRUE(Build(v, c.g, c.light));
    EXPECT_EQ(v.VertexCount, c.vertices);
    if (c.vertices == 0) continue;
    ASSERT_NE(v.VolumeMesh, nullptr);
    EXPECT_EQ(v.VolumeMesh->GetNumFaces(), DWORD(c.vertices / 3));
    // Each quad: V1, V2, E1, V2, E2, E1 with E pushed away from the light.
    const D3DXVECTOR3 e1 = v.Vertices[2];
    EXPECT_EQ(std::memcmp(&v.Vertices[3], &v.Vertices[1], 12), 0);
    EXPECT_GT(VecLength(VecSub(e1, c.light)), 999000.0f);
  }
}

TEST_F(ShadowTest, SmallLightMovesAreSkippedUnlessForced) {
  TD3DShadowVolume v;
  const Geometry g = Quad();
  ASSERT_TRUE(Build(v, g, kAbove));
  ID3DXMesh* first = v.VolumeMesh;
  EXPECT_FALSE(Build(v, g, D3DXVECTOR3(0.005f, 10, 0), false));
  EXPECT_EQ(v.VolumeMesh, first);
  EXPECT_EQ(v.VertexCount, 24);
  EXPECT_TRUE(Build(v, g, D3DXVECTOR3(0.005f, 10, 0), true));
  EXPECT_TRUE(Build(v, g, D3DXVECTOR3(0.5f, 10, 0), false));
  // A rebuild of the same shape writes the new volume into the mesh it had.
  ASSERT_EQ(v.VolumeMesh, first);
  void* bits = nullptr;
  ASSERT_EQ(v.VolumeMesh->LockVertexBuffer(D3DLOCK_READONLY, &bits), D3D_OK);
  EXPECT_EQ(std::memcmp(bits, v.Vertices.data(), 24 * sizeof(D3DVECTOR)), 0);
  v.VolumeMesh->UnlockVertexBuffer();
}

TEST_F(ShadowTest, SmallerSilhouetteKeepsTheMeshLargerTakesANewOne) {
  TD3DShadowVolume v;
  ASSERT_TRUE(Build(v, Quad(), kAbove));  // 4 edges: 8 faces
  ID3DXMesh* first = v.VolumeMesh;
  const Geometry one{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}};
  ASSERT_TRUE(Build(v, one, kAbove));  // 3 edges: 6 faces, in the mesh of 8
  ASSERT_EQ(v.VolumeMesh, first);
  EXPECT_EQ(v.VertexCount, 18);
  void* vertexBits = nullptr;
  uint16_t* indices = nullptr;
  ASSERT_EQ(v.VolumeMesh->LockVertexBuffer(D3DLOCK_READONLY, &vertexBits), D3D_OK);
  ASSERT_EQ(v.VolumeMesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&indices)), D3D_OK);
  EXPECT_EQ(std::memcmp(vertexBits, v.Vertices.data(), 18 * sizeof(D3DVECTOR)), 0);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(indices[i], i);
  // The two faces left over sit on one corner: no area, nothing drawn.
  for (int i = 18; i < 24; ++i) EXPECT_EQ(indices[i], indices[18]);
  v.VolumeMesh->UnlockIndexBuffer();
  v.VolumeMesh->UnlockVertexBuffer();
  ASSERT_TRUE(Build(v, Cube(), D3DXVECTOR3(3, 10, 2)));  // more edges than the mesh has room for
  ASSERT_NE(v.VolumeMesh, nullptr);
  EXPECT_GE(v.VolumeMesh->GetNumVertices(), DWORD(v.VertexCount));
  EXPECT_EQ(v.VolumeMesh->GetNumFaces() * 3, v.VolumeMesh->GetNumVertices());
}

TEST_F(ShadowTest, InactiveVolumeDrawsNothing) {
  BeginScene();
  TD3DShadowVolume v;
  ASSERT_TRUE(Build(v, Quad(), kAbove));
  EXPECT_EQ(v.Render(), 0);
  EXPECT_TRUE(NullLog().Draws().empty());
  v.Active = true;
  EXPECT_EQ(v.Render(), 24);
  ASSERT_EQ(NullLog().Draws().size(), 1u);
  EXPECT_EQ(NullLog().Draws()[0]->draw.fvf, DWORD(D3DFVF_XYZ));
}

// A volume whose box lies outside the view gives the rasteriser nothing: it is not drawn. One
// that reaches far away (no floor) always has part of its box in view.
TEST_F(ShadowTest, VolumeOutOfViewDrawsNothing) {
  TEngine& e = *engine_;
  D3DXMATRIX view, projection;
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 0.1f, 100.0f);
  ExtractFrustumPlanes(view, projection, e.FrustumPlanes);
  e.CullingOn = true;
  BeginScene();
  struct Case {
    const char* name;
    D3DXVECTOR3 at;
    bool floor;
    int32_t drawn;
  } cases[] = {
      {"in view, ending on a floor", {0, 0, 0}, true, 24},
      {"behind the eye, ending on a floor", {0, 0, -30}, true, 0},
      {"beside the view, ending on a floor", {60, 0, 0}, true, 0},
      {"behind the eye, reaching far away", {0, 0, -30}, false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TD3DShadowVolume v;
    if (c.floor) v.Floor = D3DXPLANE(0, 1, 0, 1);  // y = -1
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, c.at.x, c.at.y, c.at.z);
    v.SetWorld(world);
    ASSERT_TRUE(Build(v, Quad(), kAbove));
    v.Active = true;
    NullLog().Clear();
    EXPECT_EQ(v.Render(), c.drawn);
    EXPECT_EQ(NullLog().Draws().size(), c.drawn ? 1u : 0u);
  }
}

TEST_F(ShadowTest, ClosedBoxGivesClosedSilhouetteLoops) {
  const Geometry cube = Cube();
  for (const D3DXVECTOR3& light : {D3DXVECTOR3(5, 0.2f, 0.1f), D3DXVECTOR3(4, 6, 3)}) {
    TD3DShadowVolume v;
    ASSERT_TRUE(Build(v, cube, light));
    const auto edges = Edges(v);
    ASSERT_FALSE(edges.empty());
    // Every corner that starts an edge ends exactly as many.
    for (const auto& e : edges) {
      auto same = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, 12) == 0; };
      const auto starts = std::count_if(edges.begin(), edges.end(), [&](auto& f) { return same(f.first, e.first); });
      const auto ends = std::count_if(edges.begin(), edges.end(), [&](auto& f) { return same(f.second, e.first); });
      EXPECT_EQ(starts, ends);
    }
  }
}

TEST_F(ShadowTest, HashedSearchKeepsTheLinearResult) {
  // A tangled soup over few vertices: shared, repeated and thrice-met edges.
  std::mt19937 random(7);
  Geometry g;
  for (int i = 0; i < 30; ++i)
    g.vertices.push_back({float(random() % 100) / 10, float(random() % 100) / 10, float(random() % 100) / 10});
  for (int f = 0; f < 400; ++f)
    for (int k = 0; k < 3; ++k) g.indices.push_back(uint16_t(random() % 30));
  TD3DShadowVolume hashed, linear;
  linear.UseLinearEdgeSearch = true;
  ASSERT_TRUE(Build(hashed, g, D3DXVECTOR3(3, 20, -4)));
  ASSERT_TRUE(Build(linear, g, D3DXVECTOR3(3, 20, -4)));
  ASSERT_EQ(hashed.VertexCount, linear.VertexCount);
  EXPECT_GT(hashed.VertexCount, 0);
  EXPECT_EQ(std::memcmp(hashed.Vertices.data(), linear.Vertices.data(), 12 * std::size_t(hashed.VertexCount)), 0);
}

// A cube whose faces keep corners of their own (36 vertices, as an unwelded figure's mesh):
// with the corners named to the first one at each place its volume is the welded cube's; no
// names, or a face met twice (its edges wound alike twice), give a quad for every edge of each
// face the light meets; a name that points elsewhere is not followed (its corner's quads stay).
TEST_F(ShadowTest, NamedCornersGiveTheWeldedSilhouette) {
  const Geometry welded = Cube();
  Geometry own;
  for (uint16_t i : welded.indices) {
    own.indices.push_back(uint16_t(own.vertices.size()));
    own.vertices.push_back(welded.vertices[i]);
  }
  // Each corner named to the first corner at its place.
  std::vector<uint32_t> names(own.vertices.size());
  for (std::size_t c = 0; c < names.size(); ++c)
    for (std::size_t f = 0; f <= c; ++f)
      if (std::memcmp(&own.vertices[f], &own.vertices[c], 12) == 0) {
        names[c] = uint32_t(f);
        break;
      }
  const D3DXVECTOR3 light(4, 6, 3);
  // A face the build takes with a corner named to another one: the face given twice, and that
  // corner's name pointed elsewhere.
  std::size_t taken = 0, corner = 0;
  for (;; ++taken) {
    ASSERT_LT(taken, std::size_t(own.Faces()));
    TD3DShadowVolume alone;
    ASSERT_TRUE(alone.Build(own.vertices.data(), &own.indices[3 * taken], 1, sizeof(D3DVECTOR), light, true, 0));
    corner = 3 * taken;
    while (corner < 3 * taken + 3 && names[corner] == corner) ++corner;
    if (alone.VertexCount > 0 && corner < 3 * taken + 3) break;
  }
  Geometry doubled = own;
  doubled.indices.insert(doubled.indices.end(), {own.indices[3 * taken], own.indices[3 * taken + 1], own.indices[3 * taken + 2]});
  std::vector<uint32_t> astray = names;
  astray[corner] = corner == 35 ? 0 : 35;
  ASSERT_NE(std::memcmp(&own.vertices[corner], &own.vertices[astray[corner]], 12), 0);
  const auto pairs = [](const TD3DShadowVolume& v) {
    std::vector<std::vector<float>> out;
    for (const auto& [a, b] : Edges(v)) out.push_back({a.x, a.y, a.z, b.x, b.y, b.z});
    std::sort(out.begin(), out.end());
    return out;
  };
  TD3DShadowVolume reference;
  ASSERT_TRUE(Build(reference, welded, light));
  ASSERT_GT(reference.VertexCount, 0);
  enum Result { Welded, Plain, Between };
  struct Case {
    const char* name;
    const Geometry& geometry;
    const std::vector<uint32_t>* names;
    Result result;
  } cases[] = {{"named", own, &names, Welded},
               {"no names", own, nullptr, Plain},
               {"a face met twice", doubled, &names, Plain},
               {"a name that points elsewhere", own, &astray, Between}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TD3DShadowVolume v, plain;
    ASSERT_TRUE(v.Build(c.geometry.vertices.data(), c.geometry.indices.data(), c.geometry.Faces(),
                        sizeof(D3DVECTOR), light, true, 0, c.names ? c.names->data() : nullptr,
                        c.names ? c.names->size() : 0));
    ASSERT_TRUE(Build(plain, c.geometry, light));
    const auto got = pairs(v), all = pairs(plain), silhouette = pairs(reference);
    if (c.result == Welded) {
      EXPECT_EQ(got, silhouette);
    } else if (c.result == Plain) {
      EXPECT_EQ(got, all);
    } else {
      EXPECT_GT(got.size(), silhouette.size());
      EXPECT_LT(got.size(), all.size());
      EXPECT_TRUE(std::includes(all.begin(), all.end(), got.begin(), got.end()));
      EXPECT_TRUE(std::includes(got.begin(), got.end(), silhouette.begin(), silhouette.end()));
    }
  }
}

TEST_F(ShadowTest, LargeSilhouettesAreNotCut) {
  BeginScene();
  // 6,000 separate lit triangles: 18,000 edges, 108,000 volume vertices.
  Geometry g;
  for (int t = 0; t < 6000; ++t) {
    const float x = float(t % 100), z = float(t / 100);
    const uint16_t base = uint16_t(g.vertices.size());
    g.vertices.push_back({x, 0, z});
    g.vertices.push_back({x + 0.5f, 0, z});
    g.vertices.push_back({x, 0, z + 0.5f});
    g.indices.insert(g.indices.end(), {base, uint16_t(base + 2), uint16_t(base + 1)});
  }
  TD3DShadowVolume v;
  ASSERT_TRUE(Build(v, g, D3DXVECTOR3(50, 100, 30)));
  EXPECT_EQ(v.VertexCount, 108000);
  ASSERT_NE(v.VolumeMesh, nullptr);
  EXPECT_EQ(v.VolumeMesh->GetNumVertices(), 108000u);
  v.Active = true;
  EXPECT_EQ(v.Render(), 108000);
}

// Each band edge ends on the floor where it heads down through it, on the line from the light
// through its vertex; without a floor, or heading away from it, a million units out.
TEST_F(ShadowTest, FloorEndsTheEdgesThatHeadDownThroughIt) {
  const D3DXVECTOR3 light(0.5f, 10, 0.5f);
  struct Case {
    const char* name;
    D3DXPLANE floor;
    bool ends;
  } cases[] = {
      {"level floor below", D3DXPLANE(0, 1, 0, 2), true},
      {"tilted floor below", D3DXPLANE(0.6f, 0.8f, 0, 3), true},
      {"no floor", D3DXPLANE(0, 0, 0, 0), false},
      {"plane above the light", D3DXPLANE(0, -1, 0, 20), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TD3DShadowVolume v;
    v.Floor = c.floor;
    ASSERT_TRUE(Build(v, Quad(), light));
    ASSERT_EQ(v.VertexCount, 24);
    for (int32_t k = 0; k < v.VertexCount; k += 6)
      for (int end = 0; end < 2; ++end) {
        const D3DXVECTOR3 vertex = v.Vertices[std::size_t(k + end)];
        const D3DXVECTOR3 far = v.Vertices[std::size_t(k + (end ? 4 : 2))];
        EXPECT_LT(VecLength(VecCross(VecNormalize(VecSub(far, light)), VecNormalize(VecSub(vertex, light)))), 1e-4f);
        if (c.ends) {
          EXPECT_NEAR(D3DXPlaneDotCoord(&c.floor, &far), 0.0f, 1e-3f);
        } else {
          EXPECT_GT(VecLength(VecSub(far, light)), 999000.0f);
        }
      }
  }
  // A new floor rebuilds the volume although the light stayed.
  TD3DShadowVolume v;
  ASSERT_TRUE(Build(v, Quad(), light));
  EXPECT_FALSE(Build(v, Quad(), light, false));
  v.Floor = D3DXPLANE(0, 1, 0, 2);
  EXPECT_TRUE(Build(v, Quad(), light, false));
  EXPECT_NEAR(v.Vertices[2].y, -2.0f, 1e-4f);
}

// The quad's four corners as written into its vertex buffer.
std::vector<float> QuadCorners(TD3DShadowQuad& q) {
  std::vector<float> out;
  void* data = nullptr;
  if (q.VertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK) return out;
  for (int i = 0; i < 4; ++i) {
    const float* v = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) + 20 * i);
    out.push_back(v[0]);
    out.push_back(v[1]);
  }
  q.VertexBuffer->Unlock();
  return out;
}

TEST_F(ShadowTest, QuadCoversTheBackBufferAfterAResize) {
  ASSERT_NE(engine_->ShadowQuad, nullptr);
  D3DPRESENT_PARAMETERS p = engine_->PresentParams;
  p.BackBufferWidth = 1280;
  p.BackBufferHeight = 900;
  ASSERT_EQ(engine_->Resize(&p), D3D_OK);
  TD3DShadowQuad& q = *engine_->ShadowQuad;
  ASSERT_NE(q.VertexBuffer, nullptr);
  EXPECT_EQ(QuadCorners(q), (std::vector<float>{0, 900, 0, 0, 1280, 900, 1280, 0}));
  EXPECT_EQ(q.ShadowAlpha, 100);

  // The quad blends toward black where the stencil is 1 or more, and leaves the states as found.
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(q.Render(), D3D_OK);
  ASSERT_EQ(NullLog().Draws().size(), 1u);
  EXPECT_EQ(NullLog().Draws()[0]->draw.primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(NullLog().Draws()[0]->draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
  DWORD stencil = TRUE, zenable = FALSE;
  engine_->Device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  engine_->Device->GetRenderState(D3DRS_ZENABLE, &zenable);
  EXPECT_EQ(stencil, DWORD(FALSE));
  EXPECT_EQ(zenable, DWORD(TRUE));
}

// A floor, a box above it and a point light above both.
void BuildScene(TEngine& e) {
  e.CreateBox(D3DVECTOR{0, -0.5f, 0}, D3DVECTOR{}, D3DVECTOR{20, 1, 20}, int32_t(0xFFC0C0C0), true);
  e.CreateBox(D3DVECTOR{0, 2, 0}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, int32_t(0xFFC04040), true);
  e.Boxes[0]->CastShadow = false;
  const int32_t l = e.CreateLight("lamp");
  e.Lights[std::size_t(l)]->SetPosition(D3DVECTOR{0, 8, 0});
  e.Lights[std::size_t(l)]->Apply();
  e.ShadowsOn = true;
}

class ShadowFrame : public ShadowTest, public ::testing::WithParamInterface<bool> {
  void Configure(NullSettings& s) override {
    if (!GetParam()) s.caps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  }
};

TEST_P(ShadowFrame, OpaqueThenVolumesThenQuad) {
  const bool twoSided = GetParam();
  BuildScene(*engine_);
  NullLog().Clear();
  ASSERT_EQ(engine_->Render(), D3D_OK);
  const auto& calls = NullLog().Calls();
  std::vector<std::size_t> boxDraws, volumeDraws, quadDraws;
  std::size_t stencilOn = calls.size();
  // The colour writes in force at each volume draw: the volumes touch only the stencil.
  DWORD colourWrites = 0xF;
  std::vector<DWORD> volumeColourWrites;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const LoggedCall& c = calls[i];
    if (std::string(c.method) == "SetRenderState" && c.arg(0) == D3DRS_STENCILENABLE && c.arg(1) == TRUE &&
        stencilOn == calls.size())
      stencilOn = i;
    if (std::string(c.method) == "SetRenderState" && c.arg(0) == D3DRS_COLORWRITEENABLE) colourWrites = c.arg(1);
    if (!c.isDraw) continue;
    if (c.draw.fvf == TSimpleObj::ColourFVF) boxDraws.push_back(i);
    else if (c.draw.fvf == DWORD(D3DFVF_XYZ)) volumeDraws.push_back(i), volumeColourWrites.push_back(colourWrites);
    else if (c.draw.fvf == DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE)) quadDraws.push_back(i);
  }
  EXPECT_EQ(volumeColourWrites, std::vector<DWORD>(volumeDraws.size(), 0));
  EXPECT_EQ(colourWrites, 0xFu);
  ASSERT_EQ(boxDraws.size(), 2u);
  ASSERT_EQ(volumeDraws.size(), twoSided ? 1u : 2u);  // the casting box, once per pass
  ASSERT_EQ(quadDraws.size(), 1u);
  EXPECT_LT(boxDraws.back(), stencilOn);
  EXPECT_LT(stencilOn, volumeDraws.front());
  EXPECT_LT(volumeDraws.back(), quadDraws.front());
  // A closed box under a point light: one loop of four edges.
  EXPECT_EQ(calls[volumeDraws[0]].draw.primitiveCount, 8u);

  DWORD lighting = FALSE, stencil = TRUE;
  engine_->Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  engine_->Device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_EQ(stencil, DWORD(FALSE));

  // A second frame with nothing moved draws the same volume without rebuilding it.
  ID3DXMesh* mesh = engine_->Boxes[1]->ShadowVolumes[0]->VolumeMesh;
  engine_->Render();
  EXPECT_EQ(engine_->Boxes[1]->ShadowVolumes[0]->VolumeMesh, mesh);
}

// The floor lies just under the lowest box when boxes and objects are all that can receive a
// shadow and the eye is above it; the casting box's volume then ends on it.
TEST_F(ShadowTest, FloorUnderTheLowestReceiverWhenItIsKnown) {
  BuildScene(*engine_);
  TEngine& e = *engine_;
  e.Eye = D3DXVECTOR3(0, 5, -10);
  e.FindShadowFloor();
  ASSERT_TRUE(e.ShadowFloorKnown);
  EXPECT_LT(e.ShadowFloor, -1.0f);
  EXPECT_GT(e.ShadowFloor, -1.2f);
  ASSERT_EQ(e.Render(), D3D_OK);
  const TD3DShadowVolume& volume = *e.Boxes[1]->ShadowVolumes[0];
  ASSERT_GT(volume.VertexCount, 0);
  D3DXVECTOR3 far;
  D3DXVec3TransformCoord(&far, &volume.Vertices[2], &volume.ObjectWorld);
  EXPECT_NEAR(far.y, e.ShadowFloor, 1e-3f);

  struct Case {
    const char* name;
    void (*change)(TEngine&);
  } unknown[] = {
      {"eye under it", [](TEngine& en) { en.Eye = D3DXVECTOR3(0, -5, -10); }},
      {"shadows off", [](TEngine& en) { en.ShadowsOn = false; }},
      {"a hook draws before the scene", [](TEngine& en) { en.OnBeforeRender = [](bool) {}; }},
  };
  for (const Case& c : unknown) {
    SCOPED_TRACE(c.name);
    e.Eye = D3DXVECTOR3(0, 5, -10);
    e.ShadowsOn = true;
    e.OnBeforeRender = nullptr;
    c.change(e);
    e.FindShadowFloor();
    EXPECT_FALSE(e.ShadowFloorKnown);
  }
}

// Only what writes depth receives a shadow: particle systems and blended images leave the floor
// where the objects put it; images drawn without blending and 3D texts widen it.
TEST_F(ShadowTest, FloorIgnoresWhatWritesNoDepth) {
  BuildScene(*engine_);
  TEngine& e = *engine_;
  e.Eye = D3DXVECTOR3(0, 5, -10);
  e.FindShadowFloor();
  ASSERT_TRUE(e.ShadowFloorKnown);
  const float floor = e.ShadowFloor;
  // A beam far below everything: it does not move the floor.
  e.ParticleSystems.push_back(new TParticleBeam(0, D3DVECTOR{0, -50, 0}, 1, 1, -1, 0));
  TD3DImage* image = TD3DImage::CreateBlend(0, 1, 1, D3DVECTOR{0, -60, 0}, D3DVECTOR{}, 0, false, false, false,
                                            0xFFFFFFFF, 5);
  ASSERT_NE(image, nullptr);
  ASSERT_LT(image->WorldBox.MinY, -59.0f);
  e.Images.push_back(image);
  e.FindShadowFloor();
  EXPECT_TRUE(e.ShadowFloorKnown);
  EXPECT_EQ(e.ShadowFloor, floor);
  // Drawn without blending it writes depth: the floor goes under it, and away while it moves.
  image->BlendMode = 0;
  e.FindShadowFloor();
  ASSERT_TRUE(e.ShadowFloorKnown);
  EXPECT_LT(e.ShadowFloor, image->WorldBox.MinY);
  image->Flying = true;
  e.FindShadowFloor();
  EXPECT_FALSE(e.ShadowFloorKnown);
  image->Flying = false;
  // A 3D text in the scene widens the floor by its own bounds; a flat one (drawn on the screen)
  // leaves no floor.
  auto* text = new TD2DText("a|a.png", D3DVECTOR{0, -80, 0}, 1, 1, false, false, 0, 255);
  e.Texts3D.push_back(text);
  e.FindShadowFloor();
  ASSERT_TRUE(e.ShadowFloorKnown);
  EXPECT_LT(e.ShadowFloor, -80.0f);
  text->Flat = true;
  e.FindShadowFloor();
  EXPECT_FALSE(e.ShadowFloorKnown);
}

INSTANTIATE_TEST_SUITE_P(Stencil, ShadowFrame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TwoSided" : "OneSided"; });

}  // namespace
}  // namespace korvane::engine
