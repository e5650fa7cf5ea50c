// The older build's table scene from the generated files, drawn through the OpenGL device as the
// scene places them: the table, the board body and top, the 8 x 8 cells at their height, and
// the 30 static pieces, one set per rank (sets 1 to 5 from the near rank back). Every piece shows
// where it stands, the board top and the table show around the cells; the picture is saved for a
// person to look at (assetgen_table_scene.png).
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/d3dx9/xmesh_load.h"
#include "platform/settings/paths.h"
#include "tests/support_gl/gl_window.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

// The window, the viewport, the aspect ratio and the pixel indexing below all use these two, so a
// projected point and a read-back pixel stay in step.
constexpr int kTableWidth = 800, kTableHeight = 600;
// Radians. A quarter of it is the 45 degree field of view, and half of it is the quarter turn of
// the flags.
constexpr float kHalfTurn = 3.14159265f;
// The board's cells: 0.6 wide from (-3.025, -0.048) at height -0.12.
constexpr float kTableCell = 0.6f, kX0 = -3.025f, kZ0 = -0.048f, kCellY = -0.12f;

std::string DataPath(const std::string& relative) {
  return (std::filesystem::path(settings::ProgramDir()) / relative).string();
}

// The static sets' six pieces (rook, knight, bishop, queen, king, pawn on files b to g) and their
// load scales.
struct SetPiece {
  const char* file;
  float scale;
};
// The row is both the set's number less one and its place on the board, and the column is the
// file, so the order matters. The last row's scales are over a hundred times the others: a scale
// belongs to its file and cannot be shared.
const SetPiece kSets[5][6] = {
    {{"turm0.x", 0.002f}, {"springer0.x", 0.0018f}, {"laeufer0.x", 0.002f}, {"dame0.x", 0.0018f}, {"koenig0.x", 0.0018f}, {"bauer0.x", 0.002f}},
    {{"turm1.x", 0.002f}, {"springer1.x", 0.002f}, {"laeufer1.x", 0.002f}, {"dame1.x", 0.002f}, {"koenig1.x", 0.002f}, {"bauer1.x", 0.002f}},
    {{"turm2.x", 0.0021f}, {"springer2.x", 0.0021f}, {"laeufer2.x", 0.0021f}, {"dame2.x", 0.002f}, {"koenig2.x", 0.002f}, {"bauer2.x", 0.0022f}},
    {{"turm3.x", 0.002f}, {"springer3.x", 0.002f}, {"laeufer3.x", 0.002f}, {"dame3.x", 0.002f}, {"koenig3.x", 0.002f}, {"bauer3.x", 0.002f}},
    {{"kairook.x", 0.25f}, {"kaiknight.x", 0.26f}, {"kaibishop.x", 0.25f}, {"kaiqueen.x", 0.25f}, {"kaiking.x", 0.25f}, {"kaipawn.x", 0.25f}},
};

// Eight floats in the order D3DFVF_XYZ, NORMAL, TEX1 asks for. The size is also the stride given
// to DrawPrimitiveUP, so a new field needs a matching vertex format.
struct CellVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Of the 1.5 cells, one skips the outer file or rank and the half reaches the cell's centre. Set
// 0, piece 0 stands at x = -3.025 + 0.9 = -2.125 and z = -0.048 + 0.9 = 0.852, which is b2; set 4,
// piece 5 comes to g6.
D3DXVECTOR3 PiecePlace(int set, int i) {
  return {kX0 + (float(i) + 1.5f) * kTableCell, kCellY, kZ0 + (float(set) + 1.5f) * kTableCell};
}

// Each test gets its own fixture, hence its own window, device and lists. TearDown releases the
// textures and meshes while the window still exists.
class TableScene : public ::testing::Test {
 protected:
  GlWindow window{kTableWidth, kTableHeight};
  IDirect3DDevice9* dev = nullptr;
  // Used only for the projection in Screen; it is not set on the device and must match the
  // window's size.
  D3DVIEWPORT9 viewport{0, 0, kTableWidth, kTableHeight, 0, 1};
  // Both the drawing and Screen read these, so a test that moves the camera must do so before
  // either.
  D3DXMATRIX view, projection;
  std::vector<IDirect3DTexture9*> textures;
  std::vector<ID3DXMesh*> meshes;

