// Move entry on the 3D board with synthetic hit lists on the null device: taking up a piece,
// trying its move (legal, check, illegal, the own square, a capture), the teaching marks, the
// gates, set-up drops and the palette, dragging, the low-frame-rate question, the spider's
// wake-up and the engine's guard against a click during a move's wait.
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "engine/input_state.h"
#include "game3d/picking.h"
#include "game3d/timed_events.h"
#include "effects/sprite.h"
#include "platform/vcl/graphics.h"
#include "tests/game3d/move_fixture.h"

namespace korvane::game3d::testing {
namespace {

using chess::Board;

inline int32_t GameMode = 1;

class PickTest : public MoveTest {
 protected:
  void SetUp() override {
    MoveTest::SetUp();
    chess::ClearHooks();
    chess::InitGameState();  // the tables, with no scene to touch
    InstallSceneHooks();
    // A game against the computer, which plays Black (GameMode 0: it plays White).
    GameMode = 1;
    chess::Shell.OpponentIndex = [] { return int32_t(1); };
    chess::Shell.GameModeIndex = [] { return GameMode; };
    CurrentScreenTextIndex = -1;
    chess::Players[0] = chess::TPlayer{"White", false, chess::White};
    chess::Players[1] = chess::TPlayer{"Black", true, chess::Black};
    SceneActive = 1;
    PickState = 0;
    PickedFigure = -1;
    TeachingMode = 0;
    AskLowFrameRate = 1;
    MouseState = TMouseState{};
    MouseState.Left = true;
  }
  void TearDown() override {
    SceneActive = 0;
    PickState = 0;
    TeachingMode = 1;
    AskLowFrameRate = 1;
    UseODEStatic = 1;
    UseODEAnim = 0;
    UseMultiSampling = 1;
    Environment = 9;
    TimedEvents = {};
    MouseState = TMouseState{};
    chess::DropHandOver();
    MoveTest::TearDown();
  }

