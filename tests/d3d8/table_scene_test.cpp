// The older game's table scene on the null device with the generated data: its construction
// (labels, figures, sounds, the failure without the heightmap), the light by lamp and
// brightness, the mirror by the buttons and the table, and the decorations of the piece sets.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "d3d8/background.h"
#include "d3d8/env_mirror.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/light.h"
#include "d3d8/particles.h"
#include "d3d8/scene_services.h"
#include "d3d8/sound.h"
#include "d3d8/text3d.h"
#include "d3d8/textures.h"
#include "tests/d3d8/table_fixture.h"

namespace korvane::d3d8 {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

class TableSceneTest : public OlderTableTest {
 protected:
  void SetUp() override {
    OlderTableTest::SetUp();
    VSound = 50;
    ShowCoordinates = 1;
    Mode3D = 1;
  }
  void TearDown() override {
    SceneReady = 0;
    ShowCoordinates = 1;
    VSound = 50;
    OlderTableTest::TearDown();
  }
  TDefaultHost& host() { return DefaultHost(); }
};

TEST_F(TableSceneTest, TheSceneHasItsLabelsFiguresSoundsAndStartView) {
  for (const uint8_t show : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "ShowCoordinates " << int(show));
    TearDown();
    SetUp();
    ShowCoordinates = show;
    TEngine& e = *Make();
    ASSERT_TRUE(CreateGameObjects());
    EXPECT_TRUE(SceneReady);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    // 16 letters then 16 digits, each twice: near side, far side.
    ASSERT_EQ(e.Texts3D.size(), 32u);
    for (int i = 0; i < 8; ++i) {
      const TD2DText& near = *e.Texts3D[std::size_t(2 * i)];
      const TD2DText& far = *e.Texts3D[std::size_t(2 * i + 1)];
      EXPECT_EQ(near.Text, std::string(1, char('A' + i)));
      EXPECT_NEAR(near.Position.x, -2.7f + 0.6f * float(i), 1e-5);
      EXPECT_NEAR(near.Position.z, -0.2f, 1e-5);
      EXPECT_NEAR(far.Position.z, 4.92f, 1e-5);
      const TD2DText& digit = *e.Texts3D[std::size_t(16 + 2 * i)];
      EXPECT_EQ(digit.Text, std::string(1, char('1' + i)));
      EXPECT_NEAR(digit.Position.z, 0.2f + 0.6f * float(i), 1e-5);
      EXPECT_NEAR(digit.Position.x, -3.1f, 1e-5);
      EXPECT_NEAR(e.Texts3D[std::size_t(17 + 2 * i)]->Position.x, 1.86f, 1e-5);
    }
    for (const TD2DText* t : e.Texts3D) EXPECT_EQ(t->Visible, show);
    // Black's pawns on row 2, White's on row 7, the back ranks knights first.
    ASSERT_EQ(Figures.size(), 32u);
    EXPECT_EQ(Figures[0]->GetColor(), -1);
    EXPECT_EQ(Figures[0]->GetSquare(), (TPos{0, 2}));
    EXPECT_EQ(Figures[8]->GetKind(), FigKnight);
    EXPECT_EQ(Figures[8]->GetSquare(), (TPos{1, 1}));
    EXPECT_EQ(Figures[13]->GetKind(), FigKing);
    EXPECT_EQ(Figures[13]->GetSquare(), (TPos{4, 1}));
    EXPECT_EQ(Figures[16]->GetSquare(), (TPos{0, 7}));
    EXPECT_EQ(Figures[28]->GetKind(), FigQueen);
    EXPECT_EQ(Figures[28]->GetSquare(), (TPos{3, 8}));
    for (const auto& f : Figures) EXPECT_EQ(f->OnArrive, &ObjectArrived);
    // The options' defaults are applied: set "Standard II", table 3 shown, a mirror.
    EXPECT_EQ(CurrentPieceSet, 3);
    EXPECT_TRUE(e.Objects[std::size_t(TableObject)]->GetVisible());
    EXPECT_NE(e.Mirror, nullptr);
    EXPECT_EQ(host().backgroundsApplied, 1);
    // The start view, kept by the camera command that ends the lighting.
    EXPECT_NEAR(e.Eye.z, StartEye[2], 1e-4);
    EXPECT_NEAR(e.Rotation.x, StartRotation[0], 0.01f);
    EXPECT_NEAR(e.Rotation.y, StartRotation[1], 0.01f);
    EXPECT_EQ(WorldBounds.MinY, 0.2f);
  }
}

