// The generated board and piece set 0 drawn through the OpenGL device without the engine: the
// board squares with their textures on the design-0 base, the six white pieces on one rank and
// the six black ones behind them, lit by one light. Each piece must show where it stands, the
// white pieces light and the black ones dark; the picture is saved for a person to look at. The
// knight alone from the front, the side and three-quarters, on a sheet of its own; the sky box
// seen from inside, looking up into corners where three faces meet.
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
#include "tests/tools/sky_box_faces.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

constexpr int kWidth = 640, kHeight = 400;
constexpr float kPi = 3.14159265f;
// The board of the default scene: 11 heightmap pixels at 0.54 units, eight cells a side.
constexpr float kBoard = 11 * 0.54f, kCell = kBoard / 8, kCorner = -kBoard / 2;

std::string DataFile(const std::string& relative) {
  return (std::filesystem::path(settings::ProgramDir()) / relative).string();
}

struct Piece {
  const char* file;
  float scale;  // set 0's scale of the kind
};
const Piece kPieces[] = {{"Data/turm0.x", 0.002f},     {"Data/springer0.x", 0.0018f}, {"Data/laeufer0.x", 0.002f},
                         {"Data/dame0.x", 0.0018f},    {"Data/koenig0.x", 0.0018f},   {"Data/bauer0.x", 0.002f}};

struct SquareVertex {
  float x, y, z, nx, ny, nz, u, v;
};

class PieceScene : public ::testing::Test {
 protected:
  GlWindow window{kWidth, kHeight};
  IDirect3DDevice9* dev = nullptr;
  D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0, 1};
  D3DXMATRIX view, projection;

  void SetUp() override {
    dev = window.OpenDevice();
    ASSERT_NE(dev, nullptr);
    D3DXVECTOR3 eye(-4.6f, 2.5f, -3.6f), at(0.3f, 0.1f, 0.0f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 5, float(kWidth) / kHeight, 0.1f, 100.0f);
  }

  IDirect3DTexture9* Texture(const char* relative) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFile(dev, DataFile(relative).c_str(), &t), D3D_OK) << LastTextureError();
    return t;
  }

  ID3DXMesh* Mesh(const char* relative) {
    ID3DXMesh* m = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromX(DataFile(relative).c_str(), D3DXMESH_MANAGED, dev, nullptr, nullptr, nullptr, nullptr,
                                &m), D3D_OK) << XFileLastError();
    return m;
  }

  static D3DMATERIAL9 Material(float diffuse, float ambient, float specular, float power) {
    D3DMATERIAL9 m{};
    m.Diffuse = {diffuse, diffuse, diffuse * 0.95f, 1};
    m.Ambient = {ambient, ambient, ambient, 1};
    m.Specular = {specular, specular, specular, 1};
    m.Emissive = {0, 0, 0, 1};
    m.Power = power;
    return m;
  }

  // The world position of piece i of a colour (White on the second rank from the camera, Black
  // two ranks behind), files b to g.
  static D3DXVECTOR3 Place(int i, bool white) {
    return {kCorner + (float(i) + 1.5f) * kCell, 0, kCorner + (white ? 2.5f : 4.5f) * kCell};
  }

  // Draws the scene and returns its pixels (0xAARRGGBB, rows top-down).
  std::vector<DWORD> Render(bool withPieces) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A2030, 1.0f, 0);
    dev->BeginScene();
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF505050);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 0.95f, 1};
    light.Specular = {1, 1, 1, 1};
    D3DXVECTOR3 dir(0.45f, -0.75f, 0.5f);
    D3DXVec3Normalize(&dir, &dir);
    light.Direction = dir;
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    for (DWORD s = 0; s < 1; ++s) {
      dev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      dev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      dev->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }

    // The board base under the squares, as the scene places it.
    D3DXMATRIX scale, move, world;
    D3DXMatrixScaling(&scale, 0.052f, 0.052f, 0.052f);
    D3DXMatrixTranslation(&move, 0, -6 * 0.052f - 0.01f, 0);
    world = scale * move;
    dev->SetTransform(D3DTS_WORLD, &world);
    D3DMATERIAL9 plain = Material(1, 0.8f, 0.2f, 20);
    dev->SetMaterial(&plain);
    dev->SetTexture(0, frameTexture);
    base->DrawSubset(0);

    // The squares, a1 dark, each showing its texture once.
    D3DXMatrixIdentity(&world);
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    for (int col = 0; col < 8; ++col)
      for (int row = 0; row < 8; ++row) {
        float x0 = kCorner + col * kCell, z0 = kCorner + row * kCell, x1 = x0 + kCell, z1 = z0 + kCell;
        SquareVertex v[6] = {{x0, 0, z1, 0, 1, 0, 0, 0}, {x1, 0, z0, 0, 1, 0, 1, 1}, {x0, 0, z0, 0, 1, 0, 0, 1},
                             {x0, 0, z1, 0, 1, 0, 0, 0}, {x1, 0, z1, 0, 1, 0, 1, 0}, {x1, 0, z0, 0, 1, 0, 1, 1}};
        dev->SetTexture(0, (col + row) % 2 == 0 ? darkSquare : lightSquare);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(SquareVertex));
      }

    if (withPieces) {
      D3DMATERIAL9 whiteMaterial = Material(0.9f, 0.7f, 0.8f, 40), blackMaterial = Material(0.16f, 0.1f, 0.7f, 40);
      for (int colour = 0; colour < 2; ++colour) {
        bool white = colour == 0;
        dev->SetMaterial(white ? &whiteMaterial : &blackMaterial);
        dev->SetTexture(0, white ? marble : nullptr);
        for (int i = 0; i < 6; ++i) {
          D3DXMATRIX s, turn, at;
          D3DXMatrixScaling(&s, kPieces[i].scale, kPieces[i].scale, kPieces[i].scale);
          D3DXMatrixRotationY(&turn, white ? kPi : 0);  // the scene's turn of the static sets
          D3DXVECTOR3 p = Place(i, white);
          D3DXMatrixTranslation(&at, p.x, p.y, p.z);
          world = s * turn * at;
          dev->SetTransform(D3DTS_WORLD, &world);
          pieces[i]->DrawSubset(0);
        }
      }
    }
    dev->EndScene();
    return window.ReadBackBuffer(dev);
  }

  // Where a world point lands on the screen.
  std::pair<int, int> Screen(D3DXVECTOR3 p) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 out;
    D3DXVec3Project(&out, &p, &viewport, &projection, &view, &identity);
    return {int(std::lround(out.x)), int(std::lround(out.y))};
  }

  IDirect3DTexture9 *lightSquare = nullptr, *darkSquare = nullptr, *frameTexture = nullptr, *marble = nullptr;
  ID3DXMesh* base = nullptr;
  ID3DXMesh* pieces[6] = {};
};

