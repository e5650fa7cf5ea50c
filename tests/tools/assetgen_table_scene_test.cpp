// The older build's table scene as assetgen writes it: every file its scene, piece sets and
// design tables name exists (found without regard to case, as the program looks) and reads with
// the program's readers; the table, board and mirror models fit where the scene puts them; the
// scene's models and decorations are closed for stencil shadows.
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

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9image.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"
#include "platform/sound/wave_file.h"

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

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the scene, its static piece sets and its design tables, by folder, until the
// older build's own tables exist to be read.
const std::vector<std::string> kModels = {
    "tisch.x", "abrett3.x", "bretttop.x", "mirror.x", "podest.x", "fahne1.x", "fahne2.x", "grabstein1.x",
    "grabstein2.x", "grabstein3.x", "zsaeule.x",
    "bauer0.x", "turm0.x", "laeufer0.x", "springer0.x", "dame0.x", "koenig0.x",
    "bauer1.x", "turm1.x", "laeufer1.x", "springer1.x", "dame1.x", "koenig1.x",
    "bauer2.x", "turm2.x", "laeufer2.x", "springer2.x", "dame2.x", "koenig2.x",
    "bauer3.x", "turm3.x", "laeufer3.x", "springer3.x", "dame3.x", "koenig3.x",
    "kaipawn.x", "kairook.x", "kaibishop.x", "kaiknight.x", "kaiqueen.x", "kaiking.x"};

std::vector<std::string> Pictures() {
  std::vector<std::string> names = {
      // The scene's texture slots and first squares.
      "Rahmen1.jpg", "Rauch.jpg", "Platte1.jpg", "Border1.jpg", "Fuss1.jpg", "black.jpg", "white.jpg",
      // Board designs.
      "white1.jpg", "black1.jpg", "rahmen1a.jpg", "rauch.jpg", "white2.jpg", "black2.jpg", "marble15.jpg",
      "brahmen8.jpg", "white3.jpg", "black3.jpg", "rahmen5.jpg", "brahmen5.jpg", "a3.jpg", "white4.jpg",
      "black4.jpg", "rahmen6.jpg", "rahmen6t.jpg", "white10.jpg", "black10.jpg", "rahmen9.jpg", "white9.jpg",
      "black9.jpg", "rahmen0.jpg", "white6.jpg", "black6.jpg", "rahmen2.jpg", "brahmen2.jpg", "platte3.jpg",
      "white5.jpg", "black5.jpg", "bucket.jpg", "bucketi.jpg", "white7.jpg", "black7.jpg", "rahmen4.jpg",
      "white8.jpg", "black8.jpg", "rahmen6a.jpg", "brahmen7.jpg", "floor.jpg",
      // Table designs.
      "platte0.jpg", "border0.jpg", "fuss0.jpg", "border1.jpg", "fuss1.jpg", "platte5.jpg", "border5.jpg",
      "platte6.jpg", "border6.jpg", "platte2.jpg", "border3.jpg", "floorn.jpg", "platte9.jpg", "border8.jpg",
      "border2.jpg", "bplatte3.jpg", "platte4.jpg", "border4.jpg", "bplatte4.jpg", "fuss2.jpg", "platte7.jpg",
      "border7.jpg", "fuss7.jpg",
      // Piece materials.
      "weissm.jpg", "white0.jpg", "glanz4.dds", "modern.jpg", "gold2.jpg", "marble17.jpg", "marbp2.jpg", "3.dds",
      "woodm.jpg", "test0.jpg", "eisen.jpg", "eisenmodw.jpg", "eisenmodb.jpg", "metal1.dds", "metalm.jpg",
      "metal2.jpg", "metalw.jpg", "metal1s.dds", "sand.jpg", "marbp3a.jpg", "marble13.jpg", "marbp4.jpg",
      "marmorg.jpg", "stonew.jpg", "stonebb.jpg", "stoneold.jpg", "stoneold2.jpg", "stoneoldb.jpg",
      "stoneclw.jpg", "stoneclb.jpg", "test2.jpg", "glanz1.dds", "glass1.jpg", "glass3.jpg", "2.dds", "1.dds",
      "glass2.jpg", "1024a.jpg", "gray.jpg"};
  // The graveyard's fence and the blue magic's plasma.
  names.push_back("zaun.bmp");
  names.push_back("plasmablue.jpg");
  for (int i = 1; i <= 21; ++i) names.push_back("backg" + std::to_string(i) + ".jpg");
  for (int i = 0; i <= 12; ++i) names.push_back("fig2d" + std::to_string(i) + ".bmp");
  return names;
}

const std::vector<std::string> kSounds = {
    "move1.wav", "move2.wav", "move3.wav", "check.wav", "check2.wav", "check3.wav", "check4.wav",
    "check5.wav", "button.wav", "capture.wav", "lazer.wav", "impact.wav", "plasma.wav", "umwandl.wav",
    "collision2.wav", "eule.wav", "bird.wav", "fire.wav", "space.wav"};

