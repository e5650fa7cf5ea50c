// The models assetgen writes beside the program, read back through the program's .x reader:
// their materials and subsets, their size in the scene, and for the pieces and board bases a
// closed surface (every edge between exactly two faces, wound the same way, fronts outwards, as
// stencil shadows need) standing on y = 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"

namespace korvane::assetgen::test {
namespace {

namespace fs = std::filesystem;
using namespace d3d9;
using namespace d3dx9;

struct Loaded {
  std::vector<D3DXVECTOR3> positions, normals;
  std::vector<float> u, v;
  std::vector<DWORD> indices, attributes;
  std::vector<std::string> textures;
  DWORD materials = 0;
  D3DXVECTOR3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

struct ModelCase {
  const char* file;
  DWORD materials;
  float scale;             // the scale the scene draws it with
  float minHeight, maxHeight;  // its height in the scene
  float maxWidth;          // its width (x and z) in the scene
  bool closed;
};

// Pieces at the scales of set 0, the board bases at the base scale, the rest as they are.
const ModelCase models[] = {
    {"Data/bauer0.x", 1, 0.002f, 0.4f, 0.5f, 0.4f, true},
    {"Data/turm0.x", 1, 0.002f, 0.45f, 0.6f, 0.4f, true},
    {"Data/laeufer0.x", 1, 0.002f, 0.55f, 0.65f, 0.4f, true},
    {"Data/springer0.x", 1, 0.0018f, 0.45f, 0.6f, 0.4f, true},
    {"Data/dame0.x", 1, 0.0018f, 0.6f, 0.7f, 0.4f, true},
    {"Data/koenig0.x", 1, 0.0018f, 0.7f, 0.8f, 0.4f, true},
    // Sets 1 to 4 at the scales the scene draws them with: bases within 0.45, under 0.6.
    {"Data/bauer1.x", 1, 0.002f, 0.36f, 0.46f, 0.45f, true},
    {"Data/turm1.x", 1, 0.002f, 0.4f, 0.56f, 0.45f, true},
    {"Data/laeufer1.x", 1, 0.002f, 0.5f, 0.66f, 0.45f, true},
    {"Data/springer1.x", 1, 0.002f, 0.45f, 0.6f, 0.45f, true},
    {"Data/dame1.x", 1, 0.002f, 0.6f, 0.72f, 0.45f, true},
    {"Data/koenig1.x", 1, 0.002f, 0.68f, 0.8f, 0.45f, true},
    {"Data/bauer2.x", 1, 0.0022f, 0.36f, 0.46f, 0.45f, true},
    {"Data/turm2.x", 1, 0.0021f, 0.4f, 0.56f, 0.45f, true},
    {"Data/laeufer2.x", 1, 0.0021f, 0.5f, 0.66f, 0.45f, true},
    {"Data/springer2.x", 1, 0.0021f, 0.45f, 0.6f, 0.45f, true},
    {"Data/dame2.x", 1, 0.002f, 0.6f, 0.72f, 0.45f, true},
    {"Data/koenig2.x", 1, 0.002f, 0.68f, 0.8f, 0.45f, true},
    {"Data/bauer3.x", 1, 0.002f, 0.36f, 0.46f, 0.45f, true},
    {"Data/turm3.x", 1, 0.002f, 0.4f, 0.56f, 0.45f, true},
    {"Data/laeufer3.x", 1, 0.002f, 0.5f, 0.66f, 0.45f, true},
    {"Data/springer3.x", 1, 0.002f, 0.45f, 0.6f, 0.45f, true},
    {"Data/dame3.x", 1, 0.002f, 0.6f, 0.72f, 0.45f, true},
    {"Data/koenig3.x", 1, 0.002f, 0.68f, 0.8f, 0.45f, true},
    {"Data/kaipawn.x", 1, 0.25f, 0.36f, 0.46f, 0.45f, true},
    {"Data/kairook.x", 1, 0.25f, 0.4f, 0.56f, 0.45f, true},
    {"Data/kaibishop.x", 1, 0.25f, 0.5f, 0.66f, 0.45f, true},
    {"Data/kaiknight.x", 1, 0.26f, 0.45f, 0.6f, 0.45f, true},
    {"Data/kaiqueen.x", 1, 0.25f, 0.6f, 0.72f, 0.45f, true},
    {"Data/kaiking.x", 1, 0.25f, 0.68f, 0.8f, 0.45f, true},
    {"Data/brett1.x", 1, 0.052f, 0.2f, 0.5f, 7.0f, true},
    {"Data/brett6.x", 1, 0.052f, 0.2f, 0.5f, 7.0f, true},
    {"Data/brett2.x", 2, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/brett3.x", 2, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/brett4.x", 1, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/brett5.x", 1, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/brett7.x", 1, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/brett8.x", 1, 0.052f, 0.2f, 0.5f, 6.77f, true},
    {"Data/dome.x", 1, 1.0f, 50.0f, 70.0f, 100.01f, false},
    {"Test/box.x", 1, 1.0f, 2.0f, 2.0f, 2.0f, true},
    {"Test/twomat.x", 2, 1.0f, 3.0f, 3.0f, 4.5f, true},
};

class AssetModels : public NullDeviceTest {
 protected:
  Loaded Load(const std::string& relative) {
    Loaded out;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    std::string path = (fs::path(settings::ProgramDir()) / relative).string();
    HRESULT hr = D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materials, nullptr,
                                   &out.materials, &mesh);
    EXPECT_EQ(hr, D3D_OK) << XFileLastError();
    if (d3d9::FAILED(hr)) return out;
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    struct Vertex {
      float x, y, z, nx, ny, nz, u, v;
    };
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
      const Vertex& v = static_cast<const Vertex*>(data)[i];
      out.positions.push_back({v.x, v.y, v.z});
      out.normals.push_back({v.nx, v.ny, v.nz});
      out.u.push_back(v.u);
      out.v.push_back(v.v);
      out.min = {std::min(out.min.x, v.x), std::min(out.min.y, v.y), std::min(out.min.z, v.z)};
      out.max = {std::max(out.max.x, v.x), std::max(out.max.y, v.y), std::max(out.max.z, v.z)};
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &data);
    for (DWORD i = 0; i < 3 * mesh->GetNumFaces(); ++i)
      out.indices.push_back(mesh->GetOptions() & D3DXMESH_32BIT ? static_cast<const DWORD*>(data)[i]
                                                                : static_cast<const WORD*>(data)[i]);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    out.attributes.assign(attributes, attributes + mesh->GetNumFaces());
    mesh->UnlockAttributeBuffer();
    auto* list = materials ? static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()) : nullptr;
    for (DWORD i = 0; i < out.materials; ++i)
      out.textures.push_back(list[i].pTextureFilename ? list[i].pTextureFilename : "");
    if (materials) materials->Release();
    mesh->Release();
    return out;
  }
};

D3DXVECTOR3 FaceNormal(const Loaded& m, std::size_t face) {
  const D3DXVECTOR3& a = m.positions[m.indices[3 * face]];
  const D3DXVECTOR3& b = m.positions[m.indices[3 * face + 1]];
  const D3DXVECTOR3& c = m.positions[m.indices[3 * face + 2]];
  D3DXVECTOR3 ab = b - a, ac = c - a, n;
  // The clockwise front of a left-handed triangle faces along (b - a) x (c - a).
  return *D3DXVec3Cross(&n, &ab, &ac);
}

// Problems of the surface as a whole: open or doubled edges, edges whose two faces are wound
// against each other, fronts facing inwards, vertex normals against their faces.
std::vector<std::string> SurfaceFaults(const Loaded& m) {
  std::vector<std::string> faults;
  std::map<std::tuple<long, long, long>, int> ids;
  std::vector<int> point(m.positions.size());
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    auto key = std::make_tuple(std::lround(m.positions[i].x * 1000), std::lround(m.positions[i].y * 1000),
                               std::lround(m.positions[i].z * 1000));
    point[i] = ids.emplace(key, int(ids.size())).first->second;
  }
  std::map<std::pair<int, int>, int> directed;
  double volume = 0;
  int normalsAgainst = 0;
  for (std::size_t f = 0; f < m.indices.size() / 3; ++f) {
    int p[3];
    for (int k = 0; k < 3; ++k) p[k] = point[m.indices[3 * f + std::size_t(k)]];
    if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) {
      faults.push_back("degenerate face " + std::to_string(f));
      continue;
    }
    for (int k = 0; k < 3; ++k) ++directed[{p[k], p[(k + 1) % 3]}];
    const D3DXVECTOR3& a = m.positions[m.indices[3 * f]];
    D3DXVECTOR3 n = FaceNormal(m, f);
    volume += double(D3DXVec3Dot(&a, &n)) / 6.0;
    for (int k = 0; k < 3; ++k)
      if (D3DXVec3Dot(&m.normals[m.indices[3 * f + std::size_t(k)]], &n) < 0) ++normalsAgainst;
  }
  for (const auto& [edge, count] : directed) {
    auto reverse = directed.find({edge.second, edge.first});
    if (count != 1 || reverse == directed.end() || reverse->second != 1) {
      faults.push_back("edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " used " +
                       std::to_string(count) + " times, back " +
                       std::to_string(reverse == directed.end() ? 0 : reverse->second));
      if (faults.size() > 5) break;
    }
  }
  if (volume <= 0) faults.push_back("faces point inwards (volume " + std::to_string(volume) + ")");
  if (normalsAgainst) faults.push_back(std::to_string(normalsAgainst) + " vertex normals point against their face");
  return faults;
}