  // The position of Fen with a piece on every occupied square: .x pieces of set 2, or MD2
  // figures of set 8 for the colours named in Md2 ("w", "b", "wb").
  void Position(const std::string& fen, const std::string& md2 = "") {
    chess::TSchachbrett board{};
    chess::TZug state;
    uint16_t moveNumber = 1;
    ASSERT_TRUE(chess::FENToPosition(fen, board, state, moveNumber));
    chess::SetPositionFromZug(board, state);
    Figures.clear();
    for (int32_t square = 21; square <= 98; ++square) {
      const int32_t piece = Board[std::size_t(square)];
      if (piece == 0 || piece == chess::Border) continue;
      const int8_t colour = piece > 0 ? 1 : -1;
      const bool animated = md2.find(colour == 1 ? 'w' : 'b') != std::string::npos;
      TFigur* f = Piece(chess::SquareToCell(square), uint8_t(chess::PieceToKind(piece)), colour, animated,
                        animated ? 8 : 2);
      f->Index = int32_t(Figures.size()) - 1;
      f->StartKind = f->GetKind();
    }
    WhitePieceSet = md2.find('w') != std::string::npos ? 8 : 2;
    BlackPieceSet = md2.find('b') != std::string::npos ? 8 : 2;
  }
  // A piece beside the board, its place reserved.
  TFigur* Aside(uint8_t kind, int8_t colour) {
    TFigur* f = Piece({-1, -1}, kind, colour);
    f->Index = int32_t(Figures.size()) - 1;
    f->StartKind = kind;
    PutFigureAside(int16_t(f->Index));
    return f;
  }
  static TPos At(const char* name) { return TPos{name[0] - 'a', 8 - (name[1] - '0')}; }
  static int32_t Sq(const char* name) { return CellToSquare(At(name)); }
  TFigur* On(const char* name) {
    const chess::TFigureAt f = FindFigureAt(At(name));
    return FigureAt(f.Index);
  }
  TCollisionInfo BoardHit(TPos cell, float distance = 5) const {
    TCollisionInfo h;
    h.Kind = KindTerrain;
    h.Index = int16_t(BoardTerrain);
    h.Distance = distance;
    h.HitPoint = Cell(cell);
    h.Cell = cell;
    return h;
  }
  static TCollisionInfo ModelHit(const TFigur& f, float distance = 4) {
    TCollisionInfo h;
    uint8_t kind = 0;
    h.Index = int16_t(f.GetModel(kind));
    h.Kind = kind;
    h.Distance = distance;
    h.HitPoint = f.GetPosition();
    return h;
  }
  static void Click(std::vector<TCollisionInfo> hits) { PickFigure(hits); }
  void Click(const char* square) { Click({BoardHit(At(square))}); }
  // The screen text the game shows last, null none.
  static TScreenText* Text() {
    const int32_t i = CurrentScreenTextIndex;
    if (i < 0 || i >= int32_t(TheEngine->Sprites.size())) return nullptr;
    return dynamic_cast<TScreenText*>(TheEngine->Sprites[std::size_t(i)]);
  }
  std::vector<TPos> MarkedCells() const {
    std::vector<TPos> cells;
    const TD3DTerrain& t = *engine_->Terrains[std::size_t(BoardTerrain)];
    for (int32_t x = 0; x < 8; ++x)
      for (int32_t y = 0; y < 8; ++y)
        if (t.Cells[std::size_t(x)][std::size_t(y)].Marked && t.Cells[std::size_t(x)][std::size_t(y)].Highlight)
          cells.push_back(TPos{x, y});
    return cells;
  }
};

constexpr const char* Opening = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST_F(PickTest, ALegalMoveIsTakenUpMadeOnTheBoardAndHandedOver) {
  Position(Opening);
  TFigur* pawn = On("e2");
  Click({ModelHit(*pawn), BoardHit(At("e2"), 6)});
  EXPECT_EQ(PickState, 1);
  EXPECT_EQ(PickedFigure, pawn->Index);
  EXPECT_EQ(DefaultHost().outputCursor, PickCursorHolding);

  Click("e4");
  EXPECT_EQ(Board[std::size_t(Sq("e4"))], chess::Pawn);
  EXPECT_EQ(Board[std::size_t(Sq("e2"))], 0);
  EXPECT_EQ(pawn->GetSquare(), At("e4"));
  EXPECT_NEAR(pawn->GetPosition().x, Cell(At("e4")).x, 1e-4f);
  // The move made on the game's move stack (the entry the move list records).
  EXPECT_EQ(chess::MoveStack[std::size_t(chess::MoveIndex)].From, Sq("e2"));
  EXPECT_EQ(chess::MoveStack[std::size_t(chess::MoveIndex)].To, Sq("e4"));
  EXPECT_EQ(chess::LastMove.From, Sq("e2"));
  EXPECT_EQ(chess::LastMove.To, Sq("e4"));
  EXPECT_TRUE(chess::TurnDone);
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(PickedFigure, -1);
  EXPECT_EQ(DefaultHost().outputCursor, PickCursorNormal);
  EXPECT_EQ(DefaultHost().beeps, 0);

  // Until the turn is handed over no second move is taken.
  Click({ModelHit(*On("d2"))});
  EXPECT_EQ(PickState, 0);
}

TEST_F(PickTest, ACheckShowsCheckInTheMoversColoursWithTheCheckedKingsIcon) {
  // The icon asked for: that of the side in check.
  static int32_t iconSide;
  chess::Scene.CheckIcon = [](int32_t side) -> const TTextPicture* {
    iconSide = side;
    return nullptr;
  };
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int32_t colour, shadow, icon;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1", "a8", 0xFFFFFF, 0x303030, chess::Black},
      {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", "a8", "a1", 0, 0xFFFFFF, chess::White},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position(c.fen);
    chess::Players[0].IsComputer = chess::SideToMove != chess::White;
    chess::Players[1].IsComputer = chess::SideToMove != chess::Black;
    chess::PlayerToMove = chess::SideToMove == chess::White ? 0 : 1;
    GameMode = chess::SideToMove == chess::White ? 1 : 0;
    chess::DropHandOver();
    iconSide = 0;
    // The last case's text goes: a text at the same place would be reused.
    for (TD3DSprite* sprite : engine_->Sprites)
      if (sprite) sprite->Dead = true;
    CurrentScreenTextIndex = -1;
    Click({ModelHit(*On(c.from))});
    Click(c.to);
    TScreenText* text = Text();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->TextInfo.Text, "Check");
    EXPECT_EQ(text->TextInfo.Size, 28);
    EXPECT_EQ(text->TextInfo.FontColour, c.colour);
    EXPECT_EQ(text->TextInfo.ShadowColour, c.shadow);
    EXPECT_EQ(iconSide, c.icon);
    float x = 0, y = 0;
    text->GetPosition(x, y);
    EXPECT_EQ(y, 30.0f);
  }
}

TEST_F(PickTest, AnIllegalMoveShowsInvalidMoveBeepsAndPutsThePieceBack) {
  Position(Opening);
  TFigur* pawn = On("e2");
  Click({ModelHit(*pawn)});
  Click("e5");
  TScreenText* text = Text();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TextInfo.Text, "Invalid move");
  EXPECT_EQ(text->TextInfo.Size, 14);
  EXPECT_EQ(text->TextInfo.FontColour, 0xFFC0C0);
  EXPECT_EQ(text->TextInfo.Picture, nullptr);
  EXPECT_EQ(DefaultHost().beeps, 1);
  EXPECT_EQ(pawn->GetSquare(), At("e2"));
  EXPECT_EQ(Board[std::size_t(Sq("e2"))], chess::Pawn);
  EXPECT_FALSE(chess::TurnDone);
  EXPECT_EQ(PickState, 0);
}

