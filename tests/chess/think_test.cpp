// The computer's move: whole games, hints, check, mate and stalemate, the opening book, the
// stop button, and the thread's hand-over with the GUI thread (no deadlock in any of them).
#include <gtest/gtest.h>

#include <ostream>

#include "effects/sprite.h"
#include "game_fixture.h"
#include "null_engine.h"
#include "platform/vcl/graphics.h"

namespace korvane::chess::testing {
namespace {

// Moves the scene was asked to show on the 2D board, in order.
std::vector<TAnimMove>& Shown2D() {
  static std::vector<TAnimMove> moves;
  return moves;
}
void (*AnimateMoveOf2D)(const TAnimMove&, bool, bool) = nullptr;

void RecordingAnimateMove(const TAnimMove& move, bool with2D, bool wait) {
  if (with2D) Shown2D().push_back(move);
  AnimateMoveOf2D(move, with2D, wait);
}

// The screen texts of the engine, in the order of their slots.
std::vector<const engine::TScreenText*> ScreenTexts() {
  std::vector<const engine::TScreenText*> texts;
  if (engine::TheEngine)
    for (const engine::TD3DSprite* s : engine::TheEngine->Sprites)
      if (const auto* t = dynamic_cast<const engine::TScreenText*>(s)) texts.push_back(t);
  return texts;
}
// The check icon: a 12-pixel square right of the text.
constexpr int IconSize = 12;
engine::TTextPicture& CheckIconOf(int32_t) {
  static vcl::TBitmap bitmap(IconSize, IconSize);
  static engine::TTextPicture icon{&bitmap, 4};
  return icon;
}

// A 3D mode on the null device (made by the caller): screen texts land in the engine, frames
// draw nothing.
void Pretend3D() {
  Scene.Is3DMode = [] { return true; };
  Scene.CheckIcon = [](int32_t side) -> const engine::TTextPicture* { return &CheckIconOf(side); };
}

char PromotionLetterOf(int32_t code) {
  switch (code < 0 ? -code : code) {
    case Queen: return 'q';
    case Rook: return 'r';
    case Bishop: return 'b';
    case Knight: return 'k';
    default: return '\0';
  }
}

class ThinkTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Shown2D().clear();
    AnimateMoveOf2D = Scene.AnimateMove;
    Scene.AnimateMove = &RecordingAnimateMove;
  }
  void TearDown() override {
    GameFixture::TearDown();
    Engine = EngineHooks{};
    engine_.reset();
  }

  std::unique_ptr<NullEngine> engine_;  // the 3D mode's engine, when a test pretends one

  // Replays the shown moves from the start position through the move test; every one must
  // be legal, and the result must be the game's position.
  void ExpectLegalReplay(const TSchachbrett& start, const TZug& startZug) {
    const TSchachbrett final = Board;
    SetPositionFromZug(start, startZug);
    for (const TAnimMove& m : Shown2D()) {
      std::string text = SquareName(m.From) + SquareName(m.To);
      if (const char letter = PromotionLetterOf(m.Promotion)) text += letter;
      ASSERT_TRUE(MakeMoveFromText(text, false)) << "illegal move " << text;
    }
    EXPECT_EQ(Board, final);
  }
};

struct Autoplay {
  const char* name;
  const char* fen;  // empty: the start position
  int32_t level;
  const char* end;  // the announcement expected, or "" for the move limit
};

void PrintTo(const Autoplay& game, std::ostream* os) { *os << game.name; }

class AutoplayTest : public ThinkTest, public ::testing::WithParamInterface<Autoplay> {};

