// The older game's table scene on the null device with the generated data: its construction
// (labels, figures, sounds, the failure without the heightmap), the light by lamp and
// brightness, the mirror by the buttons and the table, and the decorations of the piece sets.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "d3d8/background.h"
#include "d3d8/env_mirror.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_text.h"
#include "d3d8/image_array.h"
#include "d3d8/light.h"
#include "d3d8/particles.h"
#include "d3d8/scene_services.h"
#include "d3d8/sound.h"
#include "d3d8/sprite.h"
#include "d3d8/text3d.h"
#include "d3d8/textures.h"
#include "tests/d3d8/table_fixture.h"

namespace korvane::d3d8 {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class TableSceneTest : public OlderTableTest {
 protected:
  void SetUp() override {
    OlderTableTest::SetUp();
    VSound = 50;
    ShowCoordinates = 1;
    Mode3D = 1;
  }
  void TearDown() override {
    chess::ClearHooks();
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

// A figure's world box, the panel rectangle around its corners (outer), and what is seen of it
// (seen): a figure is round, and the corners of its box stand out beyond it; across and at its
// top the middle plane of the box, at its foot the box's near edge.
struct TSeenBox {
  D3DXVECTOR3 low{0, 0, 0}, high{0, 0, 0};
  engine::TFloatRect outer{-1e9f, 1e9f, -1e9f, 1e9f}, seen{-1e9f, 1e9f, -1e9f, 1e9f};
};

void Widen(engine::TFloatRect& r, float x, float y) {
  r.Left = std::min(r.Left, x);
  r.Right = std::max(r.Right, x);
  r.Top = std::min(r.Top, y);
  r.Bottom = std::max(r.Bottom, y);
}

// Whether two rectangles share more than that part of the smaller one.
bool Overlap(const engine::TFloatRect& a, const engine::TFloatRect& b, float share) {
  const float w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const float h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  if (w <= 0 || h <= 0) return false;
  const auto area = [](const engine::TFloatRect& r) { return (r.Right - r.Left) * (r.Bottom - r.Top); };
  return w * h > share * std::min(area(a), area(b));
}

TSeenBox Seen(const TEngine& e, const D3DXVECTOR3& low, const D3DXVECTOR3& high) {
  TSeenBox b;
  b.low = low;
  b.high = high;
  const float middle = (low.z + high.z) / 2;
  float x = 0, y = 0;
  for (int i = 0; i < 8; ++i)
    if (PanelPoint(e, D3DXVECTOR3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z), x, y))
      Widen(b.outer, x, y);
  for (int i = 0; i < 4; ++i)
    if (PanelPoint(e, D3DXVECTOR3(i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, middle), x, y)) Widen(b.seen, x, y);
  if (PanelPoint(e, D3DXVECTOR3((low.x + high.x) / 2, low.y, low.z), x, y)) Widen(b.seen, x, y);
  return b;
}

// A figure's model's world box (low, high corners).
std::pair<D3DXVECTOR3, D3DXVECTOR3> WorldBox(const TEngine& e, const TFigur& f) {
  if (f.MD2Index >= 0) {
    const TD3DMD2File& m = *e.MD2Objects[std::size_t(f.MD2Index)];
    return {m.WorldMin, m.WorldMax};
  }
  const TD3DObject& o = *e.Objects[std::size_t(f.ObjectIndex)];
  return {o.WorldMin, o.WorldMax};
}

TSeenBox SeenFigure(const TEngine& e, const TFigur& f) {
  const auto [low, high] = WorldBox(e, f);
  return Seen(e, low, high);
}

// Where a ray from Start along Direction (unit) enters the box, -1 when it misses it.
float RayEnters(const D3DXVECTOR3& start, const D3DXVECTOR3& direction, const D3DXVECTOR3& low,
                const D3DXVECTOR3& high) {
  float near = 0, far = 1e9f;
  for (int a = 0; a < 3; ++a) {
    const float s = (&start.x)[a], d = (&direction.x)[a], lo = (&low.x)[a], hi = (&high.x)[a];
    if (std::fabs(d) < 1e-9f) {
      if (s < lo || s > hi) return -1;
      continue;
    }
    float t0 = (lo - s) / d, t1 = (hi - s) / d;
    if (t0 > t1) std::swap(t0, t1);
    near = std::max(near, t0);
    far = std::min(far, t1);
    if (near > far) return -1;
  }
  return near;
}

// What the pick ray through the panel point (x, y) meets before it enters the figure's box: a
// model, a picture, the board's terrain (their pick test) or a grass item of the decorations.
// Empty when nothing.
std::string InTheWay(TEngine& e, float x, float y, const TSeenBox& box, const TFigur& self) {
  engine::TMouseState mouse;
  mouse.X = int32_t(std::lround(x));
  mouse.Y = int32_t(std::lround(y));
  D3DXVECTOR3 start, end, hitPoint, hitData;
  e.MouseToRay(mouse, start, end);
  D3DXVECTOR3 direction = end - start;
  d3dx8::D3DXVec3Normalize(&direction, &direction);
  const float before = RayEnters(start, direction, box.low, box.high);
  if (before < 0) return "a ray that misses the figure";
  TArrCollisionInfo hits;
  constexpr uint32_t Kinds = (1u << KindObject) | (1u << KindImage) | (1u << KindMD2Object) | (1u << KindTerrain);
  e.RayCast(Kinds, start, end, hits, hitPoint, hitData, 10000.0f, 1, -1, uint8_t(KindCount + 1));
  for (const TCollisionInfo& h : hits) {
    if ((h.Kind == KindObject && h.Index == self.ObjectIndex) || (h.Kind == KindMD2Object && h.Index == self.MD2Index))
      continue;
    // A picture reports its distance (its hit point lies short of it) and whether its texel
    // there is clear; the others their hit point.
    if (h.Kind == KindImage && h.SubHit) continue;
    const D3DXVECTOR3 to = h.HitPoint - start;
    const float distance = h.Kind == KindImage ? h.Distance : d3dx8::D3DXVec3Length(&to);
    if (distance < before) return "kind " + std::to_string(h.Kind) + " index " + std::to_string(h.Index);
  }
  // A grass item: its quad as drawn, its top as wide as its sway can make it.
  for (TImageArray* a : e.ImageArrays) {
    if (!a) continue;
    for (const TImageArrayItem& item : a->Items) {
      a->SetItemTransform(item.Position, item.Rotation, D3DXVECTOR3(item.Width, item.Height, 1));
      const D3DXVECTOR3 local[4] = {{-0.5f, 0, 0}, {-1, 1, 0}, {0.5f, 0, 0}, {1, 1, 0}};
      D3DXVECTOR3 quad[4];
      for (int c = 0; c < 4; ++c) d3dx8::D3DXVec3TransformCoord(&quad[c], &local[c], &a->ItemMatrix);
      float u = 0, v = 0, t = 0;
      if ((d3dx8::D3DXIntersectTri(&quad[0], &quad[1], &quad[2], &start, &direction, &u, &v, &t) ||
           d3dx8::D3DXIntersectTri(&quad[1], &quad[2], &quad[3], &start, &direction, &u, &v, &t)) &&
          t < before)
        return "grass at " + std::to_string(item.Position.x) + ", " + std::to_string(item.Position.z);
    }
  }
  return "";
}

// With a capture of every kind for both colours, more than a game can have (every figure put
// aside, the kings too, as a set-up leaves them), every figure put aside stands whole in the start
// view on the panels of the two screens the program is tried on, with the default set and with
// the graveyard of the horror set: inside the panel from foot to top, off the board, clear of
// the figures of the start position and of the other captured ones, below the "Check" text, and
// nothing of the scenery between the camera and it. So too for a player playing Black (a network
// game joined as Black), in Black's start view; there half the figures go aside before the view
// turns, as in a game that becomes a network game as Black.
TEST_F(TableSceneTest, EveryCapturedFigureStandsWholeInTheStartView) {
  const struct {
    int32_t side;
    int16_t set;  // the design's set, -1 the default
  } cases[] = {{chess::White, -1}, {chess::White, 8}, {chess::Black, -1}, {chess::Black, 8}};
  for (const auto& [side, set] : cases)
    for (const auto& [width, height] : {std::pair{860, 768}, std::pair{1116, 1024}}) {
      SCOPED_TRACE(testing::Message() << (side == chess::White ? "White, " : "Black, ")
                                      << (set < 0 ? "default set, " : "horror set, ") << width << " x " << height);
      TearDown();
      SetUp();
      Construct();
      panel_ = MakePanel(width, height);
      ASSERT_TRUE(engine_->Init(panel_));
      TEngine& e = *engine_;
      ASSERT_TRUE(CreateGameObjects());
      if (set >= 0) {
        const auto combo = [&](TCombo c) { return int16_t(host().combos[std::size_t(c)]); };
        d3d8::ApplyBoardDesign(combo(TCombo::cbDarstellungBrett), set, combo(TCombo::cbDarstellungFigurenTex),
                         int16_t(combo(TCombo::cbDarstellungTisch) - 1));
        ASSERT_EQ(CurrentPieceSet, 9);
        ASSERT_EQ(Decorations.size(), 18u) << "the graveyard";
      }
      // The figures of the start position, where they stand before any goes aside.
      std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> start;
      for (const auto& f : Figures) start.push_back(WorldBox(e, *f));
      if (side == chess::Black) {
        // Half the figures go aside while the view is still White's.
        for (std::size_t i = 0; i < Figures.size(); i += 2) d3d8::PutFigureAside(int16_t(Figures[i]->Index));
        chess::Shell.IsNetworkGame = [] { return true; };
        chess::Shell.GameModeIndex = [] { return 0; };  // the peer plays White
        ASSERT_EQ(chess::OwnSide(), chess::Black);
        PlaceStartView(chess::OwnSide());
        ASSERT_GT(e.Eye.z, OrbitCentreZ) << "Black's view";
      }
      // The board's squares, at their height, and the figures of the start position.
      float qx[4], qy[4];
      const D3DXVECTOR3 corners[4] = {{-3.025f, -0.12f, -0.048f}, {1.775f, -0.12f, -0.048f},
                                      {1.775f, -0.12f, 4.752f}, {-3.025f, -0.12f, 4.752f}};
      for (int i = 0; i < 4; ++i) ASSERT_TRUE(PanelPoint(e, corners[i], qx[i], qy[i]));
      std::vector<TSeenBox> onBoard;
      for (const auto& [low, high] : start) onBoard.push_back(Seen(e, low, high));
      // The "Check" text where the game shows it.
      const int32_t text = d3d8::ShowGameText("Check", 28, 30, vcl::TColor(0xFFFFFF), vcl::TColor(0x303030), 0);
      ASSERT_GE(text, 0);
      const engine::TFloatRect check = e.Sprites[std::size_t(text)]->GetBounds();
      ASSERT_GT(check.Bottom, check.Top);

      for (std::size_t i = 0; i < Figures.size(); ++i)
        if (side == chess::White || i % 2 == 1) d3d8::PutFigureAside(int16_t(Figures[i]->Index));
      for (const auto& f : Figures) f->Update();  // the models follow their bodies
      std::vector<TSeenBox> aside;
      for (const auto& f : Figures) aside.push_back(SeenFigure(e, *f));
      for (std::size_t i = 0; i < Figures.size(); ++i) {
        const TFigur& f = *Figures[i];
        const TSeenBox& b = aside[i];
        SCOPED_TRACE(testing::Message() << "code " << int(f.GetKind()) * f.GetColor() << " at " << f.GetPosition().x
                                        << ", " << f.GetPosition().z << ": " << b.seen.Left << ".." << b.seen.Right
                                        << " x " << b.seen.Top << ".." << b.seen.Bottom);
        EXPECT_GE(b.outer.Left, 0);
        EXPECT_LE(b.outer.Right, float(width));
        EXPECT_GE(b.outer.Top, 0) << "its top";
        EXPECT_LE(b.outer.Bottom, float(height)) << "its foot";
        float x = 0, y = 0;
        ASSERT_TRUE(PanelPoint(e, f.GetPosition(), x, y));
        EXPECT_FALSE(InsideQuad(qx, qy, x, y)) << "on the board at " << x << ", " << y;
        EXPECT_FALSE(Overlap(b.seen, check, 0)) << "under the Check text";
        for (std::size_t j = 0; j < Figures.size(); ++j) {
          EXPECT_FALSE(Overlap(b.seen, onBoard[j].seen, 0.2f)) << "before or behind the start position's figure " << j;
          if (j != i) {
            EXPECT_FALSE(Overlap(b.seen, aside[j].seen, 0.2f)) << "with the captured figure " << j;
          }
        }
        // No model of the scenery stands in its box.
        for (const TDecoration& d : Decorations) {
          if (d.Kind != KindObject || d.Index < 0) continue;
          const TD3DObject& o = *e.Objects[std::size_t(d.Index)];
          const bool apart = o.WorldMax.x < b.low.x || o.WorldMin.x > b.high.x || o.WorldMax.y < b.low.y ||
                             o.WorldMin.y > b.high.y || o.WorldMax.z < b.low.z || o.WorldMin.z > b.high.z;
          EXPECT_TRUE(apart) << "in the scenery's model " << d.Index;
        }
        // Rays from the camera to its middle, low and high up its axis.
        for (const float up : {0.2f, 0.5f, 0.8f}) {
          const D3DXVECTOR3 point((b.low.x + b.high.x) / 2, b.low.y + up * (b.high.y - b.low.y),
                                  (b.low.z + b.high.z) / 2);
          ASSERT_TRUE(PanelPoint(e, point, x, y));
          EXPECT_EQ(InTheWay(e, x, y, b, f), "") << up << " up";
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
      EXPECT_NEAR(l.Theta, b * kPi / 4, 1e-5);
      EXPECT_NEAR(l.Phi, b * 3 * kPi / 4, 1e-5);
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
