// Moves by mouse on the OpenGL device (needs the test display): the game's plain board with set
// 2 built as game-viewer builds it, clicks and mouse moves sent to the 3D window and travelling
// the real road (window events, the engine's input, its pick and its 3D mouse move, the scene's
// picking): 1.e4 is taken up, made, recorded and answered by the computer; a knight is carried
// across the board; set-up mode puts a queen from the palette on a square. Pictures are saved.
#include <QTest>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/input_state.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "platform/settings/paths.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/scene/gl_scene.h"
#include "tests/support/wait.h"

namespace korvane::game3d {
namespace {

using namespace korvane::engine;

// Receives the computer's report and plays its move.
class ReplyWindow : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  int replies = 0;
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg != chess::WM_THINKDONE) {
      vcl::TForm::Dispatch(m);
      return;
    }
    chess::ComputerMoveDone();
    ++replies;
  }
};

class PickingOnScreen : public ::testing::Test {
 protected:
  static constexpr int kW = 640, kH = 480;
  PickingOnScreen() : scene_(kW, kH) {}

  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Data/bauer2.x"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / ("picking_gl_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    started_ = true;

    scene_.Start();
    ASSERT_TRUE(scene_.Engine().Initialized);
    replies_ = new ReplyWindow(nullptr);
    notation_ = new chess::TNotation(replies_);
    notation_->SetParent(replies_);
    chess::Notation = notation_;
    chess::ThinkWindow = replies_->Handle();

    // The start of game-viewer: the tables, the scene's hooks and the engine's callbacks, the
    // shell's buttons answered by the default host, the scene built for environment 9.
    FillDesignTables();
    Environment = 9;
    WhitePieceSet = BlackPieceSet = 2;
    Mode3D = 1;
    chess::ClearHooks();
    InstallSceneHooks();
    chess::Shell.IsShadowButtonDown = [] { return Host().IsButtonDown(TButton::Shadows); };
    chess::Shell.IsAnimatedModelsOn = [] { return Host().IsButtonDown(TButton::AnimMD2); };
    chess::Shell.OpponentIndex = [] { return int32_t(1); };
    chess::Shell.GameModeIndex = [] { return int32_t(1); };  // the computer plays Black
    // The window's size: the game turns the camera only for a mouse at its edges.
    chess::Shell.MainWindowWidth = [] { return int32_t(kW); };
    chess::Shell.OutputPanelHeight = [] { return int32_t(kH); };
    TEngine& e = scene_.Engine();
    chess::InstallEngineCallbacks();
    ASSERT_TRUE(CreateGameObjects());
    e.OnMouseDown = [](TEngine* engine) {
      if (MouseState.Left) engine->PickAtMouse();
    };
    e.OnMouse3DMove = DragFigure;
    chess::Players[0] = chess::TPlayer{"White", false, chess::White};
    chess::Players[1] = chess::TPlayer{"Black", true, chess::Black};
    chess::Level = 1;
    window_ = scene_.Window().Panel()->HostedWindow();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, korvane::test::WaitBoundMs()));
    MouseState.X = kW / 2;
    MouseState.Y = kH / 2;
    Frames(5);
  }
  void TearDown() override {
    if (!started_) return;
    chess::FreeThinkThread();
    SceneActive = 0;
    PickState = 0;
    PickedFigure = -1;
    DestroyPhysics();
    Figures.clear();
    chess::ClearHooks();
    chess::Notation = nullptr;
    chess::ThinkWindow = nullptr;
    DefaultHost() = TDefaultHost();
    delete replies_;
    std::filesystem::remove_all(home_);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      vcl::Application->ProcessMessages();
      scene_.Engine().Render();
      if (PhysicsOn) UpdateODEWorld();
    }
  }
  // Frames until done holds; false, reported, past the tests' common bound (seconds, when
  // longer, raise it).
  template <class F>
  bool RenderUntil(F done, double seconds, const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + korvane::test::WaitBound(std::chrono::milliseconds(int64_t(seconds * 1000)));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        korvane::test::ReportGaveUp(where, std::chrono::steady_clock::now() - start);
        return false;
      }
      Frames(1);
    }
    return true;
  }
  static TPos At(const char* name) { return TPos{name[0] - 'a', 8 - (name[1] - '0')}; }
  static int32_t Sq(const char* name) { return CellToSquare(At(name)); }
  TD3DTerrain& Board() { return *scene_.Engine().Terrains[std::size_t(BoardTerrain)]; }
  D3DXVECTOR3 CellPoint(const char* name) { return Board().GetCellPoint(At(name), 1); }
  // The middle of the piece standing on a square (a click there meets the piece first).
  D3DXVECTOR3 PieceMiddle(const char* name) {
    TFigur* f = FigureAt(FindFigureAt(At(name)).Index);
    EXPECT_NE(f, nullptr) << name;
    if (!f) return CellPoint(name);
    const TBoundingBox b = f->GetBoundingBox();
    return D3DXVECTOR3((b.MinX + b.MaxX) / 2, b.MinY + (b.MaxY - b.MinY) * 0.4f, (b.MinZ + b.MaxZ) / 2);
  }
  QPoint Screen(const D3DXVECTOR3& p) {
    int x = 0, y = 0;
    scene_.ToScreen(p, x, y);
    return QPoint(x, y);
  }
  void ClickAt(const D3DXVECTOR3& p) {
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, Screen(p));
    Frames(2);
  }
  void MoveTo(const D3DXVECTOR3& p) {
    QTest::mouseMove(window_, Screen(p));
    Frames(2);
  }
  void Save(const std::string& name) { scene_.Save(scene_.Frame(), name); }

  GlScene scene_;
  QWindow* window_ = nullptr;
  ReplyWindow* replies_ = nullptr;
  chess::TNotation* notation_ = nullptr;
  std::filesystem::path home_;
  bool started_ = false;
};

