// The start view of every environment on the 3D panel of the main window at 1280 x 1024 and
// 1024 x 768 (the control column of 166 pixels beside it): every piece is taken by a click at
// its top, every rank-2 pawn has a click point at every piece size and set, and the board's
// corner squares and the ends of the captured rows lie inside the panel.
#include <cmath>
#include <cstdio>
#include <string>

#include "chess/board.h"
#include "chess/game.h"
#include "engine/input_state.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/piece_sets.h"
#include "game3d/start_view.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "scene/terrain.h"
#include "tests/game3d/scene_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::game3d::testing {
namespace {

struct PanelSize {
  int width, height;
};
// The 3D panel beside the control column on two screens.
constexpr PanelSize Panels[] = {{1280 - 166, 1024}, {1024 - 166, 768}};

class StartViewTest : public SceneTest {
 protected:
  void TearDown() override {
    SceneTest::TearDown();
    delete form_;
    form_ = nullptr;
    engine::MouseState = engine::TMouseState{};
    PickState = 0;
    PickedFigure = -1;
    PieceSize = 1.4f;  // the program's default, which the tests here change
    engine::ExhaustiveRayTests = false;
  }
  // The scene of environment Index on a panel of the given size, both sides played here.
  void BuildOnPanel(uint8_t index, PanelSize size) {
    form_ = new vcl::TForm(nullptr);
    form_->SetBounds(0, 0, size.width + 40, size.height + 40);
    auto* panel = panel_ = new vcl::TPanel(form_);
    panel->SetParent(form_);
    panel->SetBevelOuter(vcl::bvNone);
    panel->SetBounds(0, 0, size.width, size.height);
    sound::SetOutputKind(sound::OutputKind::None);
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(panel);
    ASSERT_TRUE(engine_->Initialized);
    chess::InstallEngineCallbacks();
    BuildScene(index, false);
    chess::Players[0] = chess::TPlayer{"White", false, chess::White};
    chess::Players[1] = chess::TPlayer{"Black", false, chess::Black};
  }
  // The piece a click at the panel point takes up, -1 none; the hand is emptied again.
  static int32_t Click(int32_t x, int32_t y) {
    engine::MouseState.X = x;
    engine::MouseState.Y = y;
    engine::MouseState.Left = true;
    TheEngine->PickAtMouse();
    const int32_t taken = PickedFigure;
    SetPickState(0);
    return taken;
  }

 public:
  // The panel point of a world point through the engine's view and projection; false outside.
  static bool Project(const D3DXVECTOR3& p, int32_t& x, int32_t& y) {
    d3d9::D3DVIEWPORT9 viewport{};
    TheEngine->GetViewport(viewport);
    viewport.X = viewport.Y = 0;
    viewport.MinZ = 0;
    viewport.MaxZ = 1;
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 s;
    D3DXVec3Project(&s, &p, &viewport, &TheEngine->Projection, &TheEngine->View, &world);
    x = int32_t(std::lround(s.x));
    y = int32_t(std::lround(s.y));
    return s.z > 0 && s.z < 1 && x >= 0 && y >= 0 && x < int32_t(viewport.Width) && y < int32_t(viewport.Height);
  }

 protected:
  static std::string Name(const TFigur& f) {
    const engine::TPos s = f.GetSquare();
    char text[32];
    std::snprintf(text, sizeof text, "%s %c%d", f.GetColor() == 1 ? "White" : "Black", 'a' + s.X, 8 - s.Y);
    return text;
  }