  // A failed assertion here keeps the test body from running, so the tests may use dev without
  // checking it.
  void SetUp() override {
    dev = window.OpenDevice();
    ASSERT_NE(dev, nullptr);
    D3DXVECTOR3 eye(-0.6f, 4.2f, -4.2f), at(-0.6f, -0.3f, 2.0f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The cast keeps the aspect at 1.333; dividing the two integers would give 1 and stretch the
    // picture.
    D3DXMatrixPerspectiveFovLH(&projection, kHalfTurn / 4, float(kTableWidth) / kTableHeight, 0.1f, 100.0f);
  }
  void TearDown() override {
    for (auto* t : textures) t->Release();
    for (auto* m : meshes) m->Release();
  }

  // A load error is recorded without ending the test, and null is returned, so callers must check
  // the pointer before drawing. Each successful load adds one entry to release, even if the same
  // file is loaded twice.
  IDirect3DTexture9* Texture(const std::string& name) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFile(dev, DataPath("Textures/" + name).c_str(), &t), D3D_OK)
        << name << ": " << LastTextureError();
    if (t) textures.push_back(t);
    return t;
  }
  // Fails in the same way as Texture. The file's material list is not asked for, so the tests
  // choose the texture of each subset themselves.
  ID3DXMesh* Mesh(const std::string& name) {
    ID3DXMesh* m = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX(DataPath("Data/" + name).c_str(), D3DXMESH_MANAGED, dev, nullptr, nullptr, nullptr,
                                nullptr, &m), D3D_OK)
        << name << ": " << XFileLastError();
    if (m) meshes.push_back(m);
    return m;
  }
  static D3DMATERIAL9 Material(float diffuse, float ambient, float specular, float power) {
    D3DMATERIAL9 m{};
    m.Diffuse = {diffuse, diffuse, diffuse, 1};
    m.Ambient = {ambient, ambient, ambient, 1};
    m.Specular = {specular, specular, specular, 1};
    m.Emissive = {0, 0, 0, 1};
    m.Power = power;
    return m;
  }
  // With Direct3D's row vectors the product applies from left to right: scale, turn about the
  // model's own origin, then move. Moving before turning would swing the model around the world's
  // origin. The matrix stays set until the next change.
  void Place(const float at[3], float scale, float yaw = 0) {
    D3DXMATRIX s, turn, move, world;
    D3DXMatrixScaling(&s, scale, scale, scale);
    D3DXMatrixRotationY(&turn, yaw);
    D3DXMatrixTranslation(&move, at[0], at[1], at[2]);
    world = s * turn * move;
    dev->SetTransform(D3DTS_WORLD, &world);
  }
  // The world matrix is identity because the points are already in world space. The result is not
  // clamped to the window, so a point used for a pixel lookup must lie in view.
  std::pair<int, int> Screen(D3DXVECTOR3 p) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &p, &viewport, &projection, &view, &identity);
    return {int(std::lround(out.x)), int(std::lround(out.y))};
  }
};

