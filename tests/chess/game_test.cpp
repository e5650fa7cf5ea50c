// Game control and move entry: moves tried and made, the records handed to the move list,
// the turn hand-over with its clocks, mate test, automatic save and network send, and the
// 2D board's and the text's road into the game.
#include <gtest/gtest.h>

#include "effects/sprite.h"
#include "game_fixture.h"
#include "null_engine.h"

namespace korvane::chess::testing {
namespace {

using GameTest = GameFixture;

// ---- Move entry

struct IllegalMove {
  const char* fen;
  int32_t from, to;
  const char* message;  // "" when none is shown
};

TEST_F(GameTest, IllegalTryMoveChangesNothingAndNamesTheCheckedKing) {
  const IllegalMove cases[] = {
      {"4r1k1/8/8/8/8/8/4B3/4K3 w - - 0 1", 35, 44, "White king at e1 is checked!"},  // pinned
      {"4k3/4b3/8/8/8/8/8/4R1K1 b - - 0 1", 85, 74, "Black king at e8 is checked!"},  // pinned
      {"4k3/8/8/8/8/8/8/3rK3 w - - 0 1", 25, 34, "White king at d2 is checked!"},  // into check
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 35, 65, ""},  // not a move at all
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 35, 0, ""},   // no square
  };
  for (const IllegalMove& c : cases) {
    for (bool testOnly : {true, false}) {
      SCOPED_TRACE(std::string(c.fen) + (testOnly ? " test" : " real"));
      SetPosition(c.fen);
      Messages().clear();
      const TSchachbrett board = Board;
      const auto squareMoves = SquareMoves;
      const auto kings = KingSquare;
      const int16_t side = EngineSide;
      const int32_t moveIndex = MoveIndex;
      const int32_t enPassant = PlyEnPassant[Ply];

      EXPECT_FALSE(TryMove(c.from, c.to, testOnly, -1));
      EXPECT_EQ(Board, board);
      EXPECT_EQ(SquareMoves, squareMoves);
      EXPECT_EQ(KingSquare, kings);
      EXPECT_EQ(EngineSide, side);
      EXPECT_EQ(MoveIndex, moveIndex);
      EXPECT_EQ(PlyEnPassant[Ply], enPassant);
      EXPECT_EQ(MoveCount(*notation_), 0);
      if (*c.message)
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
      else
        EXPECT_TRUE(Messages().empty());
    }
  }
}

TEST_F(GameTest, MoveTextIsReadWithoutRegardToCase) {
  EXPECT_FALSE(MakeMoveFromText("e2", true));
  EXPECT_FALSE(MakeMoveFromText("i2i4", true));
  EXPECT_TRUE(MakeMoveFromText("e2e4", true));
  EXPECT_EQ(Board, InitialBoard) << "a test leaves the position";
  EXPECT_TRUE(MakeMoveFromText("E2E4", false));
  EXPECT_EQ(Board[55], Pawn);
  EXPECT_EQ(Board[35], 0);

  EXPECT_EQ(SquareFromText("A1"), 21);
  EXPECT_EQ(SquareFromText("H8"), 98);
  EXPECT_EQ(SquareFromText("a1"), 0);
  EXPECT_EQ(SquareFromText("I1"), 0);
  EXPECT_EQ(SquareName(21), "a1");
  EXPECT_EQ(SquareName(98), "h8");
  EXPECT_EQ(SquareName(20), "--");
  EXPECT_EQ(SquareName(30), "--");
  EXPECT_EQ(SquareName(99), "--");
}

TEST_F(GameTest, PlayedMovesReachTheMoveListWithTheirState) {
  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  const TZug& e4 = notation_->CurNode->Zug;
  EXPECT_EQ(e4.EnPassant, 45);
  EXPECT_EQ(e4.SideToMove, -1);
  EXPECT_EQ(e4.CastlingRights, InitialZug().CastlingRights);
  EXPECT_EQ(e4.From, 35);
  EXPECT_EQ(e4.To, 55);
  EXPECT_EQ(LastMove.From, 35);
  EXPECT_EQ(LastMove.To, 55);
  EXPECT_TRUE(TurnDone);
  EXPECT_FALSE(PlayHumanMoveText("d7d5")) << "the turn is complete until the hand-over";

  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("d7d5"));
  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("e4e5"));
  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("f7f5"));
  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("e5f6"));
  const TZug& ep = notation_->CurNode->Zug;
  EXPECT_EQ(ep.EnPassant, 0);
  EXPECT_EQ(ep.EnPassantTaken, 66);
  EXPECT_EQ(ep.Captured, 1);
  EXPECT_EQ(Board[66], 0);

  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("e8f7"));
  const TZug& kingMove = notation_->CurNode->Zug;
  EXPECT_EQ(kingMove.CastlingRights, WhiteKingSide | WhiteQueenSide);
  EXPECT_EQ(kingMove.NotationFlags & FlagCheck, 0);
}

