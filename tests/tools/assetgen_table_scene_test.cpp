// The older build's table scene as assetgen writes it: every file its scene, piece sets and
// design tables name (read from the tables themselves) exists, found without regard to case as
// the program looks, and reads with the program's readers; the table, board and mirror models fit
// where the scene puts them; the scene's models and decorations are closed for stencil shadows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "d3d8/design_tables.h"
#include "d3d8/piece_tables.h"
#include "engine/md2_format.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9image.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"
#include "platform/sound/wave_file.h"
#include "tests/tools/file_bytes.h"

namespace korvane::assetgen::test {
namespace {

namespace fs = std::filesystem;
using namespace d3d9;
using namespace d3dx9;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file of that name in Folder beside the program, found as the program finds it.
fs::path Find(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(settings::ProgramDir()) / folder, ec))
    if (Lower(entry.path().filename().string()) == Lower(name)) return entry.path();
  return {};
}

// The names of the scene by folder, then those of the older build's piece sets and design
// tables, read from the tables themselves.
std::vector<std::string> Models() {
  std::vector<std::string> names = {"tisch.x",     "abrett3.x",   "bretttop.x",  "mirror.x",
                                    "podest.x",    "fahne1.x",    "fahne2.x",    "grabstein1.x",
                                    "grabstein2.x", "grabstein3.x", "zsaeule.x"};
  for (uint8_t set = 1; set < d3d8::FirstAnimatedSet; ++set)
    for (uint8_t kind = 1; kind <= 6; ++kind) names.push_back(d3d8::FigureModelFile(set, kind));
  return names;
}

// The animated sets' creatures, read with the MD2 reader.
std::vector<std::string> Creatures() {
  std::vector<std::string> names;
  for (uint8_t set = d3d8::FirstAnimatedSet; set <= d3d8::PieceSetCount; ++set)
    for (uint8_t kind = 1; kind <= 6; ++kind) names.push_back(d3d8::FigureModelFile(set, kind));
  return names;
}

std::vector<std::string> Pictures() {
  // The scene's texture slots and first squares, the graveyard's fence and the blue magic's plasma.
  std::vector<std::string> names = {"Rahmen1.jpg", "Rauch.jpg", "Platte1.jpg", "Border1.jpg", "Fuss1.jpg",
                                    "black.jpg",   "white.jpg", "zaun.bmp",    "plasmablue.jpg"};
  auto add = [&names](const std::string& name) {
    if (!name.empty()) names.push_back(name);
  };
  d3d8::FillDesignTables();
  for (const d3d8::TBoardSkin& b : d3d8::BoardSkins)
    for (const std::string* n : {&b.SquareTextureWhite, &b.SquareTextureBlack, &b.FrameTexture, &b.FrameNormalMap,
                                 &b.TopTexture})
      add(*n);
  for (const d3d8::TTableSkin& t : d3d8::TableSkins)
    for (const std::string* n : {&t.TableTopTexture, &t.TableBorderTexture, &t.TableNormalMap, &t.TableFootTexture})
      add(*n);
  for (const d3d8::TPieceMaterial& m : d3d8::PieceMaterials)
    for (const std::string* n : {&m.TextureWhite, &m.TextureBlack, &m.ReflTextureWhite, &m.ReflTextureBlack,
                                 &m.ExtraTextureWhite, &m.ExtraTextureBlack, &m.NormalMapWhite, &m.NormalMapBlack,
                                 &m.CubeMapWhite, &m.CubeMapBlack})
      add(*n);
  for (const d3d8::TBackgroundEntry& b : d3d8::Backgrounds) add(b.FileName);
  for (uint8_t set = d3d8::FirstAnimatedSet; set <= d3d8::PieceSetCount; ++set)
    for (uint8_t kind = 1; kind <= 6; ++kind)
      for (int32_t colour : {1, -1}) add(d3d8::FigureSkinFile(set, kind, colour));
  for (int i = 0; i <= 12; ++i) names.push_back("fig2d" + std::to_string(i) + ".bmp");
  return names;
}

std::vector<std::string> Sounds() {
  std::vector<std::string> names = {
      "move1.wav", "move2.wav", "move3.wav", "check.wav", "check2.wav", "check3.wav", "check4.wav",
      "check5.wav", "button.wav", "capture.wav", "lazer.wav", "impact.wav", "plasma.wav", "umwandl.wav",
      "collision2.wav", "eule.wav", "bird.wav", "fire.wav", "space.wav"};
  for (uint8_t set = d3d8::FirstAnimatedSet; set <= d3d8::PieceSetCount; ++set)
    for (uint8_t kind = 1; kind <= 6; ++kind)
      if (const d3d8::TCreature* c = d3d8::CreatureOf(set, kind))
        for (const char* n : {c->WalkSound, c->AttackSound, c->DieSound})
          if (n) names.push_back(n);
  return names;
}

