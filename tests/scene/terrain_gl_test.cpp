// The board terrain and a landscape on the OpenGL device: clicks through the device window's
// mouse events pick squares and pieces, a marked square shows the highlight, and pictures of
// the board and of the landscape are saved.
#include <QImage>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <tuple>

#include "engine/assets.h"
#include "engine/object_lists.h"
#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"
#include "tests/support/wait.h"

namespace korvane::engine {
namespace {

TArrCollisionInfo gHits;
int gLists = 0;

class TerrainOnScreen : public ::testing::Test, public GlScene {
 protected:
  static constexpr int kW = 320, kH = 240;
  TerrainOnScreen() : GlScene(kW, kH) {}
  void SetUp() override {
    Start();
    engine_ = &Engine();
    ASSERT_TRUE(engine_->Initialized);
    gHits.clear();
    gLists = 0;
  }

  // The board of the game: 8 x 8 cells over h2.jpg, flat, with wooden squares; the camera
  // above the side of the first rank.
  TD3DTerrain& MakeBoard() {
    const float s = 0.2f, side = 11 * 2.7f * s;
    const int32_t t = engine_->CreateTerrain("h2.jpg", "", D3DXVECTOR3(-side / 2, 0, -side / 2),
                                             0, 2.7f * s, 2.7f * s, 8, 8, 1, 1, true, false, 3);
    EXPECT_EQ(t, 0);
    TD3DTerrain& board = *engine_->Terrains[0];
    const int32_t light = engine_->LoadTexture("white1.jpg", false, 0);
    const int32_t dark = engine_->LoadTexture("black1.jpg", false, 0);
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y)
        board.SetCellInfo(TPos{x, y}, -1, (x + y) % 2 ? dark : light, -1, -1, -1, -1,
                          int8_t((x + y) % 2 ? 0 : 1));
    engine_->Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    const D3DXVECTOR3 centre(0, 0, 0);
    engine_->SetCameraMode(1, &centre, -1, KindNone);
    engine_->SetCameraEye(D3DXVECTOR3(0, 12, -12));
    engine_->CameraOrbitCommand(0);
    return board;
  }
  // A left click at the screen point of p, through the device window.
  void ClickAt(const D3DXVECTOR3& p) {
    int x = 0, y = 0;
    ToScreen(p, x, y);
    QWindow* window = Window().Panel()->HostedWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, korvane::test::WaitBoundMs()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  }
  TEngine* engine_ = nullptr;
};

TEST_F(TerrainOnScreen, ClicksPickTheSquareAndThePieceStandingOnIt) {
  TD3DTerrain& board = MakeBoard();
  engine_->OnMouseDown = [](TEngine* e) {
    if (MouseState.Left) e->PickAtMouse();
  };
  engine_->OnPickList = [](TArrCollisionInfo& list) {
    ++gLists;
    gHits = list;
  };
  engine_->Render();
  const D3DXVECTOR3 e4 = board.GetCellPoint(TPos{4, 4}, 1);
  ClickAt(e4);
  ASSERT_EQ(gLists, 1);
  ASSERT_FALSE(gHits.empty());
  EXPECT_EQ(gHits[0].Kind, KindTerrain);
  EXPECT_EQ(gHits[0].Cell, (TPos{4, 4}));

  // A pawn on e4: a click on its body lists it before the board behind it.
  const float s = 0.0032f;
  const int32_t pawn = engine_->CreateObject("bauer0.x", e4, D3DXVECTOR3(0, 0, 0),
                                             D3DXVECTOR3(s, s, s), 1, 0, 3, 0.5f);
  ASSERT_GE(pawn, 0);
  const TBoundingBox& box = engine_->Objects[std::size_t(pawn)]->WorldBox;
  engine_->Render();
  ClickAt(D3DXVECTOR3(e4.x, (box.MinY + box.MaxY) / 3, e4.z));
  ASSERT_EQ(gLists, 2);
  ASSERT_GE(gHits.size(), 2u);
  EXPECT_EQ(gHits[0].Kind, KindObject);
  EXPECT_EQ(gHits[0].Index, pawn);
  bool boardLater = false;
  for (std::size_t i = 1; i < gHits.size(); ++i) boardLater |= gHits[i].Kind == KindTerrain;
  EXPECT_TRUE(boardLater);
}

TEST_F(TerrainOnScreen, MarkedSquareShowsTheHighlight) {
  TD3DTerrain& board = MakeBoard();
  board.MarkCell(TPos{4, 4});
  const std::vector<DWORD> pixels = Frame();
  Save(pixels, "terrain_board_marked.png");
  const DWORD marked = PixelAt(pixels, board.GetCellPoint(TPos{4, 4}, 1));
  const DWORD plain = PixelAt(pixels, board.GetCellPoint(TPos{2, 4}, 1));
  EXPECT_GT(marked & 0xFF, (marked >> 16) & 0xFF) << std::hex << marked;  // blue over red
  EXPECT_GT((plain >> 16) & 0xFF, plain & 0xFF) << std::hex << plain;     // wood: red over blue
}

// What the terrain sets up for its own draw stays with it: a pawn drawn after the board is lit,
// so the flank toward the lamp is the brighter one, whichever side the lamp is moved to.
TEST_F(TerrainOnScreen, APawnDrawnAfterTheBoardIsLit) {
  TD3DTerrain& board = MakeBoard();
  engine_->Device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  const D3DXVECTOR3 c3 = board.GetCellPoint(TPos{3, 5}, 1);
  const float s = 0.01f;
  const int32_t pawn = engine_->CreateObject("bauer0.x", c3, D3DXVECTOR3(0, 0, 0),
                                             D3DXVECTOR3(s, s, s), 1, 0, 3, 0.5f);
  ASSERT_GE(pawn, 0);
  const TBoundingBox& box = engine_->Objects[std::size_t(pawn)]->WorldBox;
  const float w = box.MaxX - box.MinX, y = box.MinY + (box.MaxY - box.MinY) * 0.2f;
  const D3DXVECTOR3 leftFlank(box.MinX + w * 0.2f, y, c3.z), rightFlank(box.MaxX - w * 0.2f, y, c3.z);
  TD3DLight& lamp = *engine_->Lights[std::size_t(engine_->CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  for (const float side : {-1.0f, 1.0f}) {
    lamp.SetPosition(D3DXVECTOR3(c3.x + side * 6, 1.5f, c3.z));
    lamp.Apply();
    engine_->Render();  // a frame after the first: the board's last draw went before it
    const std::vector<DWORD> pixels = Frame();
    Save(pixels, side < 0 ? "terrain_board_lamp_left.png" : "terrain_board_lamp_right.png");
    const int left = Brightness(PixelAt(pixels, leftFlank)), right = Brightness(PixelAt(pixels, rightFlank));
    EXPECT_GT(side * float(right - left), 150) << left << " " << right;
  }
}

// A landscape under a sun from above, drawn without its effect: the light reaches it, so its
// middle is at least half as bright as its texture (with a dim ambient light only it would be a
// sixth of it).
TEST_F(TerrainOnScreen, LandscapeLitByItsSun) {
  const int32_t t = engine_->CreateTerrain("hm1.jpg", "env41.jpg", D3DXVECTOR3(0, 0, 0), 0.1f,
                                           2.5f, 2.5f, 1, 1, 20, 20, false, true, 5);
  ASSERT_EQ(t, 0);
  TD3DTerrain& land = *engine_->Terrains[0];
  engine_->Device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
  // The sun: white diffuse light from above, no ambient of its own.
  TD3DLight& sun = *engine_->Lights[std::size_t(engine_->CreateLight("sun"))];
  sun.Light.Type = D3DLIGHT_DIRECTIONAL;
  sun.Light.Direction = D3DVECTOR{0.3f, -1, 0.4f};
  sun.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  sun.Apply();
  const D3DXVECTOR3 centre(0, 0, 0);
  engine_->SetCameraMode(1, &centre, -1, KindNone);
  engine_->SetCameraEye(D3DXVECTOR3(0, land.WorldWidth * 0.9f, -land.WorldWidth * 1.2f));
  engine_->CameraOrbitCommand(0);
  engine_->SetProjection(1, land.WorldWidth * 4, engine_->FieldOfView);
  engine_->Render();
  const std::vector<DWORD> pixels = Frame();
  Save(pixels, "terrain_landscape.png");
  EXPECT_GT(land.DrawnIndices, 0);

  const QImage texture(QString::fromStdString(settings::FindFileNoCase(settings::ProgramDir(), "Textures/env41.jpg")));
  ASSERT_FALSE(texture.isNull());
  double textureSum = 0;
  for (int y = 0; y < texture.height(); ++y)
    for (int x = 0; x < texture.width(); ++x) textureSum += Brightness(texture.pixel(x, y));
  const double textureMean = textureSum / double(texture.width() * texture.height());
  // The middle quarter of the picture shows only terrain.
  double sum = 0;
  int count = 0;
  for (int y = kH * 3 / 8; y < kH * 5 / 8; ++y)
    for (int x = kW * 3 / 8; x < kW * 5 / 8; ++x, ++count) {
      ASSERT_NE(pixels[std::size_t(y) * kW + x] & 0xFFFFFF, engine_->BackgroundColor & 0xFFFFFF);
      sum += Brightness(pixels[std::size_t(y) * kW + x]);
    }
  EXPECT_GT(sum / count, textureMean / 2) << textureMean;
}

// A normal map leans the light the way its picture says: x along the texture's u (the terrain's
// +x), y up the picture (the terrain's +z, since v grows toward -z). A map leaning every normal one
// way makes the ground brighter with the lamp on that side than with the lamp opposite.
struct NormalMapCase {
  const char* name;
  uint8_t red, green;       // the map's colour; blue (out of the surface) is 200
  D3DXVECTOR3 leaningTo;    // where the map's normals lean
};

void PrintTo(const NormalMapCase& c, std::ostream* os) { *os << c.name; }

class TerrainNormalMap : public TerrainOnScreen,
                         public ::testing::WithParamInterface<std::tuple<int, NormalMapCase>> {};

TEST_P(TerrainNormalMap, LeansTheLightTheWayThePictureSays) {
  const auto& [kind, map] = GetParam();
  ASSERT_GE(engine_->GetShaderVersion(false), 2.0f);
  const int32_t t = engine_->CreateTerrain("h2.jpg", "white1.jpg", D3DXVECTOR3(0, 0, 0), 0, 1, 1,
                                           4, 4, 1, 1, true, true, 5);
  ASSERT_EQ(t, 0);
  TD3DTerrain& land = *engine_->Terrains[0];
  vcl::TBitmap picture(4, 4, vcl::pf24bit);
  for (int y = 0; y < 4; ++y) {
    auto* line = static_cast<uint8_t*>(picture.ScanLine(y));
    for (int x = 0; x < 4; ++x) {
      line[3 * x] = 200;  // blue, green, red
      line[3 * x + 1] = map.green;
      line[3 * x + 2] = map.red;
    }
  }
  ASSERT_TRUE(land.SetTexture2(engine_->CreateTextureFromBitmap(&picture, "lean", false, 0, false, 0)));
  ASSERT_TRUE(land.AddEffect(uint8_t(kind), kind == 3 ? "NormalMappingPointLighting"
                                                      : "ParallaxNormalMappingPointLighting"));
  engine_->Device->SetRenderState(D3DRS_AMBIENT, 0xFF101010);
  engine_->SetCameraEyeRotation(D3DVECTOR{0, 9, 0}, D3DVECTOR{float(M_PI / 2), 0, 0});
  int brightness[2] = {};
  for (int side = 0; side < 2; ++side) {
    TLightSource lamp{};
    lamp.Position = map.leaningTo * (side == 0 ? 6.0f : -6.0f) + D3DXVECTOR3(0, 2, 0);
    lamp.Diffuse = {1, 1, 1, 1};
    lamp.Ambient = lamp.Specular = {0, 0, 0, 1};
    lamp.On = 1;
    engine_->LightSources = {lamp};
    const std::vector<DWORD> pixels = Frame();
    if (side == 0) Save(pixels, std::string("terrain_normal_map_") + map.name + ".png");
    brightness[side] = Brightness(PixelAt(pixels, D3DXVECTOR3(0, 0, 0)));
  }
  EXPECT_GT(brightness[0], brightness[1] + 90) << brightness[0] << " " << brightness[1];
}

INSTANTIATE_TEST_SUITE_P(
    Maps, TerrainNormalMap,
    ::testing::Combine(::testing::Values(3, 4),
                       ::testing::Values(NormalMapCase{"AlongU", 230, 128, D3DXVECTOR3(1, 0, 0)},
                                         NormalMapCase{"UpThePicture", 128, 230, D3DXVECTOR3(0, 0, 1)})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == 3 ? "NormalMapping_" : "Parallax_") +
             std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace korvane::engine