// Where a world point lands in the panel through the engine's view and projection; false
// behind the eye.
bool PanelPoint(const TEngine& e, const D3DXVECTOR3& world, float& x, float& y) {
  D3DXMATRIX view(e.View), projection(e.Projection), both;
  d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
  const float w = world.x * both._14 + world.y * both._24 + world.z * both._34 + both._44;
  if (w <= 0) return false;
  D3DXVECTOR3 clip;
  d3dx8::D3DXVec3TransformCoord(&clip, &world, &both);
  D3DVIEWPORT8 viewport{};
  e.GetViewport(viewport);
  x = (clip.x + 1) / 2 * float(viewport.Width);
  y = (1 - clip.y) / 2 * float(viewport.Height);
  return true;
}

// Whether (x, y) lies inside the convex quad of four panel points in order around it.
bool InsideQuad(const float (&qx)[4], const float (&qy)[4], float x, float y) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const float cross = (qx[j] - qx[i]) * (y - qy[i]) - (qy[j] - qy[i]) * (x - qx[i]);
    const int s = cross > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

// Every place a captured figure of either colour can take stands off the board and in the
// picture at the start view, a figure's width inside the panel's sides, on the panels of the
// two screens the program is tried on.
TEST_F(TableSceneTest, TheCapturedPlacesStandOffTheBoardInTheStartView) {
  for (const auto& [width, height] : {std::pair{860, 768}, std::pair{1116, 1024}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    TearDown();
    SetUp();
    Construct();
    panel_ = MakePanel(width, height);
    ASSERT_TRUE(engine_->Init(panel_));
    TEngine& e = *engine_;
    ASSERT_TRUE(CreateGameObjects());
    // The board's squares, at their height.
    float qx[4], qy[4];
    const D3DXVECTOR3 corners[4] = {{-3.025f, -0.12f, -0.048f}, {1.775f, -0.12f, -0.048f},
                                    {1.775f, -0.12f, 4.752f}, {-3.025f, -0.12f, 4.752f}};
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PanelPoint(e, corners[i], qx[i], qy[i]));
    for (const int8_t colour : {int8_t(1), int8_t(-1)})
      for (int32_t place = 0; place < 16; ++place) {
        SCOPED_TRACE(testing::Message() << "colour " << int(colour) << " place " << place);
        const int32_t code = PieceCode(place < 8 ? FigPawn : FigRook, colour);
        const D3DXVECTOR3 at = CapturePlacePosition(place, colour, code);
        float x = 0, y = 0;
        ASSERT_TRUE(PanelPoint(e, at, x, y));
        EXPECT_FALSE(InsideQuad(qx, qy, x, y)) << "on the board at " << x << ", " << y;
        EXPECT_GT(y, 0);
        EXPECT_LT(y, float(height));
        // A figure's half width to either side is still in the picture.
        for (const float side : {-0.25f, 0.25f}) {
          ASSERT_TRUE(PanelPoint(e, at + D3DXVECTOR3(side, 0, 0), x, y));
          EXPECT_GT(x, 0);
          EXPECT_LT(x, float(width));
        }
      }
  }
}

TEST_F(TableSceneTest, TheGameSoundsTakeTheirVolumeFromTheSlider) {
  const struct {
    int8_t vsound;
    int32_t volume;
  } cases[] = {{50, 0}, {0, -5000}, {30, -2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "VSound " << int(c.vsound));
    TearDown();
    SetUp();
    VSound = c.vsound;
    TEngine& e = *Make();
    ASSERT_TRUE(CreateGameObjects());
    ASSERT_GE(SndMove1, 0);
    EXPECT_EQ(e.Sounds[std::size_t(SndMove1)]->Name, "move1.wav");
    EXPECT_EQ(e.Sounds[std::size_t(SndBird)]->Name, "bird.wav");
    EXPECT_LT(SndMove1, SndBird) << "made in the listed order";
    for (int32_t s : {SndMove1, SndCheck5, SndCapture, SndBird})
      EXPECT_EQ(e.Sounds[std::size_t(s)]->Volume, c.volume);
  }
}

