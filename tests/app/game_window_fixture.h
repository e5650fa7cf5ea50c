// This build's main window started on the null device for the command tests: the seams that
// other work fills recorded, message boxes answered, a private home folder, and helpers that
// play moves through the main loop and compare the 3D figures with the board.
#pragma once

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "app/main_window.h"
#include "app/shell_forms.h"
#include "tests/chess/game_fixture.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/paths.h"
#include "platform/settings/registry.h"
#include "platform/sound/output.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/library.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app::fixtures {

using chess::Black;
using chess::White;

// The window with the seams that other work fills recorded.
class RecordingMain : public TFMain {
 public:
  RecordingMain() : TFMain(nullptr) {}
  void SyncOptions() override { ++syncs; }
  void ShowHelp(int32_t page) override { helpPages.push_back(page); }
  int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour,
                       int32_t Duration = 0) override {
    texts.push_back(Text);
    return TFMain::ShowGameText(Text, Size, Top, Colour, Duration);
  }
  int syncs = 0;
  std::vector<int32_t> helpPages;
  std::vector<std::string> texts;
};

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Textures/fig2d0.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / (std::string(::testing::UnitTest::GetInstance()->current_test_suite()->name()) + "_" +
                                                           std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    // Each case is a new run on a new home: what an earlier case read of its file is gone.
    settings::ResetSettingsCache();
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    boxes_.clear();
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return answer_;
    });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    // Off: recording every call of every frame cost seconds a file; the few tests that count the
    // device's calls turn it on (broken draw rules are reported without it).
    d3d9::NullLog().enabled = false;
    game3d::FillDesignTables();
    FHelp = new TFHelp(nullptr);
    StartRun();
  }
  // The window started as a run of the program starts, on the settings file the home holds (read
  // afresh), in 3D and shown; a new game in which the computer plays Black at level 2, searching.
  void StartRun() {
    settings::ResetSettingsCache();
    w_ = std::make_unique<RecordingMain>();
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(game3d::Mode3D, 1);
    QuitRequested = false;
    w_->Show();
    game3d::UseOpenLib = 0;  // the computer searches: its thread is what these tests watch
    chess::Level = 2;
    SetPlayers(false, true);
    chess::NewGame();
    w_->texts.clear();
    boxes_.clear();
  }
  // The run ended as the program closes: the close's automatic save and the settings written.
  void EndRun() {
    QuitRequested = true;
    w_->Close();
    w_.reset();
  }
  void TearDown() override {
    if (!w_) return;
    chess::StopThinking();
    RunUntil([] { return !chess::IsThinking(); });
    chess::FreeThinkThread();
    game3d::PhysicsOn = 0;
    game3d::ResizePending = 0;
    game3d::TeachingMode = 0;
    chess::SetupMode = false;
    SetPlayers(false, true);
    EndRun();
    delete FHelp;
    FHelp = nullptr;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }

  static void SetPlayers(bool whiteComputer, bool blackComputer) {
    chess::Players[0] = chess::TPlayer{"White", whiteComputer, White};
    chess::Players[1] = chess::TPlayer{"Black", blackComputer, Black};
  }
  // Passes of the main loop (messages, then a frame ending with the game tick) until done holds;
  // false, reported, past the tests' common bound (milliseconds, when longer, raises it).
  template <class Pred>
  bool RunUntil(Pred done, int milliseconds = 30000,
                const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + korvane::test::WaitBound(std::chrono::milliseconds(milliseconds));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        korvane::test::ReportGaveUp(where, std::chrono::steady_clock::now() - start);
        return false;
      }
      vcl::Application->ProcessMessages();
      w_->MainLoopPass();
    }
    return true;
  }
  // Human moves, each handed over by the game tick.
  void Play(std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
      ASSERT_TRUE(chess::testing::PlayHumanMoveText(m)) << m;
      ASSERT_TRUE(RunUntil([] { return !chess::TurnDone; })) << m;
    }
  }
  // Moves in the main line of the move list.
  static int Moves(const chess::TNotation& n) {
    int count = 0;
    for (const chess::TBaum* b = n.Root ? n.Root->First : nullptr; b; b = b->Next) ++count;
    return count;
  }
  static void Position(const std::string& fen, chess::TZug& zug, chess::TSchachbrett& board) {
    uint16_t number = 1;
    ASSERT_TRUE(chess::FENToPosition(fen, board, zug, number)) << fen;
  }
  // A click on a square of the 3D board, as the pick ray reports it with the left button down:
  // takes the figure there, or sets the one in the hand down on it.
  static void Click3D(int32_t square) {
    engine::TCollisionInfo hit;
    hit.Kind = engine::KindTerrain;
    hit.Index = int16_t(game3d::BoardTerrain);
    hit.Cell = chess::SquareToCell(square);
    engine::TArrCollisionInfo hits{hit};
    engine::MouseState.Left = true;
    game3d::PickFigure(hits);
    engine::MouseState.Left = false;
  }
  // The figure standing on a mailbox square, null none.
  static game3d::TFigur* FigureOn(int32_t square) {
    const engine::TPos cell = chess::SquareToCell(square);
    game3d::TFigur* found = nullptr;
    for (auto& f : game3d::Figures)
      if (f && f->IsOnBoard() && f->GetSquare().X == cell.X && f->GetSquare().Y == cell.Y) {
        EXPECT_EQ(found, nullptr) << "two figures on square " << square;
        found = f.get();
      }
    return found;
  }
  // Every occupied square has exactly one figure of its piece, and no figure stands elsewhere.
  static void ExpectFiguresMatchBoard() {
    int pieces = 0;
    for (int32_t s = 21; s <= 98; ++s) {
      const int32_t p = chess::Board[std::size_t(s)];
      game3d::TFigur* f = FigureOn(s);
      if (p == 0 || p == chess::Border) {
        EXPECT_EQ(f, nullptr) << "square " << s;
        continue;
      }
      ++pieces;
      ASSERT_NE(f, nullptr) << "square " << s;
      EXPECT_EQ(game3d::KindToPiece(f->GetKind(), f->GetColor()), p) << "square " << s;
    }
    int onBoard = 0;
    for (auto& f : game3d::Figures) onBoard += f && f->IsOnBoard() ? 1 : 0;
    EXPECT_EQ(onBoard, pieces);
  }

  std::filesystem::path home_;
  std::unique_ptr<RecordingMain> w_;
  std::vector<std::string> boxes_;
  int answer_ = vcl::mrYes;
};

}  // namespace korvane::app::fixtures