TEST_F(PickTest, ClickingTheHeldPiecesOwnSquareReleasesItWithoutAMessageOrAMove) {
  Position(Opening);
  TFigur* knight = On("g1");
  Click({ModelHit(*knight)});
  // The held piece itself is passed over; the square under it counts.
  Click({ModelHit(*knight, 3), BoardHit(At("g1"))});
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(knight->GetSquare(), At("g1"));
  EXPECT_EQ(CurrentScreenTextIndex, -1);
  EXPECT_EQ(DefaultHost().beeps, 0);
  EXPECT_FALSE(chess::TurnDone);
  EXPECT_EQ(Board[std::size_t(Sq("g1"))], chess::Knight);
}

TEST_F(PickTest, AClickOnAnOpponentsPieceWhileHoldingTriesTheCaptureOnItsSquare) {
  Position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  TFigur* pawn = On("e4");
  TFigur* victim = On("d5");
  Click({ModelHit(*pawn)});
  // The opponent's piece is nearer than the square behind it.
  Click({ModelHit(*victim, 3), BoardHit(At("c6"), 8)});
  EXPECT_EQ(Board[std::size_t(Sq("d5"))], chess::Pawn);
  EXPECT_EQ(pawn->GetSquare(), At("d5"));
  EXPECT_FALSE(victim->IsOnBoard());
  EXPECT_TRUE(chess::TurnDone);
}

TEST_F(PickTest, ARefusedPromotionRestoresThePiecesKind) {
  // b7-b8 leaves the king on a1 in the rook's check.
  Position("7k/1P6/8/8/8/8/8/K6r w - - 0 1");
  TFigur* pawn = On("b7");
  Click({ModelHit(*pawn)});
  pawn->SetKind(KindQueen, true);  // as the promotion showed it
  Click("b8");
  EXPECT_EQ(pawn->GetKind(), KindPawn);
  EXPECT_EQ(pawn->GetSquare(), At("b7"));
  EXPECT_EQ(DefaultHost().beeps, 1);
}