struct SceneMesh {
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> indices, attributes;
  std::vector<std::string> textures;
  // Bounds per material and of the whole.
  std::map<DWORD, std::pair<D3DXVECTOR3, D3DXVECTOR3>> subsetBounds;
  D3DXVECTOR3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

class TableScene : public NullDeviceTest {
 protected:
  SceneMesh Load(const std::string& name) {
    SceneMesh out;
    const fs::path path = Find("Data", name);
    EXPECT_FALSE(path.empty()) << name;
    if (path.empty()) return out;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    HRESULT hr = D3DXLoadMeshFromX(path.string().c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materials, nullptr,
                                   &count, &mesh);
    EXPECT_EQ(hr, D3D_OK) << XFileLastError();
    if (d3d9::FAILED(hr)) return out;
    const DWORD stride = mesh->GetNumBytesPerVertex();
    void* data = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
      const float* v = reinterpret_cast<const float*>(static_cast<const char*>(data) + i * stride);
      out.positions.push_back({v[0], v[1], v[2]});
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
    for (std::size_t f = 0; f < out.attributes.size(); ++f)
      for (int k = 0; k < 3; ++k) {
        const D3DXVECTOR3& p = out.positions[out.indices[3 * f + std::size_t(k)]];
        auto [it, fresh] = out.subsetBounds.try_emplace(out.attributes[f], p, p);
        auto& [lo, hi] = it->second;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
      }
    auto* list = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    for (DWORD i = 0; i < count; ++i) out.textures.push_back(list[i].pTextureFilename ? list[i].pTextureFilename : "");
    materials->Release();
    mesh->Release();
    return out;
  }
};

// Edges of the surface not shared by exactly two faces wound against each other, and a surface
// whose fronts face inwards: what stencil shadow volumes cannot take.
std::vector<std::string> SceneSurfaceFaults(const SceneMesh& m) {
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
  for (std::size_t f = 0; f < m.indices.size() / 3; ++f) {
    int p[3];
    for (int k = 0; k < 3; ++k) p[k] = point[m.indices[3 * f + std::size_t(k)]];
    for (int k = 0; k < 3; ++k) ++directed[{p[k], p[(k + 1) % 3]}];
    const D3DXVECTOR3& a = m.positions[m.indices[3 * f]];
    D3DXVECTOR3 ab = m.positions[m.indices[3 * f + 1]] - a, ac = m.positions[m.indices[3 * f + 2]] - a, n;
    D3DXVec3Cross(&n, &ab, &ac);
    volume += double(D3DXVec3Dot(&a, &n)) / 6.0;
  }
  for (const auto& [edge, count] : directed) {
    auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) {
      faults.push_back("edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " open or doubled");
      break;
    }
  }
  if (volume <= 0) faults.push_back("faces point inwards");
  return faults;
}

TEST_F(TableScene, EveryNamedFileExistsAndReads) {
  for (const std::string& name : Models()) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(name).positions.empty());
  }
  for (const std::string& name : Creatures()) {
    SCOPED_TRACE(name);
    const fs::path path = Find("Data", name);
    ASSERT_FALSE(path.empty()) << "missing";
    const auto bytes = korvane::test::FileBytes(path);
    engine::TMD2Data data;
    std::string error;
    EXPECT_TRUE(engine::ReadMD2(bytes.data(), bytes.size(), 1.0f, data, error)) << error;
    EXPECT_GT(data.Frames.size(), 0u);
  }
  for (const std::string& name : Pictures()) {
    SCOPED_TRACE(name);
    const fs::path path = Find("Textures", name);
    ASSERT_FALSE(path.empty()) << "missing";
    const auto bytes = korvane::test::FileBytes(path);
    DecodedPicture p;
    ASSERT_NO_THROW(p = DecodePicture(bytes.data(), bytes.size()));
    EXPECT_GT(p.width, 0);
  }
  // The board's heightmap stands in the program folder itself: 27 pixels square, flat.
  {
    const auto bytes = korvane::test::FileBytes(Find(".", "height.bmp"));
    DecodedPicture p;
    ASSERT_NO_THROW(p = DecodePicture(bytes.data(), bytes.size()));
    EXPECT_EQ(p.width, 27);
    EXPECT_EQ(p.height, 27);
  }
  for (const std::string& name : Sounds()) {
    SCOPED_TRACE(name);
    const fs::path path = Find("Sound", name);
    ASSERT_FALSE(path.empty()) << "missing";
    const auto bytes = korvane::test::FileBytes(path);
    sound::WaveData wave;
    std::string error;
    EXPECT_TRUE(sound::ReadWave(bytes, wave, error)) << error;
    EXPECT_GT(wave.Frames(), 1000u);
  }
}

// World x and z ranges of a model's part placed at Place with Scale.
struct WorldBox {
  float x0, x1, y0, y1, z0, z1;
};
WorldBox World(const std::pair<D3DXVECTOR3, D3DXVECTOR3>& local, const float place[3], float scale) {
  return {place[0] + local.first.x * scale, place[0] + local.second.x * scale,
          place[1] + local.first.y * scale, place[1] + local.second.y * scale,
          place[2] + local.first.z * scale, place[2] + local.second.z * scale};
}