TEST_F(AssetModels, EveryModelLoadsWithItsMaterialsAndSize) {
  for (const ModelCase& c : models) {
    SCOPED_TRACE(c.file);
    Loaded m = Load(c.file);
    ASSERT_FALSE(m.positions.empty());
    EXPECT_EQ(m.materials, c.materials);
    for (DWORD a = 0; a < c.materials; ++a)
      EXPECT_NE(std::find(m.attributes.begin(), m.attributes.end(), a), m.attributes.end()) << "subset " << a;
    for (DWORD a : m.attributes) EXPECT_LT(a, c.materials);
    float height = (m.max.y - m.min.y) * c.scale;
    EXPECT_GE(height, c.minHeight);
    EXPECT_LE(height, c.maxHeight);
    EXPECT_LE((m.max.x - m.min.x) * c.scale, c.maxWidth);
    EXPECT_LE((m.max.z - m.min.z) * c.scale, c.maxWidth);
    for (DWORD i : m.indices) ASSERT_NEAR(D3DXVec3Length(&m.normals[i]), 1.0f, 1e-3f) << "vertex " << i;
  }
}

TEST_F(AssetModels, PiecesAndBoardBasesAreClosedAndStandOnTheFloor) {
  for (const ModelCase& c : models) {
    if (!c.closed) continue;
    SCOPED_TRACE(c.file);
    Loaded m = Load(c.file);
    auto faults = SurfaceFaults(m);
    EXPECT_TRUE(faults.empty()) << faults.front();
    if (std::string(c.file).rfind("Data/", 0) == 0) {
      EXPECT_NEAR(m.min.y, 0.0f, 1e-4f);
      // Centred on the y axis, so pieces stand in the middle of their squares.
      EXPECT_NEAR(m.max.x + m.min.x, 0.0f, 0.05f * (m.max.x - m.min.x));
      EXPECT_NEAR(m.max.z + m.min.z, 0.0f, 0.05f * (m.max.z - m.min.z));
    }
  }
}