TEST_F(GameTest, KnightPromotionIsRecordedAsAKnightEverywhere) {
  SetPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  ASSERT_TRUE(PlayHumanMoveText("a7a8n"));
  EXPECT_EQ(Board[91], Knight);
  EXPECT_EQ(notation_->CurNode->Zug.Promotion, Knight);
  EXPECT_EQ(LastMove.Promotion, Knight);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  EXPECT_EQ(shown[91], Knight);

  // The promotion dialog answers for a move without a letter.
  SetPosition("4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
  Shell.WandleUm = [](bool white) -> int8_t { return white ? Rook : -Rook; };
  ASSERT_TRUE(PlayHumanMoveText("a2a1"));
  EXPECT_EQ(Board[21], -Rook);
  EXPECT_EQ(notation_->CurNode->Zug.Promotion, -Rook);
}

TEST_F(GameTest, WrongPromotionCodeIsReportedAndAQueenMade) {
  SetPosition("4k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  ASSERT_TRUE(TryMove(81, 91, false, 6));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Wrong promotion piece"});
  EXPECT_EQ(Board[91], Queen);
}

TEST_F(GameTest, CastlingByTheKingMovesTheRook) {
  SetPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  ASSERT_TRUE(PlayHumanMoveText("e1g1"));
  EXPECT_EQ(Board[27], King);
  EXPECT_EQ(Board[26], Rook);
  EXPECT_EQ(notation_->CurNode->Zug.CastlingKind, 1);
  EXPECT_EQ(notation_->CurNode->Zug.CastlingRights, BlackKingSide | BlackQueenSide);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  EXPECT_EQ(shown[26], Rook);
  EXPECT_EQ(shown[28], 0);
}

