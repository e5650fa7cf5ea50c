// The older game ready to play on the null device: the game fixture's scene with the 32 figures,
// the scene ready, a human (White) against the computer (Black), positions set from a FEN with
// the figures rebuilt, the texts shown, and the picks of a human by board cell.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/game.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/search.h"
#include "d3d8/computer_move.h"
#include "d3d8/picking.h"
#include "d3d8/sprite.h"
#include "tests/d3d8/game_fixture.h"

namespace korvane::d3d8 {
namespace {

// What the game's arrival routine does for a static set: the figure on the arrival cell is
// taken, and the wait for the mover ends.
void PlayArrived(uint8_t, int32_t index, TPos& cell) {
  for (auto& f : Figures)
    if (f && f->Index != index && f->GetSquare() == cell && f->IsOnBoard())
      d3d8::PutFigureAside(int16_t(f->Index));
  if (AwaitedIndex == index) EndAnimationWait();
}

class OlderPlayTest : public OlderGameTest {
 protected:
  void SetUp() override {
    OlderGameTest::SetUp();
    std::srand(7);
    MakeScene();
    AddStartFigures();
    for (auto& f : Figures) f->OnArrive = &PlayArrived;
    SceneReady = 1;
    TeachingMode = 0;
    gUpdateFigures = true;
    chess::Players[0] = chess::TPlayer{"Anna", false, 1};
    chess::Players[1] = chess::TPlayer{"Computer", true, -1};
    chess::PlayerToMove = 0;
    chess::Level = 2;
    chess::GameEnded = false;
    chess::TurnDone = false;
    chess::GameStarted = false;
    StopRequested = false;
    ComputerThinking = false;
    chess::GuiThreadSearch = false;
    engine::MouseState = engine::TMouseState{};
    engine::MouseState.X = engine::MouseState.Y = 200;
    PickState = 0;
    PickedFigure = -1;
  }
  void TearDown() override {
    chess::GameEnded = false;
    chess::GuiThreadSearch = false;
    ComputerThinking = false;
    OlderGameTest::TearDown();
  }

  // The position of a FEN, the figures standing on it.
  void Position(const std::string& fen) {
    ASSERT_TRUE(chess::LoadFENPosition(fen)) << fen;
    RebuildFigures();
    ExpectFiguresAgree("after the set-up");
  }

  // Every square's piece has its figure of that kind and colour standing there, and no figure
  // stands on an empty square.
  void ExpectFiguresAgree(const std::string& when) {
    for (int32_t square = 21; square <= 98; ++square) {
      if (square % 10 == 0 || square % 10 == 9) continue;
      const int32_t piece = chess::Board[std::size_t(square)];
      const TFigureAt f = FindFigureAt(SquareToCell(square));
      EXPECT_EQ(PieceCode(f.Kind, f.Colour), piece) << "square " << square << " " << when;
    }
  }

  // The texts shown on the screen, in the order made.
  std::vector<std::pair<std::string, float>> Texts() {
    std::vector<std::pair<std::string, float>> texts;
    for (TD3DSprite* s : engine_->Sprites)
      if (auto* t = dynamic_cast<TScreenText*>(s)) texts.emplace_back(t->Text, t->Position.y);
    return texts;
  }
  int32_t Shown(const std::string& text) {
    int32_t n = 0;
    for (const auto& t : Texts()) n += t.first == text;
    return n;
  }

  // A terrain hit on the cell of a square, as the pick ray reports it.
  static TCollisionInfo CellHit(int32_t square) {
    TCollisionInfo h;
    h.Kind = 7;
    h.Index = 0;
    h.Cell = SquareToCell(square);
    return h;
  }
  // One click of the human on a square.
  static void Click(int32_t square) {
    TArrCollisionInfo hits{CellHit(square)};
    PickFigure(hits);
  }

  // The legal moves of the side to move (from, to).
  static std::vector<std::pair<int32_t, int32_t>> LegalMoves() {
    std::vector<std::pair<int32_t, int32_t>> moves;
    chess::ResetPly();
    chess::GenerateMoves(1);
    std::vector<chess::TMoveStackEntry> all(chess::MoveStack.begin(),
                                            chess::MoveStack.begin() + chess::PlyMoveStart[1]);
    for (const auto& m : all)
      if (chess::TryMove(m.From, m.To, true, -1)) moves.emplace_back(m.From, m.To);
    return moves;
  }
};

}  // namespace
}  // namespace korvane::d3d8