// Each static set's six pieces (pawn, rook, bishop, knight, queen, king) at its scale.
struct StaticSet {
  const char* files[6];
  float scales[6];
};
const StaticSet staticSets[] = {
    {{"bauer0.x", "turm0.x", "laeufer0.x", "springer0.x", "dame0.x", "koenig0.x"},
     {0.002f, 0.002f, 0.002f, 0.0018f, 0.0018f, 0.0018f}},
    {{"bauer1.x", "turm1.x", "laeufer1.x", "springer1.x", "dame1.x", "koenig1.x"},
     {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f}},
    {{"bauer2.x", "turm2.x", "laeufer2.x", "springer2.x", "dame2.x", "koenig2.x"},
     {0.0022f, 0.0021f, 0.0021f, 0.0021f, 0.002f, 0.002f}},
    {{"bauer3.x", "turm3.x", "laeufer3.x", "springer3.x", "dame3.x", "koenig3.x"},
     {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f}},
    {{"kaipawn.x", "kairook.x", "kaibishop.x", "kaiknight.x", "kaiqueen.x", "kaiking.x"},
     {0.25f, 0.25f, 0.25f, 0.26f, 0.25f, 0.25f}},
};

TEST_F(AssetModels, StaticSetsGrowFromPawnToKing) {
  for (const StaticSet& set : staticSets) {
    SCOPED_TRACE(set.files[0]);
    float height[6];
    for (int k = 0; k < 6; ++k) {
      Loaded m = Load(std::string("Data/") + set.files[k]);
      height[k] = (m.max.y - m.min.y) * set.scales[k];
    }
    // The pawn the smallest, then rook, bishop and knight, then the queen, the king the tallest.
    for (int k : {1, 2, 3}) {
      EXPECT_LT(height[0] + 0.02f, height[k]) << set.files[k];
      EXPECT_LT(height[k] + 0.02f, height[4]) << set.files[k];
    }
    EXPECT_LT(height[4] + 0.02f, height[5]);
  }
}