TEST_F(GameTest, PieceTargetsListWhatThePieceCanReach) {
  SetPosition("4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  auto targets = [](int32_t piece, int32_t square) {
    GetPieceTargets(piece, square);
    std::vector<std::string> names;
    for (const TPos& p : PieceTargets) names.push_back(SquareNames[(7 - p.Y) * 8 + p.X]);
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(targets(Pawn, 65), (std::vector<std::string>{"d6", "e6"}));  // e5: ahead, en passant
  const auto king = targets(King, 25);
  EXPECT_NE(std::find(king.begin(), king.end(), "g1"), king.end());
  EXPECT_NE(std::find(king.begin(), king.end(), "c1"), king.end());
  SetPosition("4k3/8/8/3pP3/8/2N5/8/4K3 w - d6 0 1");
  const auto knight = targets(Knight, 43);
  EXPECT_EQ(std::find(knight.begin(), knight.end(), "d6"), knight.end());
  EXPECT_EQ(knight.size(), 8u);
}

TEST_F(GameTest, EngineCallbacksAndProjectionFollowTheDepthBuffer) {
  struct Case {
    d3d9::D3DFORMAT depthFormat;
    int32_t depthBits;
    float nearPlane, farPlane;
  };
  static int sceneCallbacks;
  Scene.InstallSceneCallbacks = [] { ++sceneCallbacks; };
  for (const Case& c : {Case{d3d9::D3DFMT_D24S8, 24, 0.1f, 150.0f},
                        Case{d3d9::D3DFMT_D16, 16, 3.0f, 100.0f}}) {
    NullEngine engine({c.depthFormat});
    ASSERT_TRUE(engine->Initialized);
    ASSERT_EQ(engine->DepthBits, c.depthBits);
    engine->PickMask = 0;
    sceneCallbacks = 0;
    InstallEngineCallbacks();
    EXPECT_EQ(engine->NearPlane, c.nearPlane) << c.depthBits;
    EXPECT_EQ(engine->FarPlane, c.farPlane) << c.depthBits;
    EXPECT_FLOAT_EQ(engine->FieldOfView, 0.2617994f);
    EXPECT_EQ(engine->PickMask, 0x83);
    EXPECT_NE(engine->OnFrame, nullptr);
    EXPECT_EQ(sceneCallbacks, 1);
    // The projection reached the device: its far plane maps to depth 1.
    d3d9::D3DMATRIX p{};
    engine->Device->GetTransform(d3d9::D3DTS_PROJECTION, &p);
    EXPECT_NEAR((c.farPlane * p._33 + p._43) / c.farPlane, 1.0f, 1e-5f);
  }
}

TEST_F(GameTest, FramesOfTheEngineRunTheGameTickAndEdgeScrolling) {
  NullEngine engine;
  InstallEngineCallbacks();
  ASSERT_TRUE(EngineReady());
  // The mouse at the left edge: the frame's game tick orders an orbit step left, which the
  // next frame's update turns into motion (the camera is in free mode, so nothing moves).
  engine::MouseState = engine::TMouseState{};
  engine::MouseState.X = 2;
  engine::MouseState.Y = 100;
  engine->Render();
  EXPECT_EQ(engine->MoveCommand, 3);
  engine::MouseState.Right = true;  // no edge scrolling while the right button is down
  engine->MoveCommand = 0;
  engine->OnFrame(engine.operator->());
  EXPECT_EQ(engine->MoveCommand, 0);
  engine::MouseState = engine::TMouseState{};
}

// The ambient animation runs once a tick, only with the scene ready, in 3D and the engine
// ready.
TEST_F(GameTest, TheTickAnimatesTheEnvironmentOnlyIn3DWithTheSceneReady) {
  static int calls, ready, mode3D;
  Scene.AnimateEnvironment = [] { ++calls; };
  Scene.IsSceneReady = [] { return ready != 0; };
  Scene.Is3DMode = [] { return mode3D != 0; };
  const struct {
    bool engine;
    int ready, mode3D, calls;
  } cases[] = {{true, 1, 1, 1}, {true, 0, 1, 0}, {true, 1, 0, 0}, {false, 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "engine " << c.engine << " ready " << c.ready << " 3D " << c.mode3D);
    std::unique_ptr<NullEngine> engine;
    if (c.engine) engine = std::make_unique<NullEngine>();
    calls = 0;
    ready = c.ready;
    mode3D = c.mode3D;
    GameTick();
    GameTick();
    EXPECT_EQ(calls, 2 * c.calls);
  }
}

TEST_F(GameTest, ResetCameraLooksAtTheTargetFromTheSouth) {
  NullEngine engine;
  const d3dx9::D3DXVECTOR3 target(2, 0, 3);
  engine->SetCameraMode(1, &target, -1, engine::KindNone);
  engine::WorldBounds = engine::MakeBox(-20, 20, -1, 50, -20, 20);
  ResetCamera();
  EXPECT_FLOAT_EQ(engine->Eye.x, 2.0f);
  EXPECT_FLOAT_EQ(engine->Eye.y, 10.0f);
  EXPECT_FLOAT_EQ(engine->Eye.z, 3.0f - 20.0f);
  // Re-aimed at the target: the look axis points from the eye to it.
  const auto toTarget = engine::VecNormalize(engine::VecSub(target, engine->Eye));
  EXPECT_NEAR(engine::VecDot(toTarget, engine->LookAxis), 1.0f, 1e-5f);
  engine::WorldBounds = engine::MakeBox(-10000, 10000, -100, 10000, -10000, 10000);
}

// ---- Hand-over and clocks

TEST_F(GameTest, ClockOfTheSideToMoveWaitsForTheFirstHandOver) {
  for (int i = 0; i < 20; ++i) {
    GameTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(GameStarted);
  EXPECT_EQ(WhiteTime, 0.0);
  EXPECT_EQ(white_->Caption(), "00:00:00");

  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  GameTick();
  EXPECT_TRUE(GameStarted);
  EXPECT_EQ(PlayerToMove, 1);
  EXPECT_EQ(SideToMove, Black);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  GameTick();
  EXPECT_GT(BlackTime, 0.0);
  EXPECT_EQ(WhiteTime, 0.0);
}

// A clock runs only for the side to move while it can act (a human, the computer while it
// searches); one that stood or whose start is old goes on from where it stood.
TEST_F(GameTest, ClocksChargeOnlyASideAbleToMoveAndNeverJump) {
  constexpr TDateTime Second = 1.0 / 86400;
  SetPlayers(false, true);
  GameStarted = true;
  // The computer to move but not searching, as in a position brought up from the move list.
  PlayerToMove = 1;
  SideToMove = Black;
  BlackTime = 0;
  BlackClockStart = Now() - 60 * Second;
  WhiteTime = 10 * Second;
  WhiteClockStart = Now() - 3600 * Second;
  GameTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  GameTick();
  EXPECT_EQ(BlackTime, 0.0) << "the computer's clock stands while it does not search";
  EXPECT_EQ(WhiteTime, 10 * Second);

  // The move list brings up a position with the human to move: the clock goes on from 10 s.
  PlayerToMove = 0;
  SideToMove = White;
  GameTick();
  EXPECT_LT(WhiteTime, 11 * Second) << "no jump";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  GameTick();
  EXPECT_GT(WhiteTime, 10 * Second) << "the human's clock runs";
  EXPECT_EQ(BlackTime, 0.0);
}

TEST_F(GameTest, HumanInCheckIsMateTestedAtTheHandOver) {
  struct Case {
    const char* fen;
    bool mated;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/5PPP/r5K1 w - - 0 1", true},   // back-rank mate
      {"4k3/8/8/8/8/8/5PP1/r5K1 w - - 0 1", false},  // h2 is free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    SetPosition(c.fen);
    Messages().clear();
    // Black has just moved: the hand-over gives White the turn.
    PlayerToMove = 1;
    TurnDone = true;
    GameTick();
    EXPECT_EQ(PlayerToMove, 0);
    EXPECT_EQ(Shown("Alice is checkmate!"), c.mated);
    EXPECT_EQ(Level, 2) << "the level is restored";
    EXPECT_EQ(brett_->Ziehenmoeglich(), !c.mated) << "a mated player moves no more";
    FreeThinkThread();  // serves the mate test's report
  }
}

TEST_F(GameTest, AutomaticSaveOnEveryHandOverUntilItFails) {
  static int saves;
  static bool saveWorks;
  static bool autoSave;
  saves = 0;
  saveWorks = true;
  autoSave = true;
  Scene.UseAutoSave = [] { return autoSave; };
  Scene.SetUseAutoSave = [](bool on) { autoSave = on; };
  Shell.SaveGame = [](const std::string& name, const std::string& description) {
    EXPECT_EQ(name, "autosave");
    EXPECT_EQ(description, "");
    ++saves;
    return saveWorks;
  };

  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("e7e5"));
  GameTick();
  EXPECT_EQ(saves, 2);
  EXPECT_TRUE(brett_->Ziehenmoeglich());

  saveWorks = false;
  ASSERT_TRUE(PlayHumanMoveText("g1f3"));
  GameTick();
  EXPECT_FALSE(autoSave);
  ASSERT_TRUE(PlayHumanMoveText("b8c6"));
  GameTick();
  EXPECT_EQ(saves, 3);
}

TEST_F(GameTest, NetworkMoveIsSentOnceAtTheHandOverToThePeer) {
  static std::vector<TLastMove> sent;
  sent.clear();
  Shell.IsNetworkGame = [] { return true; };
  Shell.GameModeIndex = [] { return 1; };  // the peer plays Black
  Shell.OpponentIndex = [] { return 0; };
  Shell.SendMove = [](const TLastMove& m) { sent.push_back(m); };

  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  GameTick();
  GameTick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].From, 35);
  EXPECT_EQ(sent[0].To, 55);
  EXPECT_FALSE(brett_->Ziehenmoeglich()) << "the peer is to move";

  // The peer's move arrives and completes its turn; nothing is sent back.
  ASSERT_TRUE(TryMove(85, 65, false, 0));
  TurnDone = true;
  GameTick();
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(brett_->Ziehenmoeglich());
}