TEST_F(PickTest, HitsOnNoPieceOrOffTheBoardChangeNothingOrEndTheClick) {
  Position(Opening);
  TCollisionInfo room, deleted, outside, otherTerrain;
  room.Kind = KindObject;
  room.Index = 500;  // the room, the table: no piece's model
  deleted.Kind = KindMD2Object;
  deleted.Index = -1;
  outside = BoardHit(TPos{9, 3});
  outside.Cell = TPos{9, 3};
  otherTerrain = BoardHit(At("e4"));
  otherTerrain.Index = int16_t(BoardTerrain + 1);  // a ground terrain around the board
  const chess::TSchachbrett before = Board;
  for (const TCollisionInfo& h : {room, deleted, outside, otherTerrain}) {
    Click({h});
    EXPECT_EQ(PickState, 0);
  }
  // While a piece is held each of them ends the click: the piece back, no move, no message.
  TFigur* knight = On("b1");
  for (const TCollisionInfo& h : {room, deleted, outside, otherTerrain}) {
    Click({ModelHit(*knight)});
    ASSERT_EQ(PickState, 1);
    Click({h});
    EXPECT_EQ(PickState, 0);
    EXPECT_EQ(knight->GetSquare(), At("b1"));
  }
  EXPECT_EQ(Board, before);
  EXPECT_FALSE(chess::TurnDone);
  EXPECT_EQ(DefaultHost().beeps, 0);
  EXPECT_EQ(CurrentScreenTextIndex, -1);
}

TEST_F(PickTest, TeachingModeMarksAndHighlightsExactlyThePiecesTargets) {
  Position(Opening);
  TeachingMode = 1;
  TFigur* knight = On("g1");
  knight->SetSelected(true);
  Click({ModelHit(*knight)});
  EXPECT_EQ(MarkedCells(), (std::vector<TPos>{At("f3"), At("h3")}));
  EXPECT_FALSE(knight->Selected);
  // The second click clears the marks.
  Click("g1");
  EXPECT_TRUE(MarkedCells().empty());
}

TEST_F(PickTest, NothingIsTakenUpWithTheRightButtonDownDuringAHintOrWhenTheComputerIsToMove) {
  Position(Opening);
  struct Gate {
    const char* name;
    void (*set)();
  };
  const Gate gates[] = {
      {"right button", [] { MouseState.Right = true; }},
      {"hint", [] { DefaultHost().SetButtonPressed(TButton::Suggest, true); }},
      {"computer to move", [] { chess::Players[0].IsComputer = true; }},
      {"scene not active", [] { SceneActive = 0; }},
  };
  for (const Gate& g : gates) {
    SCOPED_TRACE(g.name);
    g.set();
    Click({ModelHit(*On("e2"))});
    EXPECT_EQ(PickState, 0);
    EXPECT_EQ(PickedFigure, -1);
    MouseState.Right = false;
    DefaultHost().SetButtonPressed(TButton::Suggest, false);
    chess::Players[0].IsComputer = false;
    SceneActive = 1;
  }
  // The computer's pieces are not the human's to take.
  Click({ModelHit(*On("e7"))});
  EXPECT_EQ(PickState, 0);
}

TEST_F(PickTest, SetupDropsOnAFreeSquareStaysHeldOnATakenOneAndGoesAsideOffTheBoard) {
  Position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  TFigur* queen = Aside(KindQueen, 1);
  DefaultHost().SetButtonPressed(TButton::SetupMode, true);
  const int32_t pieces = chess::PlyPieceMaterial[0];

  ASSERT_TRUE(PlaceFigure(0, chess::Queen, true));
  EXPECT_EQ(PickedFigure, queen->Index);
  EXPECT_EQ(chess::CapturedWhite[15].FigureIndex, -1);  // its place freed
  DefaultHost().SetSetupButtonPressed(4, true);

  Click("e1");  // the king's square: the queen stays in the hand
  EXPECT_EQ(PickState, 1);
  EXPECT_EQ(Board[std::size_t(Sq("e1"))], chess::King);

  // Carried under the mouse, the queen is the nearest hit: the square behind it counts.
  Click({ModelHit(*queen, 3), BoardHit(At("d4"))});
  EXPECT_EQ(PickState, 0);
  EXPECT_EQ(Board[std::size_t(Sq("d4"))], chess::Queen);
  EXPECT_EQ(queen->GetSquare(), At("d4"));
  EXPECT_TRUE(queen->IsOnBoard());
  EXPECT_EQ(chess::PlyPieceMaterial[0], pieces + chess::PieceValue[chess::Queen]);
  EXPECT_FALSE(DefaultHost().setupButtons[4]);

  // Taken from the board (its palette button pressed, its square emptied) and dropped on the
  // room: aside again.
  Click({ModelHit(*queen)});
  EXPECT_EQ(PickedFigure, queen->Index);
  EXPECT_TRUE(DefaultHost().setupButtons[4]);
  EXPECT_EQ(Board[std::size_t(Sq("d4"))], 0);
  TCollisionInfo room;
  room.Kind = KindObject;
  room.Index = 999;
  Click({room});
  EXPECT_EQ(PickState, 0);
  EXPECT_FALSE(queen->IsOnBoard());
  EXPECT_EQ(queen->GetSquare(), (TPos{-1, -1}));

  // A Black king taken up presses button 5 + 6; dropped, its king square follows.
  TFigur* king = On("e8");
  Click({ModelHit(*king)});
  EXPECT_TRUE(DefaultHost().setupButtons[11]);
  Click("a8");
  EXPECT_EQ(chess::KingSquare[1], Sq("a8"));
  EXPECT_EQ(Board[std::size_t(Sq("a8"))], -chess::King);
  EXPECT_EQ(Board[std::size_t(Sq("e8"))], 0);
}

