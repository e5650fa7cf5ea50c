// The game tick and picking on the null device: the hand-over, the mate test for the human, the
// network send or the automatic save, edge scrolling, the human's picks, and a whole game of
// scripted picks against the computer.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>

#include "chess/turn.h"
#include "tests/d3d8/game_play_fixture.h"

namespace korvane::d3d8 {
namespace {

using GameTickTest = OlderPlayTest;

int32_t gSent = 0, gSaves = 0;
bool gAutoSave = true;

TEST_F(GameTickTest, AHandOverToTheComputerPlaysItsReply) {
  Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  chess::PlayerToMove = 0;
  chess::TurnDone = true;
  const chess::TSchachbrett before = chess::Board;
  GameTick(engine_);
  EXPECT_EQ(chess::PlayerToMove, 1);
  EXPECT_NE(chess::Board, before);
  EXPECT_TRUE(chess::TurnDone) << "the reply hands the turn back";
  EXPECT_TRUE(chess::GameStarted);
  ExpectFiguresAgree("after the reply");
}

// The player's move mates or stalemates the computer: the hand-over announces the end without a
// search, saves the game as it ended, and from then on neither clock runs.
TEST_F(GameTickTest, APlayersMoveThatEndsTheGameStartsNoSearchAndStopsBothClocks) {
  constexpr chess::TDateTime Minute = 60.0 / 86400;
  struct Case {
    const char* name;
    const char* fen;
    bool whiteComputer;
    int32_t from, to;
    const char* text;
  };
  const Case cases[] = {
      {"mate", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", true, 94, 58,
       "Computer is checkmate!"},
      {"stalemate", "7k/4Q3/6K1/8/8/8/8/8 w - - 0 1", false, 85, 86, "The game is a draw!"},
  };
  static int32_t saves, savesEnded;
  chess::Scene.UseAutoSave = [] { return true; };
  chess::Shell.SaveGame = [](const std::string&, const std::string&) {
    ++saves;
    savesEnded += chess::GameEnded;
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t human = c.whiteComputer ? 1 : 0;
    chess::Players[std::size_t(human)] = chess::TPlayer{"Anna", false, int16_t(human == 0 ? 1 : -1)};
    chess::Players[std::size_t(1 - human)] = chess::TPlayer{"Computer", true, int16_t(human == 0 ? -1 : 1)};
    Position(c.fen);
    chess::GameStarted = true;
    chess::PlayerToMove = int16_t(human);
    chess::WhiteTime = 3 * Minute;
    chess::BlackTime = 4 * Minute;
    saves = savesEnded = 0;
    const int32_t shown = Shown(c.text);
    Click(c.from);
    Click(c.to);
    ASSERT_TRUE(chess::TurnDone) << "the player's move";
    chess::SearchNodes = 0;
    GameTick(engine_);
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_FALSE(chess::TurnDone);
    EXPECT_EQ(chess::PlayerToMove, 1 - human) << "the turn went to the computer";
    EXPECT_EQ(chess::SearchNodes, 0u) << "the ended game was searched";
    EXPECT_EQ(Shown(c.text), shown + 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(savesEnded, 1) << "saved as it ended";

    // A minute passes on each clock's reference: neither takes it.
    const chess::TDateTime white = chess::WhiteTime, black = chess::BlackTime;
    chess::WhiteClockStart -= Minute;
    chess::BlackClockStart -= Minute;
    GameTick(engine_);
    EXPECT_EQ(chess::WhiteTime, white);
    EXPECT_EQ(chess::BlackTime, black);
  }
}

TEST_F(GameTickTest, AHumanInCheckWithoutAMoveIsCheckmate) {
  Position("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  chess::PlayerToMove = 1;
  chess::TurnDone = true;  // the computer has mated
  chess::Level = 4;
  GameTick(engine_);
  EXPECT_EQ(chess::Level, 4) << "the level comes back";
  const auto texts = Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().first, "Anna is checkmate!");
  EXPECT_FLOAT_EQ(texts.back().second, 480 / 2 - 20);
}

TEST_F(GameTickTest, ANetworkGameSendsElseTheGameIsSaved) {
  gSent = gSaves = 0;
  chess::Shell.SendMove = [](const chess::TLastMove&) { ++gSent; };
  chess::Shell.SaveGame = [](const std::string& name, const std::string&) {
    EXPECT_EQ(name, "autosave");
    ++gSaves;
    return false;
  };
  chess::Scene.UseAutoSave = [] { return gAutoSave; };
  chess::Scene.SetUseAutoSave = [](bool on) { gAutoSave = on; };
  chess::Players[1].IsComputer = false;

  // The peer (Black) is to move: the move goes to it.
  chess::Shell.IsNetworkGame = [] { return true; };
  chess::Shell.GameModeIndex = [] { return 1; };
  chess::Shell.OpponentIndex = [] { return 1; };
  gAutoSave = true;
  ASSERT_TRUE(chess::TryMove(35, 55, false, -1));
  chess::TurnDone = true;
  GameTick(engine_);
  EXPECT_EQ(gSent, 1);
  EXPECT_EQ(gSaves, 0);

  // Not networked: saved, and a failed save switches saving off.
  chess::Shell.IsNetworkGame = [] { return false; };
  ASSERT_TRUE(chess::TryMove(85, 65, false, -1));
  chess::TurnDone = true;
  GameTick(engine_);
  EXPECT_EQ(gSent, 1);
  EXPECT_EQ(gSaves, 1);
  EXPECT_FALSE(gAutoSave);
}

TEST_F(GameTickTest, TheMouseAtAnEdgeScrollsTheCamera) {
  struct Case {
    int32_t x, y;
    uint8_t code;
  };
  // The 640 x 480 view's last pixels scroll; the pointer beyond them (over the control panel
  // beside the view, whose moves arrive in the view's coordinates) never does.
  for (const Case& c : {Case{2, 200, 3}, Case{638, 200, 4}, Case{300, 1, 5}, Case{300, 478, 6},
                        Case{300, 200, 0}, Case{640, 200, 0}, Case{780, 300, 0}, Case{-1, 200, 0},
                        Case{300, 480, 0}, Case{800, 478, 0}}) {
    engine_->MoveCommand = 0;
    engine::MouseState.X = c.x;
    engine::MouseState.Y = c.y;
    GameTick(engine_);
    EXPECT_EQ(engine_->MoveCommand, c.code) << c.x << ", " << c.y;
  }
  // Where a look's pointer comes back round an edge, released, it scrolls nothing.
  for (const engine::TPos edge : {engine::TPos{1, 200}, engine::TPos{639, 200}, engine::TPos{300, 0}, engine::TPos{300, 479}}) {
    const engine::TPos landed = WrapPointer(edge, 640, 480);
    engine_->MoveCommand = 0;
    engine::MouseState.X = landed.X;
    engine::MouseState.Y = landed.Y;
    GameTick(engine_);
    EXPECT_EQ(engine_->MoveCommand, 0) << "back round the edge at " << edge.X << ", " << edge.Y;
  }
  engine::MouseState.Right = true;
  engine_->MoveCommand = 0;
  engine::MouseState.X = 2;
  GameTick(engine_);
  EXPECT_EQ(engine_->MoveCommand, 0) << "not while the right button looks around";
  engine::MouseState.Right = false;
  Mode3D = 0;
  GameTick(engine_);
  EXPECT_EQ(engine_->MoveCommand, 0) << "not on the 2D board, where the 3D view is hidden";
}

TEST(OlderMouseLook, ThePointerWrapsPastTheScrollingStripOfTheOppositeEdge) {
  struct Case {
    engine::TPos in, out;
  };
  // A 640 x 480 panel: within 2 pixels of an edge the pointer comes back inside the other, 3
  // pixels past the strip that scrolls the camera: a look released there leaves it at rest.
  for (const Case& c : {Case{{2, 100}, {631, 100}}, Case{{637, 100}, {8, 100}},
                        Case{{100, 0}, {100, 471}}, Case{{100, 477}, {100, 8}},
                        Case{{3, 100}, {3, 100}}, Case{{636, 476}, {636, 476}}}) {
    const engine::TPos p = WrapPointer(c.in, 640, 480);
    EXPECT_EQ(p.X, c.out.X) << c.in.X << ", " << c.in.Y;
    EXPECT_EQ(p.Y, c.out.Y) << c.in.X << ", " << c.in.Y;
  }
}

// ---- Picking

TEST_F(GameTickTest, PickingTakesAndSetsDownFigures) {
  struct Case {
    const char* name;
    int32_t from, to;
    bool moved;
    int32_t beeps;
  };
  const Case cases[] = {
      {"a legal move", 35, 55, true, 0},
      {"an illegal move", 35, 65, false, 1},
      {"back on its own cell", 35, 35, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    chess::PlayerToMove = 0;
    // The case before's move is not handed over: a new turn.
    chess::TurnDone = false;
    chess::EndMove();
    host_.beeps = 0;
    const int32_t invalid = Shown("Invalid move");
    Click(c.from);
    EXPECT_EQ(PickState, 1);
    EXPECT_EQ(host_.outputCursor, 2) << "the closed hand";
    ASSERT_GE(PickedFigure, 0);
    TFigur& held = *Figures[std::size_t(PickedFigure)];
    Click(c.to);
    EXPECT_EQ(PickState, 0);
    EXPECT_EQ(host_.outputCursor, 1);
    EXPECT_EQ(chess::TurnDone, c.moved);
    EXPECT_EQ(host_.beeps, c.beeps);
    EXPECT_EQ(Shown("Invalid move") - invalid, c.beeps);
    EXPECT_TRUE(held.GetSquare() == SquareToCell(c.moved ? c.to : c.from));
    ExpectFiguresAgree(c.name);
  }
}

TEST_F(GameTickTest, ACheckByTheHumanIsShown) {
  Position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  Click(21);
  Click(91);
  EXPECT_TRUE(chess::TurnDone);
  EXPECT_TRUE(Shown("Check"));
}

TEST_F(GameTickTest, TheComputersFiguresAndAWrongTurnAreNotTaken) {
  // The human plays White against a computer opponent.
  chess::Shell.OpponentIndex = [] { return 1; };
  chess::Shell.GameModeIndex = [] { return 1; };
  Click(85);  // a black pawn
  EXPECT_EQ(PickState, 0);
  chess::PlayerToMove = 1;  // the computer is to move
  Click(35);
  EXPECT_EQ(PickState, 0);
}

TEST_F(GameTickTest, SetUpPlacesOnFreeCellsAndRemovesBesideTheBoard) {
  host_.SetButtonPressed(TButton::bSetPos, true);
  Click(35);
  ASSERT_EQ(PickState, 1);
  const int32_t held = PickedFigure;
  EXPECT_EQ(chess::Board[35], 0) << "taken off the board";
  Click(36);  // occupied
  EXPECT_EQ(PickState, 1) << "still held";
  Click(55);
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  EXPECT_TRUE(Figures[std::size_t(held)]->GetSquare() == SquareToCell(55));

  Click(55);
  ASSERT_EQ(PickState, 1);
  DropHeldFigure(1);  // the click found nothing: beside the board
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(chess::Board[55], 0);
  EXPECT_FALSE(Figures[std::size_t(held)]->IsOnBoard());
}

TEST_F(GameTickTest, AnAnimatedSetWalksAndTheGameWaits) {
  CurrentPieceSet = 6;
  host_.SetButtonPressed(TButton::btAnimMD2, true);
  Click(35);
  const int32_t held = PickedFigure;
  ASSERT_GE(held, 0);
  const int32_t frames = gFrames;
  Click(55);
  EXPECT_GT(gFrames, frames + 1) << "the game rendered while the figure walked";
  EXPECT_TRUE(Figures[std::size_t(held)]->GetSquare() == SquareToCell(55));
  EXPECT_FALSE(AwaitingAnimation);
}

// Handlers that run while a player's figure walks see the turn under way until the move is
// handed over, the pass in which the figure arrives included (a command there would act on a
// move not yet handed over).
TEST_F(GameTickTest, AWalkingMovesTurnIsUnderWayUntilItsHandOver) {
  CurrentPieceSet = 6;
  host_.SetButtonPressed(TButton::btAnimMD2, true);
  Click(35);
  int passes = 0, outside = 0;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    ++passes;
    if (!TurnUnderWay()) ++outside;
  });
  look.start();
  Click(55);
  look.stop();
  ASSERT_GT(passes, 0) << "no messages were taken during the walk";
  EXPECT_EQ(outside, 0) << "of " << passes;
  EXPECT_TRUE(chess::TurnDone);
}

TEST_F(GameTickTest, DraggingCarriesOnFriendsAndLiftsEnemiesOnlyWithoutPhysics) {
  Position("4k3/8/8/8/8/8/3pP3/4K3 w - - 0 1");
  for (int32_t square : {25, 34, 35}) {
    TFigur& f = FigureOn(SquareToCell(square));
    const int32_t object = engine_->CreateObject("bauer0.x", f.GetPosition(), D3DXVECTOR3(0, 0, 0),
                                                 D3DXVECTOR3(1, 1, 1), 0, 1);
    ASSERT_GE(object, 0);
    f.SetModel(FigureModelX, object);
    f.SetSquare(f.GetSquare());
  }
  Click(25);  // the king
  ASSERT_EQ(PickState, 1);
  TFigur& king = *Figures[std::size_t(PickedFigure)];
  TD3DTerrain* board = BoardTerrain();
  ASSERT_NE(board, nullptr);
  const auto dragTo = [&](int32_t square) {
    const D3DXVECTOR3 p = board->GetCellPoint(SquareToCell(square), 1);
    DragFigure(p + D3DXVECTOR3(0, 20, 0), p - D3DXVECTOR3(0, 20, 0));
  };
  TFigur& friendPawn = FigureOn(SquareToCell(35));
  TFigur& enemyPawn = FigureOn(SquareToCell(34));
  dragTo(35);
  EXPECT_GT(king.GetPosition().y, friendPawn.GetPosition().y) << "on top of the friend";
  PhysicsOn = 1;
  const float standing = enemyPawn.GetPosition().y;
  dragTo(34);
  EXPECT_FLOAT_EQ(enemyPawn.GetPosition().y, standing) << "with physics the enemy stays";
  EXPECT_FALSE(enemyPawn.Lifted);
  PhysicsOn = 0;
  dragTo(34);
  EXPECT_TRUE(enemyPawn.Lifted);
  EXPECT_GT(enemyPawn.GetPosition().y, king.GetPosition().y);
  dragTo(45);
  EXPECT_FALSE(enemyPawn.Lifted) << "back on its square";
}

// ---- A whole game

TEST_F(GameTickTest, AScriptedGameAgainstTheComputerPlaysToItsEnd) {
  chess::Level = 1;
  std::srand(11);
  int32_t plies = 0;
  constexpr int32_t MaxPlies = 600;
  while (!chess::GameEnded && plies < MaxPlies) {
    ASSERT_EQ(chess::PlayerToMove, 0) << "the human's turn";
    // The human: a random legal move, no promotion (it would ask for the piece).
    auto moves = LegalMoves();
    moves.erase(std::remove_if(moves.begin(), moves.end(),
                               [](const std::pair<int32_t, int32_t>& m) {
                                 const int32_t to = m.second;
                                 return std::abs(chess::Board[std::size_t(m.first)]) == chess::Pawn &&
                                        (to > 90 || to < 29);
                               }),
                moves.end());
    if (moves.empty()) break;  // only promotions left: stop the script here
    const auto move = moves[std::size_t(std::rand()) % moves.size()];
    Click(move.first);
    Click(move.second);
    ASSERT_TRUE(chess::TurnDone) << "the pick made " << move.first << "-" << move.second;
    ++plies;
    ExpectFiguresAgree("after the human's move " + std::to_string(plies));
    GameTick(engine_);  // the computer's reply
    ExpectFiguresAgree("after the computer's move " + std::to_string(plies));
    if (!chess::TurnDone) break;  // the game is over
    GameTick(engine_);  // back to the human, with the mate test
    ++plies;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(chess::GameEnded) << "after " << plies << " plies";
  bool ending = false;
  for (const auto& t : Texts())
    ending = ending || t.first.find(" is checkmate!") != std::string::npos ||
             t.first == "The game is a draw!";
  EXPECT_TRUE(ending);
}

}  // namespace
}  // namespace korvane::d3d8
