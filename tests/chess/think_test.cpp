// The computer's move: whole games, hints, check, mate and stalemate, the opening book, the
// stop button, and the thread's hand-over with the GUI thread (no deadlock in any of them).
#include <gtest/gtest.h>

#include <ostream>

#include "effects/sprite.h"
#include "game_fixture.h"
#include "null_engine.h"
#include "platform/vcl/graphics.h"
#include "tests/support/held_engine_clock.h"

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
  // Decided: mate or a draw announced, by a search or at the hand-over to a side left no move.
  auto decided = [] { return GameEnded; };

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

// The moves of a PGN text, after its tags, with every run of blanks and line breaks one blank.
std::string Movetext(const std::string& pgn) {
  const size_t start = pgn.find("\r\n\r\n");
  std::string out;
  for (size_t i = start == std::string::npos ? 0 : start; i < pgn.size(); ++i) {
    const char c = pgn[i];
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A game that ends by play: who moves first, the announcement, and the record written.
struct GameEnd {
  const char* name;
  const char* fen;
  const char* humanMove;  // White's, a human's; empty: Black, the computer, moves first
  const char* announcement;
  const char* result;
  const char* movetext;  // the PGN's moves
};

void PrintTo(const GameEnd& game, std::ostream* os) { *os << game.name; }

class GameEndTest : public ThinkTest, public ::testing::WithParamInterface<GameEnd> {};

TEST_P(GameEndTest, MateOrStalemateEndsTheGameOnTheBoardTheClocksAndInThePGN) {
  const GameEnd& game = GetParam();
  SetPlayers(false, true);
  SetPosition(game.fen);
  if (*game.humanMove)
    ASSERT_TRUE(PlayHumanMoveText(game.humanMove));
  else
    StartThinking(false, false, false);
  ASSERT_TRUE(RunUntil([] { return GameEnded && !IsThinking(); }));
  EXPECT_TRUE(Shown(game.announcement));

  // The record: the result in the header and after the moves, mate marked on the last move.
  EXPECT_EQ(notation_->Partie.Header.Result, game.result);
  std::string pgn;
  notation_->GetPGNText(pgn);
  EXPECT_NE(pgn.find(std::string("[Result \"") + game.result + "\"]"), std::string::npos) << pgn;
  EXPECT_EQ(Movetext(pgn), game.movetext);

  // Both clocks stand, the board takes no move, and the computer plays nothing more.
  const TDateTime white = WhiteTime, black = BlackTime;
  const TSchachbrett final = Board;
  const size_t messages = Messages().size();
  const int reports = window_->Reports;
  StartThinking(false, false, false);
  StartThinking(true, false, false);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Pump();
    GameTick();
  }
  EXPECT_EQ(WhiteTime, white);
  EXPECT_EQ(BlackTime, black);
  EXPECT_FALSE(brett_->Ziehenmoeglich());
  EXPECT_FALSE(IsThinking());
  EXPECT_EQ(window_->Reports, reports);
  EXPECT_EQ(Messages().size(), messages);
  EXPECT_EQ(Board, final);
}

INSTANTIATE_TEST_SUITE_P(
    Games, GameEndTest,
    ::testing::Values(
        GameEnd{"HumanMates", "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8",
                "Bob is checkmate!", "1-0", "1.Ra8# 1-0"},
        // The hand-over to the human finds him mated.
        GameEnd{"ComputerMates", "r5k1/8/8/8/8/8/6PP/7K b - - 0 1", "", "Alice is checkmate!",
                "0-1", "1...Ra1# 0-1"},
        GameEnd{"HumanStalemates", "7k/5Q2/8/6K1/8/8/8/8 w - - 0 1", "g5g6",
                "The game is a draw!", "1/2-1/2", "1.Kg6 1/2-1/2"}),
    [](const ::testing::TestParamInfo<GameEnd>& info) { return std::string(info.param.name); });

TEST_F(ThinkTest, AnEndedGameStaysEndedWhenSteppedBackUntilANewGame) {
  SetPlayers(false, true);
  SetPosition("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
  ASSERT_TRUE(PlayHumanMoveText("a1a8"));
  ASSERT_TRUE(RunUntil([] { return GameEnded && !IsThinking(); }));

  // Stepping back only shows the earlier position: the game stays ended, its clocks stand (a
  // day on their starts would show on a running one) and the board takes no move there.
  const TDateTime white = WhiteTime, black = BlackTime;
  WhiteClockStart = BlackClockStart = Now() - 1;
  notation_->MoveBack();
  EXPECT_TRUE(GameEnded);
  GameTick();
  EXPECT_EQ(WhiteTime, white);
  EXPECT_EQ(BlackTime, black);
  EXPECT_FALSE(brett_->Ziehenmoeglich());
  EXPECT_EQ(notation_->Partie.Header.Result, "1-0");

  // A new game lets play go on.
  NewGame();
  EXPECT_FALSE(GameEnded);
}

// A book of one line that comes back to its start: Nf3 Nf6 Ng1 Ng8, again and again.
void WriteCircularBook(const std::filesystem::path& folder) {
  const std::pair<int32_t, int32_t> moves[] = {{27, 46}, {97, 76}, {46, 27}, {76, 97}};
  std::vector<TBookRecord> records(4);
  for (int i = 0; i < 4; ++i) {
    records[i].Name = "circle";
    TBookContinuation& c = records[i].Continuations[records[i].Count++];
    c.From = uint8_t(ToBookSquare(moves[i].first));
    c.To = uint8_t(ToBookSquare(moves[i].second));
    c.Next = int16_t((i + 1) % 4);
    c.Mark = BookRegular;
  }
  int error = 0;
  ASSERT_TRUE(WriteBookFile((folder / BookFileBaseName).string(), records, error)) << error;
}

TEST_F(ThinkTest, AutoplayEndsDrawnWhenAPositionStandsForTheFifthTime) {
  WriteCircularBook(home_);
  Scene.UseOpenLib = [] { return true; };
  OpenBookOpen();
  ASSERT_TRUE(BookOpen);
  SetPlayers(true, true);
  // The other side has just moved: the first hand-over starts the computer.
  PlayerToMove = 1;
  TurnDone = true;
  ASSERT_TRUE(RunUntil([] { return GameEnded && !IsThinking(); }));

  // The start position stood after plies 0, 4, 8, 12 and 16.
  EXPECT_EQ(MoveCount(*notation_), 16);
  EXPECT_TRUE(Shown("The game is a draw!"));
  EXPECT_EQ(notation_->Partie.Header.Result, "1/2-1/2");
  std::string pgn;
  notation_->GetPGNText(pgn);
  EXPECT_EQ(Movetext(pgn),
            "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.Nf3 Nf6 6.Ng1 Ng8 7.Nf3 Nf6 8.Ng1 Ng8 "
            "1/2-1/2");
  for (int i = 0; i < 20; ++i) {
    Pump();
    GameTick();
  }
  EXPECT_EQ(MoveCount(*notation_), 16);
  // People at the board decide for themselves.
  SetPlayers(false, true);
  EXPECT_FALSE(IsAutomaticDraw());
}

TEST_F(ThinkTest, AutoplayEndsDrawnAfterSeventyFiveMovesWithoutCaptureOrPawnMove) {
  // The kings walk rings of 8 and 7 squares: no position comes back often enough to end the
  // game sooner.
  const char* const whiteRing[] = {"a1", "b1", "c1", "c2", "c3", "b3", "a3", "a2"};
  const char* const blackRing[] = {"h8", "g8", "f8", "f7", "g6", "h6", "h7"};
  SetPlayers(false, false);
  SetPosition("7k/8/8/8/8/8/8/K7 w - - 0 1");
  for (int ply = 0; ply < 149; ++ply) {
    const int n = ply / 2;
    const std::string move = ply % 2 == 0
                                 ? std::string(whiteRing[n % 8]) + whiteRing[(n + 1) % 8]
                                 : std::string(blackRing[n % 7]) + blackRing[(n + 1) % 7];
    ASSERT_TRUE(PlayHumanMoveText(move)) << "ply " << ply + 1 << ": " << move;
    GameTick();
  }
  SetPlayers(true, true);
  EXPECT_FALSE(IsAutomaticDraw()) << "74 and a half moves";

  // Black's 75th move, the computer's, ends the game.
  const int reports = window_->Reports;
  StartThinking(false, false, false);
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_EQ(MoveCount(*notation_), 150);
  EXPECT_TRUE(GameEnded);
  EXPECT_TRUE(Shown("The game is a draw!"));
  EXPECT_EQ(notation_->Partie.Header.Result, "1/2-1/2");
  EXPECT_FALSE(TurnDone);
}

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
  // The check's text must still stand when the test reads it, however slow the passes.
  const korvane::test::HeldEngineClock held;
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
  EXPECT_EQ(GamePosition(), start) << "the game's position, not the search's working one";
  StopThinking();
  ASSERT_TRUE(WaitForReport(reports));
  EXPECT_EQ(MoveCount(*notation_), 1);
  ASSERT_TRUE(RunUntil([] { return PlayerToMove == 1; })) << "the turn goes to the human";
  ExpectLegalReplay(start, InitialZug());
  EXPECT_EQ(GamePosition(), Board) << "no search runs: the board itself";
  EXPECT_NE(GamePosition(), start);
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
  ASSERT_TRUE(korvane::test::WaitUntil([] { return ThinkThread->Finished(); }, std::chrono::seconds(20),
                                        std::chrono::milliseconds(1)));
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