TEST_F(AssetModels, NewSetsKeepToTheTriangleBudget) {
  for (std::size_t s = 1; s < std::size(staticSets); ++s)
    for (const char* file : staticSets[s].files) {
      Loaded m = Load(std::string("Data/") + file);
      EXPECT_LE(m.indices.size() / 3, 1600u) << file;
      // Texture coordinates go around the piece, so the materials' pictures wrap it.
      EXPECT_GT(*std::max_element(m.u.begin(), m.u.end()) - *std::min_element(m.u.begin(), m.u.end()), 0.9f)
          << file;
    }
}

// The board lies on a base's sunken field, framed by its rim: in every environment with a base
// (board scale, base scale) the field is as wide as the board, 11 cells of 2.7 at the board scale.
TEST_F(AssetModels, BoardBasesFrameTheBoard) {
  const std::pair<float, float> environments[] = {{0.2f, 0.052f}, {0.25f, 0.065f}, {0.45f, 0.116f}};
  for (const char* file : {"Data/brett2.x", "Data/brett3.x", "Data/brett4.x", "Data/brett5.x", "Data/brett7.x",
                           "Data/brett8.x"}) {
    SCOPED_TRACE(file);
    Loaded m = Load(file);
    auto upward = [&](std::size_t f) {
      D3DXVECTOR3 n = FaceNormal(m, f);
      return n.y > 0.999f * D3DXVec3Length(&n);
    };
    // The field: the upward face over the middle.
    float field = -1e9f;
    for (std::size_t f = 0; f < m.indices.size() / 3; ++f) {
      if (!upward(f)) continue;
      float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f;
      for (std::size_t k = 0; k < 3; ++k) {
        const D3DXVECTOR3& p = m.positions[m.indices[3 * f + k]];
        lowX = std::min(lowX, p.x), highX = std::max(highX, p.x), lowZ = std::min(lowZ, p.z), highZ = std::max(highZ, p.z);
      }
      if (lowX < 0 && highX > 0 && lowZ < 0 && highZ > 0) field = std::max(field, m.positions[m.indices[3 * f]].y);
    }
    ASSERT_GT(field, 0.0f);
    // Sunken below a rim, so the board sits in a frame.
    EXPECT_GT(m.max.y - field, 0.3f);
    float half = 0;
    for (std::size_t f = 0; f < m.indices.size() / 3; ++f)
      if (upward(f) && std::fabs(m.positions[m.indices[3 * f]].y - field) < 1e-3f)
        for (std::size_t k = 0; k < 3; ++k) {
          const D3DXVECTOR3& p = m.positions[m.indices[3 * f + k]];
          half = std::max({half, std::fabs(p.x), std::fabs(p.z)});
        }
    for (const auto& [boardScale, baseScale] : environments) {
      const float board = 11 * 2.7f * boardScale;
      EXPECT_NEAR(2 * half * baseScale, board, 0.02f * board) << "board scale " << boardScale;
    }
    // The same size as the other bases: 130 units square.
    EXPECT_NEAR(m.max.x - m.min.x, 130.0f, 0.5f);
    EXPECT_NEAR(m.max.z - m.min.z, 130.0f, 0.5f);
  }
}

TEST_F(AssetModels, KnightsLookAlongMinusZ) {
  // Turned by the scene's yaw of pi for White and 0 for Black, both knights face the opponent:
  // the muzzle, the head's farthest point from the axis, lies on the -z side above the base.
  for (const StaticSet& set : staticSets) {
    SCOPED_TRACE(set.files[3]);
    Loaded m = Load(std::string("Data/") + set.files[3]);
    const float height = m.max.y - m.min.y;
    float front = 0, back = 0;
    for (const D3DXVECTOR3& p : m.positions)
      if (p.y > 0.45f * height) front = std::min(front, p.z), back = std::max(back, p.z);
    EXPECT_LT(front, -back - 0.03f * height);
  }
}