TEST_F(PickingOnScreen, E2ThenE4MakesTheMoveAndTheComputerAnswers) {
  // The king of e1 hides the pawn from White's side: the click goes to the square's corner
  // beside the king.
  const D3DXVECTOR3 e2 = CellPoint("e2");
  const D3DXVECTOR3 e2Corner(e2.x + 0.4f * Board().CellWidth, e2.y, e2.z + 0.3f * Board().CellDepth);
  ClickAt(e2Corner);
  ASSERT_EQ(PickState, 1);
  TFigur* pawn = FigureAt(PickedFigure);
  ASSERT_NE(pawn, nullptr);
  EXPECT_EQ(pawn->GetSquare(), At("e2"));
  Save("picking_e2_taken.png");

  // Three squares at once: refused with "Invalid move" and a beep, the pawn back on e2.
  ClickAt(CellPoint("e5"));
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(DefaultHost().beeps, 1);
  EXPECT_EQ(pawn->GetSquare(), At("e2"));
  EXPECT_EQ(chess::Board[std::size_t(Sq("e5"))], 0);
  Save("picking_invalid_move.png");
  ClickAt(e2Corner);
  ASSERT_EQ(PickState, 1);

  ClickAt(CellPoint("e4"));
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(chess::Board[std::size_t(Sq("e4"))], chess::Pawn);
  EXPECT_EQ(pawn->GetSquare(), At("e4"));
  std::string pgn;
  notation_->GetPGNText(pgn);
  EXPECT_NE(pgn.find("1.e4"), std::string::npos) << pgn;

  // The next frames hand the turn over; the computer's reply is played when it reports.
  ASSERT_TRUE(RenderUntil([&] { return replies_->replies > 0; }, 60));
  ASSERT_TRUE(RenderUntil([] { return chess::SideToMove == chess::White && !chess::TurnDone; }, 20));
  int blackMoved = 0;
  for (int32_t square = 71; square <= 98; ++square)
    blackMoved += chess::Board[std::size_t(square)] != chess::InitialBoard[std::size_t(square)];
  EXPECT_GT(blackMoved, 0);
  Frames(30);
  Save("picking_e4_answered.png");
}

TEST_F(PickingOnScreen, AKnightTakenUpFollowsTheMouseAcrossTheBoard) {
  ClickAt(PieceMiddle("g1"));
  ASSERT_EQ(PickState, 1);
  TFigur* knight = FigureAt(PickedFigure);
  ASSERT_NE(knight, nullptr);
  // Squares in full view: a ray that meets a piece first (the squares just behind White's pawns)
  // leaves the carried piece where it is while physics is on.
  for (const char* square : {"d5", "e6", "f5", "c6"}) {
    SCOPED_TRACE(square);
    const D3DXVECTOR3 c = CellPoint(square);
    MoveTo(c);
    EXPECT_NEAR(knight->GetPosition().x, c.x, 0.1f * Board().CellWidth);
    EXPECT_NEAR(knight->GetPosition().z, c.z, 0.1f * Board().CellWidth);
    if (square[1] == '5') Save("picking_knight_carried.png");
  }
  ClickAt(CellPoint("f3"));
  EXPECT_EQ(chess::Board[std::size_t(Sq("f3"))], chess::Knight);
  EXPECT_EQ(knight->GetSquare(), At("f3"));
}

TEST_F(PickingOnScreen, SetupModePutsAQueenFromThePaletteOnASquare) {
  DefaultHost().SetButtonPressed(TButton::SetupMode, true);
  // The White queen taken from d1 and dropped on the board's frame: aside.
  ClickAt(PieceMiddle("d1"));
  ASSERT_EQ(PickState, 1);
  TFigur* queen = FigureAt(PickedFigure);
  ASSERT_NE(queen, nullptr);
  const D3DXVECTOR3 a1 = CellPoint("a1");
  const D3DXVECTOR3 frame(a1.x - 0.7f * Board().CellWidth, a1.y, a1.z - 0.7f * Board().CellDepth);
  ClickAt(frame);
  EXPECT_EQ(PickState, 0);
  EXPECT_FALSE(queen->IsOnBoard());
  EXPECT_EQ(chess::Board[std::size_t(Sq("d1"))], 0);

  // The palette's White queen into the hand, carried to d5 and dropped there.
  ASSERT_TRUE(PlaceFigure(0, chess::Queen, true));
  DefaultHost().SetSetupButtonPressed(4, true);
  EXPECT_EQ(PickedFigure, queen->Index);
  MoveTo(CellPoint("d5"));
  ClickAt(CellPoint("d5"));
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(chess::Board[std::size_t(Sq("d5"))], chess::Queen);
  EXPECT_EQ(queen->GetSquare(), At("d5"));
  EXPECT_TRUE(queen->IsOnBoard());
  EXPECT_FALSE(DefaultHost().setupButtons[4]);
  Frames(10);
  Save("picking_setup_queen.png");
}

}  // namespace
}  // namespace korvane::game3d