TEST_P(AutoplayTest, ComputerPlaysItselfWithLegalMovesOnly) {
  const Autoplay& game = GetParam();
  SetPlayers(true, true);
  if (*game.fen) SetPosition(game.fen);
  Level = game.level;
  const TSchachbrett start = Board;
  const TZug startZug = notation_->Partie.Zug;
  constexpr size_t MoveLimit = 120;

  static int searches;
  searches = 0;
  Shell.ShowStopButton = [](bool visible) { searches += visible ? 1 : 0; };
  // Settled: no search running and every report handled.
  auto settled = [&] { return !IsThinking() && window_->Reports == searches; };
  auto decided = [] { return ThinkThread && ThinkThread->Finished() && ThinkThread->GameDecided; };

  // The other side has just moved: the first hand-over starts the computer.
  PlayerToMove = int16_t(1 - PlayerToMove);
  TurnDone = true;
  ASSERT_TRUE(RunUntil([&] {
    // At the limit the players become humans: the search under way is the last.
    if (Shown2D().size() >= MoveLimit) SetPlayers(false, false);
    return (Shown2D().size() >= MoveLimit || decided()) && settled();
  }, 60000));
  if (*game.end) {
    ASSERT_TRUE(decided());
    EXPECT_TRUE(Shown(game.end));
    // Mate or stalemate stops the game: nothing more is handed over.
    const size_t moves = Shown2D().size();
    for (int i = 0; i < 50; ++i) {
      Pump();
      GameTick();
    }
    EXPECT_EQ(Shown2D().size(), moves);
    EXPECT_FALSE(TurnDone);
    EXPECT_FALSE(IsThinking());
  } else if (!decided()) {
    EXPECT_GE(Shown2D().size(), MoveLimit);
  }

  // The move list and the 2D board followed every move.
  EXPECT_EQ(size_t(MoveCount(*notation_)), Shown2D().size());
  EXPECT_EQ(notation_->CurPos, Board);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  for (int s = 0; s < 64; ++s) {
    const int m = SquareToMailbox(uint8_t(s));
    EXPECT_EQ(shown[m], Board[m]) << SquareNames[s];
  }
  ExpectLegalReplay(start, startZug);
}

INSTANTIATE_TEST_SUITE_P(
    Games, AutoplayTest,
    ::testing::Values(
        // To mate, stalemate or the move limit.
        Autoplay{"FromTheStart", "", 1, ""},
        // White mates at once; Black, the computer, finds no move.
        Autoplay{"BackRankMate", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 2, "Bob is checkmate!"},
        // A lone king against king and queen.
        Autoplay{"QueenEnding", "8/8/8/4k3/8/8/8/3QK3 w - - 0 1", 2, ""}),
    [](const ::testing::TestParamInfo<Autoplay>& info) { return std::string(info.param.name); });