TEST_F(GameTest, HumanSideFollowsOpponentAndGameMode) {
  static int opponent, mode;
  static bool network;
  Shell.OpponentIndex = [] { return opponent; };
  Shell.GameModeIndex = [] { return mode; };
  Shell.IsNetworkGame = [] { return network; };
  struct Case {
    int opponent, mode;
    bool network, white, black;
  };
  const Case cases[] = {
      {0, 2, false, true, true},   // no computer opponent: both human
      {0, 0, true, false, true},   // network, the peer plays White
      {3, 0, false, false, true},  // the computer plays White
      {3, 1, false, true, false},  // the computer plays Black
      {3, 2, false, false, false}, // autoplay
  };
  for (const Case& c : cases) {
    opponent = c.opponent;
    mode = c.mode;
    network = c.network;
    EXPECT_EQ(IsHumanSide(White), c.white) << c.opponent << " " << c.mode << " " << c.network;
    EXPECT_EQ(IsHumanSide(Black), c.black) << c.opponent << " " << c.mode << " " << c.network;
    // The 2D board shows the human's pieces at the bottom.
    OrientBoard2D();
    EXPECT_EQ(brett_->Flipped(), c.black && !c.white);
  }
}

TEST_F(GameTest, NewGameStartsOverEverywhere) {
  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  GameTick();
  ASSERT_TRUE(PlayHumanMoveText("e7e5"));
  GameTick();
  NewGame();
  EXPECT_EQ(Board, InitialBoard);
  EXPECT_EQ(MoveCount(*notation_), 0);
  EXPECT_FALSE(GameStarted);
  EXPECT_EQ(PlayerToMove, 0);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  EXPECT_EQ(shown, InitialBoard);
  EXPECT_TRUE(PlayHumanMoveText("d2d4"));
}