// Sums the differences of the three low bytes and leaves out alpha, giving 0 to 765. For
// 0xFF202028 against 0xFF404040 it is 24 + 32 + 32 = 88.
int ColourDifference(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

TEST_F(TableScene, FiveStaticSetsOnTheBoardOnTheTable) {
  // These are the models' origins, not their surfaces: the table's origin is at 0.6, while its top
  // is near -0.305 once scaled.
  const float tablePlace[3] = {-0.55f, 0.6f, -0.28f}, boardPlace[3] = {-0.6f, -0.345f, 2.34f};
  ID3DXMesh* table = Mesh("tisch.x");
  ID3DXMesh* body = Mesh("abrett3.x");
  ID3DXMesh* top = Mesh("bretttop.x");
  // The index is the subset number used when the table is drawn: top, border, foot.
  IDirect3DTexture9* tableSkins[3] = {Texture("Platte1.jpg"), Texture("Border1.jpg"), Texture("Fuss1.jpg")};
  IDirect3DTexture9* frame = Texture("Rahmen1.jpg");
  IDirect3DTexture9* topTexture = Texture("rauch.jpg");
  IDirect3DTexture9* light = Texture("white.jpg");
  IDirect3DTexture9* dark = Texture("black.jpg");
  IDirect3DTexture9* marble = Texture("white0.jpg");
  ID3DXMesh* pieces[5][6] = {};
  for (int s = 0; s < 5; ++s)
    for (int i = 0; i < 6; ++i) pieces[s][i] = Mesh(kSets[s][i].file);
  // Checked only after every load, so one run reports all the files that fail, and no null pointer
  // reaches the drawing below.
  ASSERT_TRUE(table && body && top && frame && topTexture && light && dark && marble);
  for (auto* t : tableSkins) ASSERT_NE(t, nullptr);
  for (auto& row : pieces)
    for (ID3DXMesh* m : row) ASSERT_NE(m, nullptr);

  // Draws the same view with or without the pieces, so a pixel that differs between the two
  // pictures differs because of them.
  auto render = [&](bool withPieces) {
    // The frame and table checks at the end compare with this same background colour; change them
    // together.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202028, 1.0f, 0);
    dev->BeginScene();
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // The world matrices scale by as little as 0.0018, which also changes the length of the
    // transformed normals. Without this the lighting would be wrong.
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_DIRECTIONAL;
    lamp.Diffuse = {1, 1, 0.95f, 1};
    lamp.Specular = {1, 1, 1, 1};
    // The direction in which the light travels: down, to the right and away from the camera, so
    // the sides turned to the viewer are lit.
    D3DXVECTOR3 dir(0.35f, -0.8f, 0.45f);
    D3DXVec3Normalize(&dir, &dir);
    lamp.Direction = dir;
    dev->SetLight(0, &lamp);
    dev->LightEnable(0, TRUE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    const D3DMATERIAL9 plain = Material(0.9f, 0.8f, 0.2f, 20);
    dev->SetMaterial(&plain);

    Place(tablePlace, 0.052f);
    for (DWORD s = 0; s < 3; ++s) {
      dev->SetTexture(0, tableSkins[s]);
      table->DrawSubset(s);
    }
    Place(boardPlace, 0.052f);
    dev->SetTexture(0, frame);
    body->DrawSubset(0);
    dev->SetTexture(0, topTexture);
    top->DrawSubset(0);

    // The cells, a1 dark.
    D3DXMATRIX identity;
    // The cell corners are world coordinates; the board's matrix, still set from the draw before,
    // would shrink and move them.
    D3DXMatrixIdentity(&identity);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    for (int col = 0; col < 8; ++col)
      for (int row = 0; row < 8; ++row) {
        const float x0 = kX0 + float(col) * kTableCell, z0 = kZ0 + float(row) * kTableCell, x1 = x0 + kTableCell, z1 = z0 + kTableCell;
        const float y = kCellY;
        // Both triangles run clockwise seen from above, so the default culling keeps their upper
        // side. Each cell shows its whole picture once.
        CellVertex v[6] = {{x0, y, z1, 0, 1, 0, 0, 0}, {x1, y, z0, 0, 1, 0, 1, 1}, {x0, y, z0, 0, 1, 0, 0, 1},
                           {x0, y, z1, 0, 1, 0, 0, 0}, {x1, y, z1, 0, 1, 0, 1, 0}, {x1, y, z0, 0, 1, 0, 1, 1}};
        dev->SetTexture(0, (col + row) % 2 == 0 ? dark : light);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(CellVertex));
      }

    if (withPieces) {
      const D3DMATERIAL9 ivory = Material(0.9f, 0.75f, 0.8f, 40);
      dev->SetMaterial(&ivory);
      dev->SetTexture(0, marble);
      for (int s = 0; s < 5; ++s)
        for (int i = 0; i < 6; ++i) {
          const D3DXVECTOR3 p = PiecePlace(s, i);
          const float at[3] = {p.x, p.y, p.z};
          Place(at, kSets[s][i].scale, kHalfTurn);  // White's turn in the static sets
          pieces[s][i]->DrawSubset(0);
        }
    }
    dev->EndScene();
    return window.ReadBackBuffer(dev);
  };

  const std::vector<DWORD> board = render(false);
  const std::vector<DWORD> scene = render(true);
  // Saved before the comparisons, so the picture is there to look at when one of them fails.
  window.Save(scene, "assetgen_table_scene.png");
  // Rows follow each other from the top: pixel (400, 300) is entry 300 * 800 + 400 = 240400.
  auto at = [&](const std::vector<DWORD>& p, std::pair<int, int> xy) {
    return p[std::size_t(xy.second) * kTableWidth + std::size_t(xy.first)];
  };
  for (int s = 0; s < 5; ++s)
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(kSets[s][i].file);
      const auto xy = Screen(PiecePlace(s, i) + D3DXVECTOR3(0, 0.15f, 0));
      EXPECT_GT(ColourDifference(at(scene, xy), at(board, xy)), 30);
    }
  // The board's frame before the first rank and the table beside the board are drawn.
  for (const D3DXVECTOR3& p : {D3DXVECTOR3(-0.6f, -0.11f, -0.2f), D3DXVECTOR3(-4.5f, -0.305f, 1.0f),
                               D3DXVECTOR3(3.0f, -0.305f, 3.0f)})
    EXPECT_GT(ColourDifference(at(board, Screen(p)), 0xFF202028), 30) << p.x << " " << p.z;
}