TEST_F(TableSceneTest, WithoutTheHeightmapTheSceneFailsWithItsMessage) {
  const std::string programDir = settings::ProgramDir();
  const std::filesystem::path empty = home_ / "empty_program";
  std::filesystem::create_directories(empty);
  settings::SetProgramDir(empty.string());
  Make();
  const bool made = CreateGameObjects();
  settings::SetProgramDir(programDir);
  EXPECT_FALSE(made);
  EXPECT_FALSE(SceneReady);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Error creating figure!");
}

TEST_F(TableSceneTest, TheLampAndTheBrightnessSetLightZeroAndTheBackground) {
  const struct {
    TButton lamp;
    int32_t brightness;
    float attenuation0;
    D3DCOLOR grey;
  } cases[] = {{TButton::btLampeTop, 200, 1.1f, D3DCOLOR_XRGB(200, 200, 200)},
               {TButton::btLampeTop, 0, 2.1f, D3DCOLOR_XRGB(0, 0, 0)},
               {TButton::btLampeTop, 100, 1.6f, D3DCOLOR_XRGB(100, 100, 100)},
               {TButton::btLampeSide, 200, 0.8f, D3DCOLOR_XRGB(150, 150, 150)},
               {TButton::btLampeSide, 0, 1.8f, D3DCOLOR_XRGB(0, 0, 0)}};
  TEngine& e = *Make();
  e.CreateLight("Light1");
  e.CreateBackground("Rauch.jpg", 0, 0, 0, 0);
  ASSERT_NE(e.Background, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.lamp == TButton::btLampeTop ? "top " : "side ") << c.brightness);
    host().buttons[std::size_t(TButton::btLampeTop)] = c.lamp == TButton::btLampeTop;
    host().buttons[std::size_t(TButton::btLampeSide)] = c.lamp == TButton::btLampeSide;
    host().sliders[std::size_t(TSlider::pgBrightness)] = c.brightness;
    ApplyLighting();
    const D3DLIGHT8& l = e.Lights[0]->Light;
    EXPECT_TRUE(e.Lights[0]->Enabled);
    EXPECT_NEAR(l.Attenuation0, c.attenuation0, 1e-5);
    EXPECT_EQ(e.Background->Colour & 0xFFFFFF, c.grey & 0xFFFFFF);
    const float b = float(c.brightness) / 200;
    if (c.lamp == TButton::btLampeSide) {
      EXPECT_EQ(l.Type, D3DLIGHT_SPOT);
      EXPECT_NEAR(l.Theta, b * Pi / 4, 1e-5);
      EXPECT_NEAR(l.Phi, b * 3 * Pi / 4, 1e-5);
      EXPECT_NEAR(l.Falloff, 1 - b, 1e-5);
      EXPECT_NEAR(l.Position.x, 3, 1e-5);
      EXPECT_NEAR(l.Position.y, 5, 1e-5);
      EXPECT_NEAR(l.Position.z, 2.35f, 1e-5);
      EXPECT_NEAR(l.Range, 500, 1e-3);
    } else {
      EXPECT_EQ(l.Type, D3DLIGHT_POINT);
      EXPECT_EQ(l.Falloff, 0);
      EXPECT_EQ(l.Range, 50);
    }
  }
  // Neither lamp: the light stays as it was.
  host().buttons[std::size_t(TButton::btLampeSide)] = false;
  host().sliders[std::size_t(TSlider::pgBrightness)] = 200;
  ApplyLighting();
  EXPECT_NEAR(e.Lights[0]->Light.Attenuation0, 1.8f, 1e-5);
}

TEST_F(TableSceneTest, TheMirrorFollowsTheButtonsTheTableAndTheLamp) {
  TEngine& e = *Make();
  const auto origin = [&] { return e.Mirror ? e.Mirror->Origin : D3DXVECTOR3(99, 99, 99); };
  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 0;  // "<none>"
  host().buttons[std::size_t(TButton::btMirrorBrett)] = true;
  host().buttons[std::size_t(TButton::btMirrorTisch)] = true;
  host().buttons[std::size_t(TButton::btLampeSide)] = false;
  ASSERT_TRUE(UpdateBoardMirror());
  EXPECT_NEAR(origin().x, -3.216f, 1e-4) << "only the board mirror without a table";
  EXPECT_EQ(e.Mirror->SrcBlend, D3DBLEND_INVDESTCOLOR);
  EXPECT_EQ(e.Mirror->DestBlend, D3DBLEND_DESTALPHA);

  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 1;
  host().buttons[std::size_t(TButton::btMirrorBrett)] = false;
  host().buttons[std::size_t(TButton::btLampeSide)] = true;
  ASSERT_TRUE(UpdateBoardMirror());
  EXPECT_NEAR(origin().x, -6.014f, 1e-4) << "the table mirror";
  EXPECT_EQ(e.Mirror->SrcBlend, D3DBLEND_DESTCOLOR);
  EXPECT_EQ(e.Mirror->DestBlend, D3DBLEND_SRCALPHA);

  host().buttons[std::size_t(TButton::btMirrorTisch)] = false;
  EXPECT_TRUE(UpdateBoardMirror()) << "no mirror wanted is no failure";
  EXPECT_EQ(e.Mirror, nullptr);
}