TEST_F(PickTest, PlaceFigureTakesAPieceFromAsideOrTurnsASparePawnButNeverIntoAKingOrPawn) {
  Position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  TFigur* rook = Aside(KindRook, 1);
  TFigur* pawn = Aside(KindPawn, -1);
  EXPECT_TRUE(PlaceFigure(int16_t(Sq("a1")), chess::Rook, false));
  EXPECT_EQ(rook->GetSquare(), At("a1"));
  EXPECT_TRUE(rook->IsOnBoard());
  // No Black rook aside: the Black pawn becomes one.
  EXPECT_TRUE(PlaceFigure(int16_t(Sq("h8")), -chess::Rook, false));
  EXPECT_EQ(pawn->GetKind(), KindRook);
  EXPECT_EQ(pawn->GetSquare(), At("h8"));
  EXPECT_TRUE(pawn->IsOnBoard());
  for (const int16_t code : {int16_t(chess::King), int16_t(-chess::King), int16_t(chess::Pawn), int16_t(-chess::Pawn),
                             int16_t(chess::Rook), int16_t(0), int16_t(9)})
    EXPECT_FALSE(PlaceFigure(int16_t(Sq("d4")), code, false)) << code;
}

TEST_F(PickTest, TheHeldPieceIsCarriedAtTheHitRidesOnItsOwnAndLiftsTheOpponents) {
  Position("4k3/8/8/8/3pP3/8/8/4K3 w - - 0 1");
  TFigur* king = On("e1");
  TFigur* own = On("e4");
  TFigur* enemy = On("d4");
  Click({ModelHit(*king)});
  ASSERT_EQ(PickedFigure, king->Index);
  // A ray straight down over a point of a cell away from the piece standing there.
  const auto down = [&](const char* square, float dx) {
    const D3DXVECTOR3 c = Cell(At(square));
    DragFigure(D3DXVECTOR3(c.x + dx, 10, c.z + 0.8f), D3DXVECTOR3(c.x + dx, -10, c.z + 0.8f));
  };
  down("c3", 0);
  EXPECT_NEAR(king->GetPosition().x, Cell(At("c3")).x, 1e-4f);
  EXPECT_NEAR(king->GetPosition().y, 0, 1e-4f);

  down("e4", 0.8f);
  EXPECT_NEAR(king->GetPosition().y, own->GetBoundingBox().MaxY + 0.1f, 1e-4f);

  down("d4", 0.8f);
  EXPECT_TRUE(enemy->Lifted);
  EXPECT_NEAR(enemy->GetPosition().y, 1.1f * king->GetExtents().y, 1e-4f);
  EXPECT_NEAR(king->GetPosition().y, 0, 1e-4f);

  down("a6", 0);
  EXPECT_FALSE(enemy->Lifted);
  EXPECT_NEAR(enemy->GetPosition().y, Cell(At("d4")).y, 1e-4f);

  // Released (back on its own square), every lifted piece goes back too.
  down("d4", 0.8f);
  Click("e1");
  EXPECT_FALSE(enemy->Lifted);
  EXPECT_EQ(enemy->GetSquare(), At("d4"));
  EXPECT_NEAR(enemy->GetPosition().y, Cell(At("d4")).y, 1e-4f);
}