TEST_F(ThinkTest, HintShowsTheMoveAndRestoresEverything) {
  // White, a human, is in check and asks for a hint.
  SetPosition("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  InCheck = true;
  const TSchachbrett before = Board;
  static TSchachbrett duringHint;
  Scene.WaitRendering = [](int32_t) { duringHint = Board; };
  const int reports = window_->Reports;

  StartThinking(true, false, false);
  ASSERT_TRUE(WaitForReport(reports));

  EXPECT_NE(duringHint, before) << "the hint move was shown";
  ASSERT_EQ(Shown2D().size(), 1u);
  EXPECT_EQ(Board, before);
  EXPECT_TRUE(InCheck);
  EXPECT_EQ(EngineSide, White);
  EXPECT_EQ(MoveCount(*notation_), 0);
  EXPECT_FALSE(TurnDone);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  EXPECT_EQ(shown, before);
  EXPECT_TRUE(brett_->Ziehenmoeglich()) << "the human can move after the hint";
  EXPECT_TRUE(notation_->Enabled());
  // The human's real move still works afterwards.
  EXPECT_TRUE(PlayHumanMoveText("e1e2"));
}

TEST_F(ThinkTest, CheckingMoveShowsCheckAndTheHumanIsMated) {
  engine_ = std::make_unique<NullEngine>();
  Pretend3D();
  SetPlayers(false, true);
  SetPosition("r5k1/8/8/8/8/8/6PP/7K b - - 0 1");
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  ASSERT_TRUE(WaitForReport(reports));
  ASSERT_FALSE(ScreenTexts().empty());
  const engine::TScreenText& check = *ScreenTexts().front();
  EXPECT_EQ(check.TextInfo.Text, "Check");
  EXPECT_EQ(check.TextInfo.FontColour, int32_t(vcl::clWhite));
  EXPECT_EQ(check.TextInfo.ShadowColour, int32_t(vcl::RGB(48, 48, 48)));
  vcl::TBitmap plain;  // the text alone: the icon widens it
  ASSERT_TRUE(engine::TheEngine->MakeTxtBmp(check.TextInfo, plain));
  EXPECT_EQ(check.BitmapWidth, plain.Width() + IconSize);
  EXPECT_EQ(Board[21], -Rook);

  // The hand-over to the human finds him mated.
  ASSERT_TRUE(RunUntil([] { return ScreenTexts().size() >= 2; }));
  ASSERT_EQ(ScreenTexts().size(), 2u);
  EXPECT_EQ(ScreenTexts()[1]->TextInfo.Text, "Alice is checkmate!");
  EXPECT_EQ(PlayerToMove, 0);
}

TEST_F(ThinkTest, StalemateOnTheComputersTurnIsADrawAndStopsTheGame) {
  SetPlayers(false, true);
  SetPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  const TSchachbrett before = Board;
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_TRUE(Shown("The game is a draw!"));
  EXPECT_TRUE(ThinkThread->GameDecided);
  EXPECT_FALSE(TurnDone);
  for (int i = 0; i < 30; ++i) {
    Pump();
    GameTick();
  }
  EXPECT_EQ(window_->Reports, reports + 1);
  EXPECT_EQ(Board, before);
  EXPECT_EQ(MoveCount(*notation_), 0);
}

TEST_F(ThinkTest, RefusedBookMoveFallsBackToSearch) {
  WriteBook({{35, 65}});  // e2-e5 is no move
  SetPlayers(true, false);
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  ASSERT_TRUE(WaitForReport(reports)) << "the search ran and reported";
  EXPECT_FALSE(BookOpen);
  ASSERT_EQ(MoveCount(*notation_), 1);
  const TZug& played = notation_->Root->First->Zug;
  EXPECT_FALSE(played.From == 35 && played.To == 65);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ThinkTest, BookDoubleStepLeavesTheEnPassantSquareForTheReply) {
  SetPlayers(true, false);
  SetPosition("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  WriteBook({{35, 55}});  // e2-e4
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  EXPECT_EQ(window_->Reports, reports) << "a book move needs no search";
  EXPECT_EQ(Board[55], Pawn);
  EXPECT_EQ(PlyEnPassant[Ply], 45);
  ASSERT_EQ(MoveCount(*notation_), 1);
  EXPECT_EQ(notation_->Root->First->Zug.EnPassant, 45);
  EXPECT_TRUE(TurnDone);

  ASSERT_TRUE(RunUntil([] { return !TurnDone; }));
  ASSERT_TRUE(PlayHumanMove(54, 45, 0, true)) << "d4xe3 en passant";
  EXPECT_EQ(Board[45], -Pawn);
  EXPECT_EQ(Board[55], 0);
  EXPECT_EQ(notation_->CurNode->Zug.EnPassantTaken, 55);
  TSchachbrett shown;
  brett_->GetStellung(shown);
  EXPECT_EQ(shown[55], 0);
  EXPECT_EQ(shown[45], -Pawn);
}

TEST_F(ThinkTest, StopEndsTheSearchWithTheBestMoveSoFar) {
  SetPlayers(true, false);
  Level = 9;
  const TSchachbrett start = Board;
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(IsThinking()) << "level 9 takes longer than this";
  StopThinking();
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_EQ(MoveCount(*notation_), 1);
  ASSERT_TRUE(RunUntil([] { return PlayerToMove == 1; })) << "the turn goes to the human";
  ExpectLegalReplay(start, InitialZug());
}

TEST_F(ThinkTest, GameCommandsAreRefusedWhileThinking) {
  SetPlayers(true, false);
  Level = 9;
  const int reports = window_->Reports;

  StartThinking(false, false, false);
  ASSERT_TRUE(IsThinking());
  TThinkThread* searching = ThinkThread;
  EXPECT_FALSE(TryMove(35, 55, true, -1));
  EXPECT_FALSE(PlayHumanMoveText("e2e4"));
  NewGame();
  StartThinking(true, false, false);
  EXPECT_EQ(ThinkThread, searching);

  StopThinking();
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_EQ(MoveCount(*notation_), 1) << "the computer's move, no new game";
}

TEST_F(ThinkTest, ShutdownDuringASearchNeitherHangsNorPlays) {
  SetPlayers(true, false);
  Level = 9;
  const TSchachbrett start = Board;
  Shell.IsQuitting = [] { return true; };

  StartThinking(false, false, false);
  ASSERT_TRUE(IsThinking());
  FreeThinkThread();  // terminates, waits and serves the final report meanwhile
  EXPECT_EQ(ThinkThread, nullptr);
  EXPECT_EQ(Board, start);
  EXPECT_EQ(MoveCount(*notation_), 0);
}

TEST_F(ThinkTest, ResultCountsAsThinkingUntilItsReportIsHandled) {
  // The mate test waits for its thread, which then blocks in its report until the GUI
  // serves it; until then the next search and every game command wait their turn.
  SetPosition("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  Level = 1;
  StartThinking(true, true, true);
  EXPECT_FALSE(ThinkThread->GameDecided) << "the king can take the rook";
  EXPECT_FALSE(notation_->Enabled());
  StopThinking();  // a stop after the end changes nothing
  TThinkThread* mateTest = ThinkThread;
  EXPECT_TRUE(IsThinking());
  StartThinking(true, false, false);
  EXPECT_EQ(ThinkThread, mateTest) << "refused";

  const int reports = window_->Reports;
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_FALSE(IsThinking());
  EXPECT_TRUE(notation_->Enabled()) << "the mate test gave the move list back";
  StartThinking(true, false, false);
  ASSERT_TRUE(WaitForReport(reports + 1));
  EXPECT_EQ(MoveCount(*notation_), 0) << "a hint plays nothing";
  EXPECT_TRUE(notation_->Enabled());
}

TEST_F(ThinkTest, NewGameWaitsForTheComputersMoveThatIsNotYetPlayed) {
  SetPlayers(true, false);
  Level = 1;
  StartThinking(false, false, false);
  // The search ends; its report stays unserved while no messages are handled.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ThinkThread->Finished() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(ThinkThread->Finished());
  EXPECT_TRUE(IsThinking());
  NewGame();
  EXPECT_FALSE(PlayHumanMoveText("e2e4"));

  const int reports = window_->Reports;
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_EQ(MoveCount(*notation_), 1) << "the computer's move, in the game it was found for";
  EXPECT_NE(Board, InitialBoard);
}

TEST_F(ThinkTest, ShutdownWhileTheResultIsShownNeitherHangsNorLosesTheObject) {
  // The window closes during the hint's pause: the thread is blocked in its report, whose
  // handler is still running further up the stack.
  static bool freedDuringHint;
  freedDuringHint = false;
  Scene.WaitRendering = [](int32_t) {
    FreeThinkThread();
    freedDuringHint = ThinkThread == nullptr;
  };
  const TSchachbrett before = Board;
  const int reports = window_->Reports;
  StartThinking(true, false, false);
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_TRUE(freedDuringHint);
  EXPECT_EQ(Board, before) << "the hint was still taken back";
  EXPECT_FALSE(IsThinking());

  // The released object goes with the next search.
  Scene.WaitRendering = [](int32_t) {};
  StartThinking(true, false, false);
  ASSERT_TRUE(WaitForReport(reports + 1));
  EXPECT_EQ(Board, before);
}

TEST_F(ThinkTest, ThreadObjectNeverStartedIsFreedWithoutSearching) {
  ThinkThread = new TThinkThread(window_->Handle());
  const int reports = window_->Reports;
  FreeThinkThread();
  Pump();
  EXPECT_EQ(window_->Reports, reports);
}

}  // namespace
}  // namespace korvane::chess::testing