int Luminance(DWORD c) { return (3 * int((c >> 16) & 0xFF) + 6 * int((c >> 8) & 0xFF) + int(c & 0xFF)) / 10; }
int Difference(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

TEST_F(PieceScene, SixPiecesOfEachColourStandOnTheBoard) {
  lightSquare = Texture("Textures/white1.jpg");
  darkSquare = Texture("Textures/black1.jpg");
  frameTexture = Texture("Textures/tex1.jpg");
  marble = Texture("Textures/white0.jpg");
  base = Mesh("Data/brett1.x");
  for (int i = 0; i < 6; ++i) pieces[i] = Mesh(kPieces[i].file);
  ASSERT_TRUE(base && lightSquare && darkSquare && frameTexture && marble);
  for (ID3DXMesh* m : pieces) ASSERT_NE(m, nullptr);

  std::vector<DWORD> board = Render(false);
  std::vector<DWORD> scene = Render(true);
  window.Save(scene, "assetgen_pieces.png");

  auto at = [&](const std::vector<DWORD>& p, std::pair<int, int> xy) {
    return p[std::size_t(xy.second) * kWidth + std::size_t(xy.first)];
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(kPieces[i].file);
    // A point on each piece's axis a third of the way up (0.15 units): the piece covers the board there.
    auto white = Screen(Place(i, true) + D3DXVECTOR3(0, 0.15f, 0));
    auto black = Screen(Place(i, false) + D3DXVECTOR3(0, 0.15f, 0));
    EXPECT_GT(Difference(at(scene, white), at(board, white)), 40);
    EXPECT_GT(Difference(at(scene, black), at(board, black)), 40);
    EXPECT_GT(Luminance(at(scene, white)), Luminance(at(scene, black)) + 60);
  }
  // The base's frame shows around the squares, in front of the first rank.
  auto frame = Screen({0, -0.02f, kCorner - 0.2f});
  EXPECT_GT(Difference(at(board, frame), 0xFF1A2030), 40);

  base->Release();
  for (ID3DXMesh* m : pieces) m->Release();
  for (IDirect3DTexture9* t : {lightSquare, darkSquare, frameTexture, marble}) t->Release();
}

// The knight seen from the front (its muzzle towards the eye), from its right side and from
// three-quarters in front, each picture cut to the middle of the view.
TEST_F(PieceScene, KnightFromThreeSides) {
  marble = Texture("Textures/white0.jpg");
  ID3DXMesh* knight = Mesh("Data/springer0.x");
  ASSERT_TRUE(marble && knight);
  D3DXMatrixPerspectiveFovLH(&projection, kPi / 6, float(kWidth) / kHeight, 0.1f, 100.0f);
  constexpr int kCut = 240;
  const float turns[3] = {0, kPi / 2, kPi / 4};  // the eye's turn about the piece, from the front
  std::vector<DWORD> sheet(std::size_t(3 * kCut) * kHeight);
  std::vector<DWORD> front;
  for (int v = 0; v < 3; ++v) {
    // The muzzle looks along -z: the front view's eye stands on that side.
    D3DXVECTOR3 eye(-1.5f * std::sin(turns[v]), 0.6f, -1.5f * std::cos(turns[v])), at(0, 0.25f, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A2030, 1.0f, 0);
    dev->BeginScene();
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 0.95f, 1};
    light.Specular = {1, 1, 1, 1};
    // From above, over the viewer's left shoulder, whichever side the viewer stands.
    D3DXVECTOR3 dir = at - eye + D3DXVECTOR3(0, -1.2f, 0);
    D3DXVECTOR3 left;
    D3DXVec3Cross(&left, &dir, &up);
    dir += 0.5f * left;
    D3DXVec3Normalize(&dir, &dir);
    light.Direction = dir;
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    D3DMATERIAL9 material = Material(0.9f, 0.6f, 0.6f, 30);
    dev->SetMaterial(&material);
    dev->SetTexture(0, marble);
    D3DXMATRIX world;
    D3DXMatrixScaling(&world, 0.0018f, 0.0018f, 0.0018f);
    dev->SetTransform(D3DTS_WORLD, &world);
    knight->DrawSubset(0);
    dev->EndScene();
    std::vector<DWORD> picture = window.ReadBackBuffer(dev);
    if (v == 0) front = picture;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kCut; ++x)
        sheet[std::size_t(y) * 3 * kCut + std::size_t(v * kCut + x)] =
            picture[std::size_t(y) * kWidth + std::size_t((kWidth - kCut) / 2 + x)];
  }
  GlWindow::SavePixels(sheet, 3 * kCut, kHeight, "assetgen_knight.png");

  // From the front the two ears stand apart: the highest rows of the piece show two separate
  // runs of its pixels, with background between them.
  auto covered = [&](int x, int y) {
    return Difference(front[std::size_t(y) * kWidth + std::size_t(x)], 0xFF1A2030) > 30;
  };
  int top = -1;
  for (int y = 0; y < kHeight && top < 0; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (covered(x, y)) {
        top = y;
        break;
      }
  ASSERT_GE(top, 0);
  int runs = 0;
  const int row = top + 6;
  for (int x = 1; x < kWidth; ++x) runs += covered(x, row) && !covered(x - 1, row);
  EXPECT_EQ(runs, 2) << "row " << row;

  knight->Release();
  marble->Release();
}