TEST_F(AssetModels, KnightIsAHorseHeadWithinTheSetsBudget) {
  Loaded knight = Load("Data/springer0.x");
  std::size_t budget = 0;
  for (const char* other : {"Data/bauer0.x", "Data/turm0.x", "Data/laeufer0.x", "Data/dame0.x", "Data/koenig0.x"})
    budget = std::max(budget, Load(other).indices.size() / 3);
  EXPECT_LE(knight.indices.size() / 3, budget);
  // Two ears above the poll, one each side of the middle: no face that high spans the middle.
  bool left = false, right = false;
  for (std::size_t f = 0; f < knight.indices.size() / 3; ++f) {
    float low = 1e9f, high = -1e9f, top = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const D3DXVECTOR3& p = knight.positions[knight.indices[3 * f + k]];
      low = std::min(low, p.x), high = std::max(high, p.x), top = std::max(top, p.y);
    }
    if (top < 262) continue;
    EXPECT_FALSE(low < 0 && high > 0) << "face " << f;
    (high <= 0 ? left : right) = true;
  }
  EXPECT_TRUE(left && right);
  // A head of some thickness at the eyes' height, not a board: about a third of the foot's width.
  float thickness = 0;
  for (const D3DXVECTOR3& p : knight.positions)
    if (std::fabs(p.y - 200) < 15) thickness = std::max(thickness, 2 * std::fabs(p.x));
  EXPECT_GT(thickness, 0.3f * (knight.max.x - knight.min.x));
  // Its edges rounded: many normals of the head lean between the flat side and the rim.
  int rounded = 0;
  for (std::size_t i = 0; i < knight.positions.size(); ++i)
    if (knight.positions[i].y > 80 && std::fabs(knight.normals[i].x) > 0.3f && std::fabs(knight.normals[i].x) < 0.95f)
      ++rounded;
  EXPECT_GT(rounded, 100);
}

TEST_F(AssetModels, DomeIsSeenFromInsideAndTextured) {
  Loaded m = Load("Data/dome.x");
  for (std::size_t i = 0; i < m.positions.size(); ++i)
    ASSERT_NEAR(D3DXVec3Length(&m.positions[i]), 50.0f, 0.01f);
  for (std::size_t f = 0; f < m.indices.size() / 3; ++f) {
    D3DXVECTOR3 n = FaceNormal(m, f), centre = m.positions[m.indices[3 * f]];
    ASSERT_LT(D3DXVec3Dot(&n, &centre), 0.0f) << "face " << f << " faces outwards";
  }
  EXPECT_NEAR(m.max.y, 50.0f, 0.01f);
  EXPECT_LT(m.min.y, 0.0f);  // below the horizon, so no gap shows
  EXPECT_GT(*std::max_element(m.u.begin(), m.u.end()), 0.9f);
  EXPECT_GT(*std::max_element(m.v.begin(), m.v.end()), 0.9f);
}

TEST_F(AssetModels, TextureNamesOfTheModels) {
  EXPECT_EQ(Load("Data/brett1.x").textures, std::vector<std::string>{"tex1.jpg"});
  EXPECT_EQ(Load("Data/brett6.x").textures, std::vector<std::string>{""});
  // The bases name their design's texture; the marble one, whose design names none, a marble.
  EXPECT_EQ(Load("Data/brett8.x").textures, std::vector<std::string>{"test1.jpg"});
  EXPECT_EQ(Load("Data/brett4.x").textures, std::vector<std::string>{"marble15.jpg"});
  EXPECT_EQ(Load("Data/brett5.x").textures, std::vector<std::string>{"board4.jpg"});
  EXPECT_EQ(Load("Data/brett7.x").textures, std::vector<std::string>{"bPlatte4.jpg"});
  EXPECT_EQ(Load("Data/brett3.x").textures, (std::vector<std::string>{"rahmen2.jpg", ""}));
  EXPECT_EQ(Load("Data/brett2.x").textures, (std::vector<std::string>{"bucket.jpg", ""}));
  EXPECT_EQ(Load("Test/box.x").textures, std::vector<std::string>{"box.tga"});
  EXPECT_EQ(Load("Data/koenig0.x").textures, std::vector<std::string>{""});
}

}  // namespace
}  // namespace korvane::assetgen::test