TEST_F(GameTest, TextOnScreenIn3DReplacesTheTextAtItsHeight) {
  NullEngine engine;
  static int32_t current;
  current = -1;
  Scene.Is3DMode = [] { return true; };
  Scene.CurrentScreenText = [] { return current; };
  Scene.SetCurrentScreenText = [](int32_t index) { current = index; };
  const auto textAt = [&](int32_t i) -> engine::TScreenText& {
    return dynamic_cast<engine::TScreenText&>(*engine->Sprites[std::size_t(i)]);
  };

  const int32_t first = ShowGameText("Check", 28, 30, vcl::clWhite, vcl::clBlack, 0, nullptr);
  ASSERT_GE(first, 0);
  EXPECT_EQ(current, first);
  d3d9::D3DVIEWPORT9 viewport{};
  engine->GetViewport(viewport);
  const engine::TScreenText& text = textAt(first);
  EXPECT_FLOAT_EQ(text.Position.x, float(viewport.Width) / 2);
  EXPECT_FLOAT_EQ(text.Position.y, 30);
  EXPECT_EQ(text.TextInfo.FontName, "Times New Roman");
  EXPECT_EQ(text.TextInfo.ShadowOffset, 2);
  EXPECT_EQ(text.Placement, 1);
  EXPECT_EQ(text.Alpha, 255);
  EXPECT_EQ(text.FadeStep, -50);
  EXPECT_TRUE(Messages().empty());

  // The next text at the same height kills the first and takes its place, not pushed down.
  const int32_t second = ShowGameText("Mate", 28, 30, vcl::clWhite, vcl::clBlack, 0, nullptr);
  ASSERT_GE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(textAt(first).Dead);
  EXPECT_EQ(textAt(second).TextInfo.Text, "Mate");
  EXPECT_FLOAT_EQ(textAt(second).Position.y, 30);
  engine->RenderOverlays();
  EXPECT_EQ(engine->Sprites[std::size_t(first)], nullptr);

  // At another height the current text stays.
  const int32_t third = ShowGameText("Draw", 24, 300, vcl::clWhite, vcl::clBlack, 0, nullptr);
  EXPECT_FALSE(textAt(second).Dead);
  EXPECT_EQ(current, third);
}

TEST_F(GameTest, TextOnScreenIsAMessageBoxWithout3D) {
  EXPECT_EQ(ShowGameText("Hello", 24, 30, vcl::clWhite, vcl::clBlack, 0, nullptr), -1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Hello"});
}

TEST_F(GameTest, TextGoesToTheBuildsOwnFormWhenInstalled) {
  // Even in 3D with an engine, an installed form takes the text and its two colours.
  NullEngine engine;
  Scene.Is3DMode = [] { return true; };
  static std::string text;
  static int32_t size, top;
  static vcl::TColor colours[2];
  Shell.ShowGameText = [](const std::string& t, int32_t s, int32_t y, vcl::TColor c,
                          vcl::TColor shadow) {
    text = t, size = s, top = y, colours[0] = c, colours[1] = shadow;
    return 7;
  };
  EXPECT_EQ(ShowGameText("Check", 28, 30, vcl::clWhite, vcl::TColor(0x303030), 0, nullptr), 7);
  EXPECT_EQ(text, "Check");
  EXPECT_EQ(size, 28);
  EXPECT_EQ(top, 30);
  EXPECT_EQ(colours[0], vcl::clWhite);
  EXPECT_EQ(colours[1], vcl::TColor(0x303030));
  EXPECT_TRUE(engine->Sprites.empty());
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace korvane::chess::testing