// The decorations of the animated sets where the scene stands them on the table: four podiums,
// the two rows of flags, the grave stones and the fence columns (assetgen_table_decorations.png).
TEST_F(TableScene, DecorationsStandAroundTheBoard) {
  // Higher and further back than the camera of SetUp, to take in the decorations around the board.
  // Writing to the member view moves the projected test points as well.
  D3DXVECTOR3 eye(-0.6f, 9.0f, -9.5f), target(-0.6f, -0.3f, 2.2f), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &target, &up);
  const float tablePlace[3] = {-0.55f, 0.6f, -0.28f}, boardPlace[3] = {-0.6f, -0.345f, 2.34f};
  ID3DXMesh* table = Mesh("tisch.x");
  ID3DXMesh* body = Mesh("abrett3.x");
  IDirect3DTexture9* tableTop = Texture("Platte1.jpg");
  IDirect3DTexture9* frame = Texture("Rahmen1.jpg");
  struct Decoration {
    const char* model;
    const char* texture;  // of its last subset
    D3DXVECTOR3 at;
    float yaw;
  };
  std::vector<Decoration> decorations;
  for (float x : {3.7f, -5.0f})
    for (float z : {5.0f, 1.0f}) decorations.push_back({"podest.x", "rahmen9.jpg", {x, -0.3f, z}, 0});
  for (float z : {-2.0f, 0.0f, 2.0f, 4.0f, 6.0f}) {
    decorations.push_back({"fahne1.x", "fahne1.jpg", {3.5f, -0.3f, z}, kHalfTurn / 2});
    decorations.push_back({"fahne2.x", "fahne2.jpg", {-5.0f, -0.3f, z}, -kHalfTurn / 2});
  }
  // The stones and the columns start 0.2 lower than the podiums and flags, below the table's top,
  // so their lowest part is hidden in it.
  decorations.push_back({"grabstein1.x", "border3.jpg", {3.2f, -0.5f, 2.0f}, 20});
  decorations.push_back({"grabstein2.x", "border3.jpg", {-4.0f, -0.5f, 0.0f}, 0});
  decorations.push_back({"grabstein3.x", "border3.jpg", {0.0f, -0.5f, 6.0f}, 0});
  for (float x : {-5.2f, 3.7f})
    for (float z : {-2.5f, 6.4f}) decorations.push_back({"zsaeule.x", "border3.jpg", {x, -0.5f, z}, 0});
  // Both lists run parallel to decorations. A failed load still adds its null, which keeps the
  // indices matched until the check below.
  std::vector<ID3DXMesh*> models;
  std::vector<IDirect3DTexture9*> skins;
  for (const Decoration& d : decorations) {
    models.push_back(Mesh(d.model));
    skins.push_back(Texture(d.texture));
  }
  IDirect3DTexture9* pole = Texture("fuss0.jpg");
  ASSERT_TRUE(table && body && tableTop && frame && pole);
  for (std::size_t i = 0; i < models.size(); ++i) ASSERT_TRUE(models[i] && skins[i]) << decorations[i].model;

  auto render = [&](bool withDecorations) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202028, 1.0f, 0);
    dev->BeginScene();
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
    D3DLIGHT9 lamp{};
    lamp.Type = D3DLIGHT_DIRECTIONAL;
    lamp.Diffuse = {1, 1, 0.95f, 1};
    D3DXVECTOR3 dir(0.35f, -0.8f, 0.45f);
    D3DXVec3Normalize(&dir, &dir);
    lamp.Direction = dir;
    dev->SetLight(0, &lamp);
    dev->LightEnable(0, TRUE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    const D3DMATERIAL9 plain = Material(0.9f, 0.8f, 0, 10);
    dev->SetMaterial(&plain);
    Place(tablePlace, 0.052f);
    dev->SetTexture(0, tableTop);
    // One picture serves all three subsets, since the table is only the background here.
    for (DWORD s = 0; s < 3; ++s) table->DrawSubset(s);
    Place(boardPlace, 0.052f);
    dev->SetTexture(0, frame);
    body->DrawSubset(0);
    if (withDecorations)
      for (std::size_t i = 0; i < models.size(); ++i) {
        const float at[3] = {decorations[i].at.x, decorations[i].at.y, decorations[i].at.z};
        Place(at, 1, decorations[i].yaw);
        // True when the name begins with "fahne". Those models have the pole as subset 0 and the
        // cloth as subset 1; the others are drawn as a single subset.
        const bool flag = std::string(decorations[i].model).rfind("fahne", 0) == 0;
        if (flag) {
          dev->SetTexture(0, pole);
          models[i]->DrawSubset(0);
        }
        dev->SetTexture(0, skins[i]);
        models[i]->DrawSubset(flag ? 1 : 0);
      }
    dev->EndScene();
    return window.ReadBackBuffer(dev);
  };
  const std::vector<DWORD> bare = render(false);
  const std::vector<DWORD> dressed = render(true);
  window.Save(dressed, "assetgen_table_decorations.png");
  auto at = [&](const std::vector<DWORD>& p, std::pair<int, int> xy) {
    return p[std::size_t(xy.second) * kTableWidth + std::size_t(xy.first)];
  };
  for (const Decoration& d : decorations) {
    SCOPED_TRACE(d.model);
    // A point a little above each foot is covered by the decoration.
    const auto xy = Screen(d.at + D3DXVECTOR3(0, 0.45f, 0));
    // The lookup does not check its index, so a point outside the picture must end the test here.
    ASSERT_TRUE(xy.first >= 0 && xy.first < kTableWidth && xy.second >= 0 && xy.second < kTableHeight);
    // The limit is a sum over three channels: a change of 7 levels in each, 21 in all, is enough.
    EXPECT_GT(ColourDifference(at(dressed, xy), at(bare, xy)), 20);
  }
}

}  // namespace