// The sky box drawn as the engine draws it (unlit, clamped, around the eye), seen looking up into
// the corner of the top, +x and +z faces (the sun's) and into the opposite one of the top, -x and
// -z faces. Where faces meet, neighbouring pixels differ no more than across a cloud's edge.
TEST_F(PieceScene, SkyBoxCornersHaveNoSeams) {
  using assetgen::test::kSkyFaces;
  IDirect3DTexture9* faces[6] = {};
  for (int f = 0; f < 6; ++f) faces[f] = Texture(assetgen::test::SkyFacePicture(f));
  for (IDirect3DTexture9* t : faces) ASSERT_NE(t, nullptr);
  D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, float(kWidth) / kHeight, 0.1f, 10.0f);
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  std::vector<DWORD> sheet;
  for (float side : {1.0f, -1.0f}) {
    D3DXVECTOR3 eye(0, 0, 0), at(side, 0.9f, side), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF00FF, 1.0f, 0);
    dev->BeginScene();
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    for (int f = 0; f < 6; ++f) {
      struct Corner {
        float x, y, z, u, v;
      } strip[4];
      for (int k = 0; k < 4; ++k) {
        const auto& c = kSkyFaces[f][k];
        strip[k] = {float(c.x), float(c.y), float(c.z), c.u, c.v};
      }
      dev->SetTexture(0, faces[f]);
      dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(Corner));
    }
    dev->EndScene();
    std::vector<DWORD> picture = window.ReadBackBuffer(dev);
    int worst = 0;
    for (int y = 1; y < kHeight; ++y)
      for (int x = 1; x < kWidth; ++x) {
        DWORD c = picture[std::size_t(y) * kWidth + std::size_t(x)];
        ASSERT_NE(c & 0xFFFFFF, 0xFF00FFu) << "a gap in the box at " << x << "," << y;
        worst = std::max({worst, Difference(c, picture[std::size_t(y) * kWidth + std::size_t(x - 1)]),
                          Difference(c, picture[std::size_t(y - 1) * kWidth + std::size_t(x)])});
      }
    EXPECT_LT(worst, 30) << "looking towards " << side;
    sheet.insert(sheet.end(), picture.begin(), picture.end());
  }
  GlWindow::SavePixels(sheet, kWidth, 2 * kHeight, "assetgen_sky_corners.png");
  for (IDirect3DTexture9* t : faces) t->Release();
}

}  // namespace