TEST_F(PickTest, AHeldPieceHasNoPhysicsBodyUntilItIsReleased) {
  Position(Opening);
  PhysicsOn = 1;
  CreatePhysics();
  TFigur* knight = On("b1");
  ASSERT_NE(knight->Body, nullptr);
  Click({ModelHit(*knight)});
  EXPECT_EQ(knight->Body, nullptr);
  Click("c3");
  EXPECT_NE(knight->Body, nullptr);
  EXPECT_EQ(Board[std::size_t(Sq("c3"))], chess::Knight);
}

TEST_F(PickTest, EachColourFollowsItsOwnSetWhenDraggedAndWhenItsMoveIsShown) {
  // White static, Black animated: Black's move walks, and Black's figure does not follow the
  // mouse; White's static piece does.
  Position("4k3/4p3/8/8/8/8/4P3/4K3 b - - 0 1", "b");
  chess::Players[0].IsComputer = true;
  chess::Players[1].IsComputer = false;
  chess::PlayerToMove = 1;
  GameMode = 0;
  TFigur* black = On("e7");
  Click({ModelHit(*black)});
  const D3DXVECTOR3 before = black->GetPosition();
  const D3DXVECTOR3 c = Cell(At("a3"));
  DragFigure(D3DXVECTOR3(c.x, 10, c.z), D3DXVECTOR3(c.x, -10, c.z));
  EXPECT_EQ(black->GetPosition().x, before.x);
  const double start = Now();
  Click("e5");
  EXPECT_GT(Now() - start, 0.5);  // walked
  EXPECT_EQ(black->GetSquare(), At("e5"));
  EXPECT_EQ(WaitTimeouts, 0);

  // White animated, Black static: Black's piece is carried and placed at once.
  Position("4k3/4p3/8/8/8/8/4P3/4K3 b - - 0 1", "w");
  chess::DropHandOver();
  TFigur* pawn = On("e7");
  Click({ModelHit(*pawn)});
  DragFigure(D3DXVECTOR3(c.x, 10, c.z), D3DXVECTOR3(c.x, -10, c.z));
  EXPECT_NEAR(pawn->GetPosition().x, c.x, 1e-4f);
  const double again = Now();
  Click("e5");
  EXPECT_EQ(Now(), again);
  EXPECT_EQ(pawn->GetSquare(), At("e5"));
}