  vcl::TForm* form_ = nullptr;
  vcl::TPanel* panel_ = nullptr;
};

struct SceneCase {
  uint8_t environment, whiteSet, blackSet;  // the sets count where the environment keeps them
};
constexpr SceneCase Scenes[] = {{1, 2, 2}, {2, 2, 2}, {3, 2, 2}, {4, 2, 2}, {5, 2, 2}, {6, 2, 2},
                                {7, 2, 2}, {8, 2, 2}, {9, 2, 2}, {9, 7, 7}, {9, 10, 9}};

// Under the sanitizers the room (pickable .x furniture), the planet (a second terrain) and the
// plain board with two animated sets: a click is one path for every scene, and these give it
// each kind of object the pick ray tests (terrains, .x objects, MD2 figures).
bool ClickedUnderSanitizers(const SceneCase& c) {
  return c.environment == 1 || c.environment == 4 || c.whiteSet == 10;
}

TEST_F(StartViewTest, EveryPieceIsTakenByAClickAtItsTop) {
  for (const SceneCase& c : Scenes) {
    if (korvane::test::UnderSanitizers && !ClickedUnderSanitizers(c)) continue;
    SCOPED_TRACE("environment " + std::to_string(c.environment) + ", sets " + std::to_string(c.whiteSet) + "/" +
                 std::to_string(c.blackSet));
    WhitePieceSet = c.whiteSet;
    BlackPieceSet = c.blackSet;
    BuildOnPanel(c.environment, Panels[0]);
    int found = 0;
    for (const auto& f : Figures) {
      D3DXVECTOR3 top;
      int32_t x = 0, y = 0;
      if (!FigureTop(f->Index, top) || !Project(top, x, y)) {
        ADD_FAILURE() << Name(*f) << " has no top inside the panel";
        continue;
      }
      const int32_t taken = Click(x, y);
      EXPECT_EQ(taken, f->Index) << Name(*f) << " at (" << x << ", " << y << ") gives "
                                 << (FigureAt(taken) ? Name(*FigureAt(taken)) : std::string("nothing"));
      found += taken == f->Index;
    }
    EXPECT_EQ(found, 32);
    TearDown();
    SetUp();
  }
}

// Whether the game's pick ray under panel point (x, y) takes up the piece f.
bool PickTakes(const TFigur& f, int32_t x, int32_t y) {
  engine::TMouseState mouse;
  mouse.X = x;
  mouse.Y = y;
  const bool takes = TheEngine->CastPickRay(mouse) && HitTakesFigure(TheEngine->PickList.front(), f);
  TheEngine->PickList.clear();
  return takes;
}

// Whether the piece has a click point of its own, as a player aims: a point down its axis from
// just under its top where the game's pick takes it, also when the click misses by up to two
// pixels to the left, to the right or below.
bool HasClickPointOfItsOwn(const TFigur& f) {
  D3DXVECTOR3 top;
  if (!FigureTop(f.Index, top)) return false;
  const float foot = f.GetPosition().y;
  for (const float share : {1.0f, 0.85f, 0.7f, 0.55f, 0.4f}) {
    int32_t x = 0, y = 0;
    if (!StartViewTest::Project(D3DXVECTOR3(top.x, foot + share * (top.y - foot), top.z), x, y)) continue;
    bool taken = PickTakes(f, x, y);
    for (int32_t d = 1; d <= 2 && taken; ++d)
      taken = PickTakes(f, x - d, y) && PickTakes(f, x + d, y) && PickTakes(f, x, y + d);
    if (taken) return true;
  }
  return false;
}

// Every White rank-2 pawn has a click point of its own in the start view, at the piece sizes of
// the options' slider from its smallest to its largest (every other step: each case fits the
// view 44 times; fewer in the sanitizer build, below), with every set, on the program's panel
// of a 1024 x 768 screen: its head shows over the piece in front of it. One environment per case.
class StartViewSizesTest : public StartViewTest, public ::testing::WithParamInterface<int> {};

// Under the sanitizers a fit costs ten times as long and the file's cases run in one process:
// there each environment takes only the largest size (the one that hides the most) and the sets
// whose number is its own modulo 9, so every environment and every set is still fitted once.
constexpr bool kSampled = korvane::test::UnderSanitizers;

TEST_P(StartViewSizesTest, EveryRankTwoPawnHasAClickPointAtEverySizeAndSet) {
  const uint8_t environment = uint8_t(GetParam());
  BuildOnPanel(environment, Panels[1]);
  for (uint8_t set = 0; set <= 10; ++set) {
    if (kSampled && set % 9 != environment % 9) continue;
    for (int8_t colour : {int8_t(1), int8_t(-1)}) SwitchPieceSet(set, colour, false);
    for (int scale = kSampled ? 140 : 80; scale <= 140; scale += 20) {
      SCOPED_TRACE("environment " + std::to_string(environment) + ", set " + std::to_string(set) + ", scale " +
                   std::to_string(scale));
      PieceSize = float(scale) / 100.0f;
      for (const auto& f : Figures) f->SetSize(PieceSize * EnvironmentScale);
      ForgetStartView();
      chess::ResetCamera();
      for (const auto& f : Figures) {
        if (f->GetColor() != 1 || f->GetSquare().Y != 6) continue;
        EXPECT_TRUE(HasClickPointOfItsOwn(*f)) << Name(*f) << " is hidden behind the piece in front of it";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, StartViewSizesTest, ::testing::Range(1, 10));

// The picks spare work (triangle lists and faces kept between frames, boxes tested before
// triangles, the fit's rays asked once per view): with every set on the board, rays at and
// around each piece's click points meet the same objects at the same places as rays that test
// every triangle afresh, and the fit comes out the same (for an .x set and an animated one; only
// the animated one under the sanitizers, where a fit that tests everything takes long). Under
// the sanitizers the rays take the .x set 2 and the animated set 9 only: the spared tests are one
// path per kind of model (.x mesh, MD2 figure, the board's terrain), not per set.
TEST_F(StartViewTest, PicksAndTheFitAreTheSameWhenEveryTriangleIsTested) {
  BuildOnPanel(9, Panels[1]);
  const auto cast = [](int32_t x, int32_t y, bool exhaustive) {
    engine::ExhaustiveRayTests = exhaustive;
    engine::TMouseState mouse;
    mouse.X = x;
    mouse.Y = y;
    TheEngine->CastPickRay(mouse);
    engine::ExhaustiveRayTests = false;
    engine::TArrCollisionInfo hits;
    hits.swap(TheEngine->PickList);
    return hits;
  };
  for (uint8_t set = 0; set <= 10; ++set) {
    if (korvane::test::UnderSanitizers && set != 2 && set != 9) continue;
    SCOPED_TRACE("set " + std::to_string(set));
    for (int8_t colour : {int8_t(1), int8_t(-1)}) SwitchPieceSet(set, colour, false);
    ForgetStartView();
    chess::ResetCamera();
    if (set == 9 || (set == 2 && !korvane::test::UnderSanitizers)) {
      const D3DXVECTOR3 eye = engine_->Eye;
      const float fov = engine_->FieldOfView;
      engine::ExhaustiveRayTests = true;
      ForgetStartView();
      chess::ResetCamera();
      engine::ExhaustiveRayTests = false;
      EXPECT_EQ(engine_->Eye, eye);
      EXPECT_EQ(engine_->FieldOfView, fov);
    }
    int rays = 0;
    for (const auto& f : Figures) {
      D3DXVECTOR3 top;
      if (!FigureTop(f->Index, top)) continue;
      const float foot = f->GetPosition().y;
      for (const float share : {1.0f, 0.7f, 0.4f})
        for (int32_t dx : {-4, 0, 4}) {
          int32_t x = 0, y = 0;
          if (!Project(D3DXVECTOR3(top.x, foot + share * (top.y - foot), top.z), x, y)) continue;
          x += dx;
          const engine::TArrCollisionInfo spared = cast(x, y, false), full = cast(x, y, true);
          ++rays;
          ASSERT_EQ(spared.size(), full.size()) << Name(*f) << " at (" << x << ", " << y << ")";
          for (std::size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(spared[i].Kind, full[i].Kind);
            EXPECT_EQ(spared[i].Index, full[i].Index);
            EXPECT_EQ(spared[i].Distance, full[i].Distance);
            EXPECT_EQ(spared[i].HitPoint, full[i].HitPoint);
            EXPECT_EQ(spared[i].Cell.X, full[i].Cell.X);
            EXPECT_EQ(spared[i].Cell.Y, full[i].Cell.Y);
          }
        }
    }
    EXPECT_GE(rays, 32 * 9 / 2) << "most points lie inside the panel";
  }
}

// Larger pieces from the options' slider: a camera resting in the start view is fitted to them
// at once, one the player has moved stays where it is, and the next reset fits anew.
TEST_F(StartViewTest, ANewPieceSizeIsFittedWhereTheCameraRestsInTheStartView) {
  PieceSize = 0.8f;
  BuildOnPanel(1, Panels[1]);
  const D3DXVECTOR3 small = engine_->Eye;
  const auto resize = [](float size) {
    PieceSize = size;
    for (const auto& f : Figures) f->SetSize(PieceSize * EnvironmentScale);
    RefitStartView();
  };
  resize(1.4f);
  EXPECT_GT(engine_->Eye.y, small.y) << "larger pieces hide more of the pawns behind them";
  for (const auto& f : Figures) {
    if (f->GetColor() != 1 || f->GetSquare().Y != 6) continue;
    EXPECT_TRUE(HasClickPointOfItsOwn(*f)) << Name(*f);
  }
  // The player raises the camera.
  engine_->SetCameraEye(engine_->Eye + D3DXVECTOR3(0, 2, 0));
  engine_->CameraOrbitCommand(0);
  const D3DXVECTOR3 moved = engine_->Eye;
  resize(0.8f);
  EXPECT_EQ(engine_->Eye, moved) << "the player's own view is kept";
  chess::ResetCamera();
  EXPECT_EQ(engine_->Eye, small);
}

// The board's corner squares and the ends of the captured rows, each inside the panel.
void ExpectFramed(TEngine& e) {
  engine::TD3DTerrain& board = *e.Terrains[std::size_t(BoardTerrain)];
  struct Corner {
    const char* name;
    D3DXVECTOR3 point;
  };
  std::vector<Corner> corners;
  for (const char* square : {"a1", "h1", "a8", "h8"})
    corners.push_back({square, board.GetCellPoint(engine::TPos{square[0] - 'a', '8' - square[1]}, 1)});
  for (int8_t colour : {int8_t(1), int8_t(-1)})
    for (int32_t place : {8, 15}) {
      D3DXVECTOR3 p;
      CapturePlacePosition(place, colour, KindRook, p);
      // At the board's height: in the room the ground under the places is its ceiling.
      p.y = board.WorldBox.MaxY;
      corners.push_back({colour == 1 ? "White's captured row" : "Black's captured row", p});
    }
  for (const Corner& corner : corners) {
    int32_t x = -1, y = -1;
    EXPECT_TRUE(StartViewTest::Project(corner.point, x, y)) << corner.name << " at (" << x << ", " << y << ")";
  }
}

// Under the sanitizers each environment is built once, on the two screens in turn: the view's
// fit is one path for any panel size, and each environment and each screen still come once.
bool LeftOutUnderSanitizers(uint8_t environment, const PanelSize& size) {
  return korvane::test::UnderSanitizers && &size != &Panels[environment % 2];
}

// In every environment, on both screens: the board's corner squares and the ends of the captured
// rows lie inside the panel, and the board is seen from above enough to reach its far pieces: its
// rows of squares a1..h1 and a8..h8 lie at least 0.28 of the panel's height apart and its near row
// spans at least half the panel's width. One build of each scene serves both checks.
TEST_F(StartViewTest, EveryEnvironmentFramesTheBoardLargeFromAboveWithItsCapturedRows) {
  for (const PanelSize& size : Panels)
    for (uint8_t environment = 1; environment <= 9; ++environment) {
      if (LeftOutUnderSanitizers(environment, size)) continue;
      SCOPED_TRACE("environment " + std::to_string(environment) + " on " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      BuildOnPanel(environment, size);
      ExpectFramed(*engine_);
      engine::TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
      int32_t a1x = 0, a1y = 0, h1x = 0, h1y = 0, a8x = 0, a8y = 0;
      ASSERT_TRUE(Project(board.GetCellPoint(engine::TPos{0, 7}, 1), a1x, a1y));
      ASSERT_TRUE(Project(board.GetCellPoint(engine::TPos{7, 7}, 1), h1x, h1y));
      ASSERT_TRUE(Project(board.GetCellPoint(engine::TPos{0, 0}, 1), a8x, a8y));
      EXPECT_GE(std::abs(a1y - a8y), 0.28 * size.height - 1) << "the board is a strip seen from the side";
      EXPECT_GE(std::abs(h1x - a1x), size.width / 2) << "the board is small in the panel";
      TearDown();
      SetUp();
    }
}

TEST_F(StartViewTest, APanelMadeNarrowerStillShowsTheWholeBoard) {
  BuildOnPanel(8, Panels[0]);
  // The window narrowed to a tall panel: the device is reset to the panel's new size.
  panel_->SetBounds(0, 0, 600, 900);
  engine_->Resize(nullptr);
  ExpectFramed(*engine_);
}

// The window takes its final size after the scene was built (here from a tall narrow panel, whose
// wide field of view raised the eye far): the start view is then the one a
// build on the final panel fits, so every piece keeps its click point.
TEST_F(StartViewTest, APanelGrownAfterTheBuildGivesTheViewOfABuildOnIt) {
  BuildOnPanel(1, Panels[1]);
  const D3DXVECTOR3 fresh = engine_->Eye;
  const float freshFov = engine_->FieldOfView;
  TearDown();
  SetUp();
  BuildOnPanel(1, PanelSize{400, 900});
  panel_->SetBounds(0, 0, Panels[1].width, Panels[1].height);
  engine_->Resize(nullptr);
  EXPECT_EQ(engine_->Eye, fresh);
  EXPECT_FLOAT_EQ(engine_->FieldOfView, freshFov);
  for (const auto& f : Figures) EXPECT_TRUE(HasClickPointOfItsOwn(*f)) << Name(*f);
}

// With physics the pieces settle on their squares after the fit, by a hair; on a slow machine in
// the longest steps the frame time allows. Every rank-2 pawn keeps its click point.
TEST_F(StartViewTest, ThePawnsKeepTheirClickPointsOnceThePiecesSettle) {
  PhysicsOn = 1;
  BuildOnPanel(1, Panels[0]);
  CreatePhysics();
  engine::PhysicsStepSize = 0.2f;
  for (int i = 0; i < 50; ++i) {
    UpdateODEWorld();
    engine_->FrameTime = 0.2;
    for (const auto& f : Figures) f->Update();
  }
  for (const auto& f : Figures) {
    if (f->GetColor() == 1 && f->GetSquare().Y == 6) {
      EXPECT_TRUE(HasClickPointOfItsOwn(*f)) << Name(*f);
    }
  }
  DestroyPhysics();
  PhysicsOn = 0;
}

TEST_F(StartViewTest, HomeBringsBackTheStartViewWhereverThePiecesStand) {
  BuildOnPanel(1, Panels[0]);
  const D3DXVECTOR3 eye = engine_->Eye;
  const float fov = engine_->FieldOfView;
  EXPECT_GT(eye.y, 10.0f) << "the rank-2 pawns need a higher eye than the reset's";
  // The game goes on: pieces leave their squares, the camera orbits.
  for (const char* square : {"d2", "e2", "d1"}) CaptureFigureAt(engine::TPos{square[0] - 'a', '8' - square[1]});
  engine_->CameraOrbitCommand(3);
  engine_->CameraOrbitCommand(5);
  chess::ResetCamera();
  EXPECT_EQ(engine_->Eye, eye);
  EXPECT_FLOAT_EQ(engine_->FieldOfView, fov);
}

}  // namespace
}  // namespace korvane::game3d::testing