TEST_F(TableScene, ModelsFitWhereTheSceneStandsThem) {
  const float table[3] = {-0.55f, 0.6f, -0.28f}, board[3] = {-0.6f, -0.345f, 2.34f};
  const float scale = 0.052f;

  // The board top lies just under the cells' height and covers the board.
  const SceneMesh top = Load("bretttop.x");
  ASSERT_FALSE(top.positions.empty());
  const WorldBox b = World({top.min, top.max}, board, scale);
  EXPECT_LT(b.y1, -0.12f);
  EXPECT_GT(b.y1, -0.125f);
  EXPECT_LE(b.x0, -3.025f);
  EXPECT_GE(b.x1, 1.775f);
  EXPECT_LE(b.z0, -0.048f);
  EXPECT_GE(b.z1, 4.752f);
  // The body reaches out to the board mirror and stands on the table.
  const SceneMesh body = Load("abrett3.x");
  ASSERT_FALSE(body.positions.empty());
  const WorldBox f = World({body.min, body.max}, board, scale);
  EXPECT_LE(f.x0, -3.216f);
  EXPECT_GE(f.x1, 1.983f);
  EXPECT_LE(f.z0, -0.28f);
  EXPECT_GE(f.z1, 4.91f);
  EXPECT_NEAR(f.y0, -0.305f, 0.005f);
  EXPECT_LT(f.y1, -0.12f) << "the labels around the board lie on the rim at the cells' height";

  // The table: its top (material 0) at -0.305 under the table mirror and every captured place
  // (x -4.2 ... 2.63 at z 5.97 behind the board, z -0.8 before it, a piece's foot around each).
  const SceneMesh t = Load("tisch.x");
  ASSERT_EQ(t.textures.size(), 3u);
  EXPECT_EQ(t.textures[0], "Platte1.jpg");
  EXPECT_EQ(t.textures[1], "Border1.jpg");
  EXPECT_EQ(t.textures[2], "Fuss1.jpg");
  ASSERT_EQ(t.subsetBounds.count(0), 1u);
  const WorldBox tt = World(t.subsetBounds.at(0), table, scale);
  EXPECT_NEAR(tt.y1, -0.305f, 0.005f);
  EXPECT_LE(tt.x0, -6.014f);
  EXPECT_GE(tt.x1, 4.774f);
  EXPECT_LE(tt.z0, -3.04f);
  EXPECT_GE(tt.z1, 7.726f);
  EXPECT_GE(tt.z1, 5.97f + 0.3f);
  EXPECT_LE(tt.z0, -0.8f - 0.3f);
  EXPECT_LE(tt.x0, -4.2f - 0.3f);
  EXPECT_GE(tt.x1, 2.63f + 0.3f);
  // Nothing of the table rises above its top but the low border.
  EXPECT_LT(World({t.min, t.max}, table, scale).y1, -0.28f);

  // The mirror model spans the table-and-board mirror.
  const SceneMesh mirror = Load("mirror.x");
  ASSERT_FALSE(mirror.positions.empty());
  const WorldBox m = World({mirror.min, mirror.max}, table, scale);
  EXPECT_NEAR(m.x0, -7.0f, 0.01f);
  EXPECT_NEAR(m.x1, 5.0f, 0.01f);
  EXPECT_NEAR(m.z0, -4.0f, 0.01f);
  EXPECT_NEAR(m.z1, 8.0f, 0.01f);
  EXPECT_NEAR(m.y1, -0.3025f, 0.003f);
}

TEST_F(TableScene, SceneModelsAndDecorationsAreClosedAndStandOnTheirFeet) {
  struct Case { const char* name; float minHeight, maxHeight; };
  // Decorations at load scale 1, standing on y = 0 where the scene places them.
  const Case decorations[] = {{"podest.x", 1.5f, 2.0f},     {"fahne1.x", 2.0f, 2.6f},     {"fahne2.x", 2.0f, 2.6f},
                              {"grabstein1.x", 0.8f, 1.3f}, {"grabstein2.x", 0.8f, 1.3f}, {"grabstein3.x", 0.8f, 1.3f},
                              {"zsaeule.x", 0.8f, 1.3f}};
  for (const Case& c : decorations) {
    SCOPED_TRACE(c.name);
    const SceneMesh m = Load(c.name);
    ASSERT_FALSE(m.positions.empty());
    const auto faults = SceneSurfaceFaults(m);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_NEAR(m.min.y, 0.0f, 1e-4f);
    EXPECT_GE(m.max.y, c.minHeight);
    EXPECT_LE(m.max.y, c.maxHeight);
  }
  for (const char* name : {"tisch.x", "abrett3.x", "bretttop.x"}) {
    SCOPED_TRACE(name);
    const auto faults = SceneSurfaceFaults(Load(name));
    EXPECT_TRUE(faults.empty()) << faults.front();
  }
}

}  // namespace
}  // namespace korvane::assetgen::test