struct Loaded {
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> indices, attributes;
  std::vector<std::string> textures;
  // Bounds per material and of the whole.
  std::map<DWORD, std::pair<D3DXVECTOR3, D3DXVECTOR3>> subsetBounds;
  D3DXVECTOR3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

class TableScene : public NullDeviceTest {
 protected:
  Loaded Load(const std::string& name) {
    Loaded out;
    const fs::path path = Find("Data", name);
    EXPECT_FALSE(path.empty()) << name;
    if (path.empty()) return out;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    HRESULT hr = D3DXLoadMeshFromX(path.string().c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, &materials, nullptr,
                                   &count, &mesh);
    EXPECT_EQ(hr, D3D_OK) << XFileLastError();
    if (FAILED(hr)) return out;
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
  for (const std::string& name : kModels) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Load(name).positions.empty());
  }
  for (const std::string& name : Pictures()) {
    SCOPED_TRACE(name);
    const fs::path path = Find("Textures", name);
    ASSERT_FALSE(path.empty()) << "missing";
    const auto bytes = ReadAll(path);
    DecodedPicture p;
    ASSERT_NO_THROW(p = DecodePicture(bytes.data(), bytes.size()));
    EXPECT_GT(p.width, 0);
  }
  // The board's heightmap stands in the program folder itself: 27 pixels square, flat.
  {
    const auto bytes = ReadAll(Find(".", "height.bmp"));
    DecodedPicture p;
    ASSERT_NO_THROW(p = DecodePicture(bytes.data(), bytes.size()));
    EXPECT_EQ(p.width, 27);
    EXPECT_EQ(p.height, 27);
  }
  for (const std::string& name : kSounds) {
    SCOPED_TRACE(name);
    const fs::path path = Find("Sound", name);
    ASSERT_FALSE(path.empty()) << "missing";
    const auto bytes = ReadAll(path);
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
  const Loaded top = Load("bretttop.x");
  ASSERT_FALSE(top.positions.empty());
  const WorldBox b = World({top.min, top.max}, board, scale);
  EXPECT_LT(b.y1, -0.12f);
  EXPECT_GT(b.y1, -0.125f);
  EXPECT_LE(b.x0, -3.025f);
  EXPECT_GE(b.x1, 1.775f);
  EXPECT_LE(b.z0, -0.048f);
  EXPECT_GE(b.z1, 4.752f);
  // The body reaches out to the board mirror and stands on the table.
  const Loaded body = Load("abrett3.x");
  ASSERT_FALSE(body.positions.empty());
  const WorldBox f = World({body.min, body.max}, board, scale);
  EXPECT_LE(f.x0, -3.216f);
  EXPECT_GE(f.x1, 1.983f);
  EXPECT_LE(f.z0, -0.28f);
  EXPECT_GE(f.z1, 4.91f);
  EXPECT_NEAR(f.y0, -0.305f, 0.005f);

  // The table: its top (material 0) at -0.305 under the table mirror and every captured place
  // (x 0.5 ... 4.0 at z -4.3, -3.7, 2.5 and 3.0, a piece's foot around each).
  const Loaded t = Load("tisch.x");
  ASSERT_EQ(t.textures.size(), 3u);
  EXPECT_EQ(t.textures[0], "Platte1.jpg");
  EXPECT_EQ(t.textures[1], "Border1.jpg");
  EXPECT_EQ(t.textures[2], "Fuss1.jpg");
  ASSERT_EQ(t.subsetBounds.count(0), 1u);
  const WorldBox tt = World(t.subsetBounds.at(0), table, scale);
  EXPECT_NEAR(tt.y1, -0.305f, 0.005f);
  EXPECT_LE(tt.x0, -6.014f);
  EXPECT_GE(tt.x1, 4.774f);
  EXPECT_LE(tt.z0, -4.3f - 0.3f);
  EXPECT_GE(tt.z1, 7.726f);
  EXPECT_LE(tt.x0, 0.5f - 0.3f);
  EXPECT_GE(tt.x1, 4.0f + 0.3f);
  // Nothing of the table rises above its top but the low border.
  EXPECT_LT(World({t.min, t.max}, table, scale).y1, -0.28f);

  // The mirror model spans the table-and-board mirror.
  const Loaded mirror = Load("mirror.x");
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
    const Loaded m = Load(c.name);
    ASSERT_FALSE(m.positions.empty());
    const auto faults = SurfaceFaults(m);
    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_NEAR(m.min.y, 0.0f, 1e-4f);
    EXPECT_GE(m.max.y, c.minHeight);
    EXPECT_LE(m.max.y, c.maxHeight);
  }
  for (const char* name : {"tisch.x", "abrett3.x", "bretttop.x"}) {
    SCOPED_TRACE(name);
    const auto faults = SurfaceFaults(Load(name));
    EXPECT_TRUE(faults.empty()) << faults.front();
  }
}

}  // namespace
}  // namespace korvane::assetgen::test