TEST_F(TableSceneTest, AMirrorTheCardRefusesReleasesBothButtons) {
  d3d9::NullConfig().caps.MaxTextureWidth = 255;  // no target large enough
  Make();
  host().buttons[std::size_t(TButton::btMirrorBrett)] = true;
  host().buttons[std::size_t(TButton::btMirrorTisch)] = true;
  EXPECT_FALSE(UpdateBoardMirror());
  EXPECT_FALSE(host().buttons[std::size_t(TButton::btMirrorBrett)]);
  EXPECT_FALSE(host().buttons[std::size_t(TButton::btMirrorTisch)]);
  EXPECT_EQ(engine_->Mirror, nullptr);
}

int32_t Live(const std::vector<TDecoration>& list) {
  int32_t n = 0;
  for (const TDecoration& d : list) n += d.Index >= 0;
  return n;
}

TEST_F(TableSceneTest, EachAnimatedSetBringsItsDecorationsAndTheNextOneRemovesThem) {
  TEngine& e = BuildScene();
  const struct {
    uint8_t set;
    size_t entries;
    uint8_t lastKind;
    size_t ambient;
  } cases[] = {{6, 9, KindSound, 0}, {7, 10, KindObject, 0}, {8, 1, KindSound, 0},
               {9, 18, KindImageArray, 2}, {1, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << int(c.set));
    CurrentPieceSet = c.set;
    CreateDecorations();
    ASSERT_EQ(Decorations.size(), c.entries);
    EXPECT_EQ(Live(Decorations), int32_t(c.entries)) << "every model, effect and picture loaded";
    if (c.entries) {
      EXPECT_EQ(Decorations.back().Kind, c.lastKind);
    }
    EXPECT_EQ(AmbientSounds.size(), c.ambient);
  }
  // Set 6's fires; the models of the earlier sets deleted with their objects.
  EXPECT_EQ(e.FindXFile("podest.x"), -1);
  EXPECT_EQ(e.FindXFile("fahne1.x"), -1);
  EXPECT_EQ(e.FindXFile("zsaeule.x"), -1);
  int objects = 0;
  for (const TD3DObject* o : e.Objects) objects += o != nullptr;
  EXPECT_EQ(objects, 3) << "the table, the board body and the top";
  CurrentPieceSet = 6;
  CreateDecorations();
  EXPECT_EQ(Decorations[4].Kind, KindParticleSystem);
  EXPECT_EQ(e.ParticleSystems[std::size_t(Decorations[4].Index)]->Position, D3DXVECTOR3(3.7f, 2, 5));
  EXPECT_EQ(CurrentCheckSound, SndCheck3);
}

TEST_F(TableSceneTest, TheGraveyardWaitsForATable) {
  BuildScene();
  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 0;  // "<none>"
  Apply(0, 8, 0, -1);  // "Horror (animiert)" without a table
  EXPECT_EQ(CurrentPieceSet, 9);
  EXPECT_TRUE(Decorations.empty());
  EXPECT_TRUE(AmbientSounds.empty());
  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 1;
  Apply(0, 8, 0, 0);  // "Classic": the table shows, and the graveyard with it
  EXPECT_EQ(Decorations.size(), 18u);
  EXPECT_EQ(AmbientSounds, (std::vector<int32_t>{SndOwl, SndBird}));
  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 0;
  Apply(0, 8, 0, -1);
  EXPECT_TRUE(Decorations.empty()) << "hiding the table removes them";
  host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 1;
  Mode3D = 0;
  CreateDecorations();
  EXPECT_TRUE(Decorations.empty()) << "nothing in 2D";
}

}  // namespace
}  // namespace korvane::d3d8