TEST_F(PickTest, AClickDuringTheMovesWaitStartsNoSecondMove) {
  Position("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "w");
  static std::vector<TCollisionInfo> hits;
  static int32_t picks, refused;
  picks = refused = 0;
  engine_->OnPickList = [](TArrCollisionInfo&) {
    ++picks;
    PickFigure(hits);
  };
  engine_->OnFrame = [](TEngine* e) {
    FakeNow += FrameTicks;
    for (auto& f : Figures) f->Update();
    if (WaitFlag && !e->PickAtMouse()) ++refused;
  };
  // The mouse ray straight down on the board's middle: every click finds a hit.
  engine_->SetProjection(0.1f, 150.0f, 0.8f);
  engine_->SetCameraEyeRotation(D3DXVECTOR3(8, 30, 8), D3DXVECTOR3(1.5f, 0, 0));
  D3DVIEWPORT9 viewport{};
  engine_->GetViewport(viewport);
  MouseState.X = int32_t(viewport.Width / 2);
  MouseState.Y = int32_t(viewport.Height / 2);
  TFigur* pawn = On("e2");
  hits = {ModelHit(*pawn)};
  ASSERT_TRUE(engine_->PickAtMouse());
  hits = {BoardHit(At("e4"))};
  engine_->PickAtMouse();
  EXPECT_EQ(picks, 2);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(pawn->GetSquare(), At("e4"));
  EXPECT_FALSE(engine_->PickingBusy);
}

TEST_F(PickTest, LowFrameRateTurnsOffShadowsThenTheMirrorThenMultisamplingAndReflections) {
  TDefaultHost& host = DefaultHost();
  engine_->OnLowFrameRate = LowFrameRate;
  engine_->ShadowsOn = true;
  host.SetButtonPressed(TButton::Shadows, true);
  host.SetButtonPressed(TButton::MirrorBoard, true);
  PhysicsOn = 1;
  CreatePhysics();

  LowFrameRate(12);  // physics stays above 10 frames a second
  EXPECT_FALSE(engine_->ShadowsOn);
  EXPECT_FALSE(host.IsButtonDown(TButton::Shadows));
  EXPECT_TRUE(host.IsButtonDown(TButton::MirrorBoard));
  EXPECT_EQ(PhysicsOn, 1);
  LowFrameRate(12);
  EXPECT_FALSE(host.IsButtonDown(TButton::MirrorBoard));
  EXPECT_TRUE(host.IsButtonDown(TButton::Reflections));
  LowFrameRate(4);  // below 10: physics goes first
  EXPECT_EQ(PhysicsOn, 0);
  EXPECT_EQ(UseODEStatic, 0);
  EXPECT_FALSE(host.IsButtonDown(TButton::Reflections));
  EXPECT_FALSE(host.IsButtonDown(TButton::Multisampling));
  EXPECT_EQ(UseMultiSampling, 0);
  EXPECT_EQ(host.messages, 3);
  EXPECT_EQ(AskLowFrameRate, 1);
  EXPECT_EQ(engine_->OnLowFrameRate, &LowFrameRate);
  // Nothing left to turn off: no question, and the callback goes.
  LowFrameRate(4);
  EXPECT_EQ(host.messages, 3);
  EXPECT_EQ(AskLowFrameRate, 0);
  EXPECT_EQ(engine_->OnLowFrameRate, nullptr);
}

TEST_F(PickTest, OnlyANoEndsTheLowFrameRateQuestion) {
  TDefaultHost& host = DefaultHost();
  engine_->OnLowFrameRate = LowFrameRate;
  engine_->ShadowsOn = true;
  // A box closed without an answer (Cancel) switches nothing off and is asked again.
  host.messageAnswer = vcl::mrCancel;
  LowFrameRate(4);
  EXPECT_TRUE(engine_->ShadowsOn);
  EXPECT_EQ(AskLowFrameRate, 1);
  EXPECT_EQ(engine_->OnLowFrameRate, &LowFrameRate);
  host.messageAnswer = vcl::mrNo;
  LowFrameRate(4);
  EXPECT_EQ(host.messages, 2);
  EXPECT_TRUE(engine_->ShadowsOn);
  EXPECT_EQ(AskLowFrameRate, 0);
  EXPECT_EQ(engine_->OnLowFrameRate, nullptr);
  LowFrameRate(4);
  EXPECT_EQ(host.messages, 2);
}

TEST_F(PickTest, TheClickedSpiderWakesAtTheNextTickEvenInTheFirstMinute) {
  Environment = 8;
  engine_->TotalTime = 5;
  TimedEvents[0] = TTimedEvent{1, 7, KindMD2Object, 5, 60, 300};
  EXPECT_FALSE(TimedEventDue(TimedEvents[0], 5.02, 0));
  DefaultHost().SetButtonPressed(TButton::SetupMode, true);  // no piece of the human's needed
  TCollisionInfo spider;
  spider.Kind = KindMD2Object;
  spider.Index = 6;  // another MD2 object: nothing
  Click({spider});
  EXPECT_FALSE(TimedEventDue(TimedEvents[0], 5.02, 0));
  spider.Index = 7;
  Click({spider});
  EXPECT_TRUE(TimedEventDue(TimedEvents[0], 5.02, 0.999));
  EXPECT_EQ(PickState, 0);
}

}  // namespace
}  // namespace korvane::game3d::testing
