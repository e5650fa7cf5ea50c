// Saved games on a running 2D game: the automatic save at the hand-over, saving and loading
// through the real routines, the files that must be refused with the game left as it was, and
// the move list's own errors for moves it cannot read.
#include "app/game_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "tests/chess/game_fixture.h"
#include "tests/support/squeezed.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;
using namespace korvane::chess;
using chess::testing::GameFixture;
using chess::testing::MoveCount;
using chess::testing::PlayHumanMoveText;

// Gives each test a running game and a home folder in which saved games are written and read as
// raw bytes. Tests play moves or build a file with File, change single bytes, load it through
// LoadGame, and then check the global game state, the move list text and the messages shown. The
// byte offsets in the tests rest on one layout: 775 fixed bytes plus the N bytes of the move text,
// which start at byte 260.
class GameFilesTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The tests search the move list for English piece letters such as "Qh4#" and "Nc6", so the
    // notation must write those.
    notation_->SetEnglish(true);
    Players[0].Name = "White";
    Players[1].Name = "Black";
  }
  void TearDown() override {
    // The write limit is a global. Left set, it would make saves in later tests fail too, so it is
    // cleared before the base fixture is torn down.
    FailWriteAfterBytes = -1;
    GameFixture::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
    // statement, so the file is complete before a test loads it, and an existing file of that name
    // is replaced.
    std::ofstream(home_ / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so callers check the size or decode the
  // result before they index into it.
  std::string Read(const std::string& name) {
    std::ifstream in(home_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string PGN() {
    std::string text;
    notation_->GetPGNText(text);
    return text;
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The tick after each move
  // hands the turn over, which the next move in the list needs.
  void Play(std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
      ASSERT_TRUE(PlayHumanMoveText(m)) << m;
      GameTick();
    }
  }
  // A sound file of a record with the given PGN text and clocks.
  static std::string File(const std::string& pgn, double whiteTime = 0.01, double blackTime = 0.02) {
    TSavedGame g;
    g.Comment = "stored";
    g.PGNText = pgn;
    // The colours are stored the wrong way round on purpose, -1 for the first player and 1 for the
    // second. A load that trusted them would fail the tests which expect the colour to follow the
    // player's place.
    g.Players = {TPlayer{"Alice", false, -1}, TPlayer{"Bob", false, 1}};
    g.WhiteTime = whiteTime;
    g.BlackTime = blackTime;
    return EncodeSavedGame(g);
  }
};

TEST_F(GameFilesTest, AutomaticSaveAtTheHandOverHasTheExactBytes) {
  InstallSaveGame();
  Scene.UseAutoSave = [] { return true; };
  Play({"e2e4"});
  const std::string bytes = Read("autosave.sav");
  // The size is checked first because N is unsigned: with fewer than 775 bytes the subtraction
  // below would wrap to a huge number.
  ASSERT_GE(bytes.size(), 775u);
  const std::size_t N = bytes.size() - 775;
  // Byte 0 is the length of the comment, whose text fills the rest of the first 256 bytes.
  EXPECT_EQ(bytes[0], 0) << "an empty comment";
  int32_t n = -1;
  // The length of the move text is a 32-bit integer at byte 256. It is copied out because the
  // buffer promises no alignment for an int32_t.
  std::memcpy(&n, bytes.data() + 256, 4);
  EXPECT_EQ(n, int32_t(N));
  EXPECT_NE(bytes.substr(260, N).find("1.e4"), std::string::npos) << bytes.substr(260, N);
  // A player takes 44 bytes: a length byte, 40 bytes of name padded with zeros, the computer flag
  // at 41 and a 16-bit colour at 42. Here 1 + 5 + 35 gives the first 41, and "\0\x01\0" is a human
  // with colour 1, low byte first.
  EXPECT_EQ(bytes.substr(260 + N, 44), std::string("\x05White") + std::string(35, '\0') + std::string("\0\x01\0", 3));
  // The literal is split because B is a hex digit, and "\x05Black" would take it into the escape.
  EXPECT_EQ(bytes.substr(304 + N, 41), std::string("\x05" "Black") + std::string(35, '\0'));
  // The second player's flag lies at 304 + 41 = 345, followed by colour -1 as two 0xFF bytes.
  EXPECT_EQ(bytes.substr(345 + N, 3), std::string("\0\xFF\xFF", 3));
  // After White's move the save already names the next player: player 1 is to move here, and the
  // side in the next check is -1. The save therefore comes after the turn has changed hands.
  EXPECT_EQ(bytes.substr(348 + N, 2), std::string("\x01\0", 2));
  EXPECT_EQ(bytes.substr(350 + N, 2), std::string("\xFF\xFF", 2));
}

TEST_F(GameFilesTest, FailedAutomaticSaveSwitchesItOffWithALogLine) {
  // A static can be used by the lambdas without a capture. It is assigned on its own line because
  // a static's initializer would run only once if the test were repeated in one process.
  static bool autoSave;
  autoSave = true;
  InstallSaveGame();
  Scene.UseAutoSave = [] { return autoSave; };
  Scene.SetUseAutoSave = [](bool on) { autoSave = on; };
  // A directory of the same name makes the save fail.
  fs::create_directories(home_ / "autosave.sav");  // in the way of the file
  ::testing::internal::CaptureStderr();
  Play({"e2e4"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(autoSave);
  EXPECT_NE(log.find("The game could not be saved as \"autosave\""), std::string::npos) << log;
  EXPECT_TRUE(Messages().empty()) << "the automatic save shows nothing";
}

TEST_F(GameFilesTest, AutomaticSaveAfterTheComputersReplyLoadsBack) {
  SetPlayers(false, true);
  InstallSaveGame();
  Scene.UseAutoSave = [] { return true; };
  ASSERT_TRUE(PlayHumanMoveText("e2e4"));
  const int reports = window_->Reports;
  ASSERT_TRUE(WaitForReport(reports)) << "the computer answers";
  // The report alone does not end the turn. The test waits until the human is to move and no turn
  // is pending, so that the board copied below is the one after the hand-over.
  ASSERT_TRUE(chess::testing::RunUntil([] { return PlayerToMove == 0 && !TurnDone; }));
  ASSERT_EQ(MoveCount(*notation_), 2);
  const TSchachbrett board = Board;
  ASSERT_TRUE(fs::exists(home_ / "autosave.sav"));

  // A new game clears the board and moves, so what is compared after the load can only have come
  // from the file.
  chess::NewGame();
  ASSERT_TRUE(LoadGame("autosave.sav"));
  EXPECT_EQ(Board, board);
  EXPECT_EQ(PlayerToMove, 0);
  EXPECT_EQ(SideToMove, White);
  EXPECT_FALSE(Players[0].IsComputer);
  EXPECT_TRUE(Players[1].IsComputer);
  EXPECT_TRUE(Messages().empty());
}

// The player's move mates or stalemates the computer: the game ends at the hand-over without a
// search, the automatic save holds it with its result, and the clocks stand.
TEST_F(GameFilesTest, AMoveThatEndsTheGameAgainstTheComputerIsSavedWithItsResult) {
  // Times are counted in days, so a minute is 60 of the day's 86400 seconds.
  constexpr TDateTime Minute = 60.0 / 86400;
  struct Case {
    const char* name;
    const char* fen;
    bool whiteComputer;
    const char* move;
    const char* text;
    const char* ending;
  };
  const Case cases[] = {
      {"mate", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", true, "d8h4",
       "White is checkmate!", "Qh4# 0-1"},
      {"stalemate", "7k/4Q3/6K1/8/8/8/8/8 w - - 0 1", false, "e7f7", "The game is a draw!", "Qf7 1/2-1/2"},
  };
  InstallSaveGame();
  Scene.UseAutoSave = [] { return true; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chess::NewGame();
    // Without this, the file of the previous case could be decoded in place of one that was never
    // written.
    fs::remove(home_ / "autosave.sav");
    Messages().clear();
    // The computer plays the side that is to be mated or stalemated, so the human makes the last
    // move. In the first case White is the computer and Black plays Qh4.
    SetPlayers(c.whiteComputer, !c.whiteComputer);
    Players[0].Name = "White";
    Players[1].Name = "Black";
    SetPosition(c.fen);
    ASSERT_TRUE(PlayHumanMoveText(c.move));
    GameTick();
    EXPECT_TRUE(GameEnded);
    EXPECT_FALSE(IsThinking()) << "the ended game is searched";
    EXPECT_TRUE(Shown(c.text));

    TSavedGame saved;
    std::string problem;
    ASSERT_TRUE(DecodeSavedGame(Read("autosave.sav"), saved, problem)) << problem;
    EXPECT_NE(korvane::test::Squeezed(saved.PGNText).find(c.ending), std::string::npos) << saved.PGNText;

    // A minute passes on each clock's reference: neither takes it.
    const TDateTime white = WhiteTime, black = BlackTime;
    WhiteClockStart -= Minute;
    BlackClockStart -= Minute;
    GameTick();
    EXPECT_EQ(WhiteTime, white);
    EXPECT_EQ(BlackTime, black);
    FreeThinkThread();
  }
}

TEST_F(GameFilesTest, SavedGameLoadsBackToItsPosition) {
  Play({"e2e4", "e7e5", "g1f3"});
  const TSchachbrett board = Board;
  const std::string pgn = PGN();
  std::string comment;
  // The comment has 300 characters, more than its length byte and 255-byte field can hold, so the
  // checks below expect only the first 255.
  for (int i = 0; i < 300; ++i) comment += char('a' + i % 26);
  std::string name, message, error;
  // The typed extension is not kept: "Partie 1.xyz" becomes the name "Partie 1", which is saved as
  // "Partie 1.sav".
  ASSERT_TRUE(GameNameFromTyped("Partie 1.xyz", name, message));
  ASSERT_TRUE(SaveGame(name, comment, error)) << error;
  ASSERT_TRUE(fs::exists(home_ / "Partie 1.sav"));

  // The call both returns the lines to show and fills the global FileList, and the two are checked
  // against each other.
  const std::vector<std::string> lines = ListGameFiles("sav");
  ASSERT_EQ(FileList.size(), 1u);
  EXPECT_EQ(FileList[0].Comment, comment.substr(0, 255));
  EXPECT_EQ(lines[0].substr(0, 15), "Partie 1.sav : ");
  // The last 259 characters are four spaces and the 255 kept characters of the comment.
  EXPECT_EQ(lines[0].substr(lines[0].size() - 259), "    " + comment.substr(0, 255));

  chess::NewGame();
  ASSERT_EQ(MoveCount(*notation_), 0);
  // Set by hand so that the check after the load shows the load itself clearing it.
  GameStarted = true;
  ASSERT_TRUE(LoadGame("Partie 1.sav"));
  EXPECT_EQ(Board, board);
  EXPECT_EQ(SideToMove, Black);
  EXPECT_EQ(PlayerToMove, 1);
  EXPECT_EQ(PGN(), pgn);
  EXPECT_FALSE(GameStarted);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(GameFilesTest, EmptyMoveListLoadsTheStartPositionWithTheStoredClocks) {
  Play({"d2d4"});
  // With no move text N is 0, so the file is just the 775 fixed bytes. The clocks are a quarter
  // and a half of a day.
  const std::string bytes = File("", 0.25, 0.5);
  ASSERT_EQ(bytes.size(), 775u);
  Write("empty.sav", bytes);
  ASSERT_TRUE(LoadGame("empty.sav"));
  EXPECT_EQ(Board, InitialBoard);
  EXPECT_EQ(SideToMove, White);
  EXPECT_EQ(PlayerToMove, 0);
  EXPECT_EQ(WhiteTime, 0.25);
  EXPECT_EQ(BlackTime, 0.5);
  EXPECT_EQ(MoveCount(*notation_), 0);
}

TEST_F(GameFilesTest, TagsAndCommentsKeepTheirLettersAndCastlingIsRead) {
  const std::string pgn =
      "[Event \"Club\"]\n[Site \"Stockholm\"]\n[Date \"2026.01.02\"]\n[Round \"1\"]\n"
      "[White \"Olof\"]\n[Black \"Bo\"]\n[Result \"*\"]\n\n"
      "1. e4 e5 2. Nf3 {a good move for both} Nc6 (2... d6 {also good}) 3. Bc4 Bc5 4. o-o *\n";
  std::string bytes = File(pgn);
  // The move text ends at 260 + N, and the first player's computer flag comes after the 41 bytes
  // of the name.
  bytes[260 + pgn.size() + 41] = 1;  // White was the computer
  Write("club.sav", bytes);
  ASSERT_TRUE(LoadGame("club.sav"));
  // Board squares are numbered with a border, so g1 is 27 and f1 is 26, where king and rook stand
  // after castling short.
  EXPECT_EQ(Board[27], King) << "o-o was read as castling";
  EXPECT_EQ(Board[26], Rook);
  // Seven half-moves of the main line. The variation 2... d6 is kept in the text but not counted.
  EXPECT_EQ(MoveCount(*notation_), 7);
  const std::string text = PGN();
  for (const char* kept : {"[Site \"Stockholm\"]", "[White \"Olof\"]", "[Black \"Bo\"]", "a good move for both", "also good"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  // Under the default rules the players get the names of their sides, neither the file's Alice and
  // Bob nor the names in the tags, which stay in the move list.
  EXPECT_EQ(Players[0].Name, "White");
  EXPECT_EQ(Players[1].Name, "Black");
  EXPECT_EQ(Players[0].Colour, White);
  EXPECT_EQ(Players[1].Colour, Black);
  EXPECT_TRUE(Players[0].IsComputer);
  EXPECT_FALSE(Players[1].IsComputer);
  EXPECT_EQ(SideToMove, Black);
  EXPECT_EQ(PlayerToMove, 1);
}

TEST_F(GameFilesTest, OlderBuildKeepsTheStoredNames) {
  Write("names.sav", File("1. e4 *"));
  TLoadRules rules;
  rules.RenamePlayers = false;
  rules.RealignFigures = false;
  static int realigned;
  realigned = 0;
  Scene.RealignFigures = [](bool) { ++realigned; };
  ASSERT_TRUE(LoadGame("names.sav", rules));
  EXPECT_EQ(Players[0].Name, "Alice");
  EXPECT_EQ(Players[1].Name, "Bob");
  EXPECT_EQ(Players[0].Colour, White) << "the colours follow the player's place";
  EXPECT_EQ(realigned, 0);
  // The same file under the default rules shows that the names and the missing realignment above
  // came from the rules and not from the file.
  ASSERT_TRUE(LoadGame("names.sav"));
  EXPECT_EQ(Players[0].Name, "White");
  EXPECT_GT(realigned, 0);
}

TEST_F(GameFilesTest, LoadLeavesSetUp) {
  // Set-up state is held both in these globals and in the board control. Both are switched on
  // here, since a load that cleared only one would leave the two out of step.
  SetupMode = true;
  SetupPiece = 3;
  SetupPieceChosen = true;
  brett_->SetAufbau(true);
  brett_->PieceInHand = 3;
  Write("g.sav", File("1. e4 *"));
  ASSERT_TRUE(LoadGame("g.sav"));
  EXPECT_FALSE(SetupMode);
  EXPECT_EQ(SetupPiece, 0);
  EXPECT_FALSE(SetupPieceChosen);
  EXPECT_EQ(brett_->PieceInHand, 0);
  EXPECT_FALSE(brett_->SetupActive());
}

// Files that fail the checks: one message, and nothing of the game changes.
TEST_F(GameFilesTest, BadFilesAreRefusedWithTheGameUnchanged) {
  Play({"e2e4", "c7c5"});
  const std::string good = File("1. d4 d5 *");
  // The length of "1. d4 d5 *", which moves every field behind the move text by ten bytes.
  const std::size_t N = 10;
  // Overwrites bytes in place without changing the file's size, so a case fails on the field it
  // alters and not on the length check.
  auto with = [&](std::size_t at, const std::string& bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  auto int32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto real = [](double v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
  // Each case breaks one field. A text length of 1000 is allowed in itself but runs past the end,
  // so it counts as cut short, while 0x7FFFFFFF is refused as a length. The square counts begin at
  // 363 + N with four bytes each: squares 0 to 98 take 396 bytes and end where White's clock
  // starts, at 759 + N.
  struct Case {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty", "", "the file is cut short"},
      {"header", good.substr(0, 259), "the file is cut short"},
      {"tail", good.substr(0, good.size() - 1), "the file is cut short"},
      {"negative", with(256, int32(-5)), "the length of its moves is out of range"},
      {"beyond", with(256, int32(1000)), "the file is cut short"},
      {"huge", with(256, int32(0x7FFFFFFF)), "the length of its moves is out of range"},
      {"longer", good + "x", "the file is longer than its contents"},
      {"name200", with(260 + N, "\xC8"), "a player's name is longer than 40 characters"},
      {"computer2", with(301 + N, "\x02"), "a player's computer flag is neither 0 nor 1"},
      {"colour0", with(346 + N, std::string("\0\0", 2)), "a player's colour is neither 1 nor -1"},
      {"player7", with(348 + N, std::string("\x07\0", 2)), "the player to move is neither 0 nor 1"},
      {"side2", with(350 + N, std::string("\x02\0", 2)), "the side to move is neither 1 nor -1"},
      {"check5", with(352 + N, "\x05"), "the check flag is neither 0 nor 1"},
      {"ply20", with(353 + N, int32(20)), "the search depth is out of range"},
      {"engine0", with(357 + N, std::string("\0\0", 2)), "the engine's side is neither 1 nor -1"},
      {"index1001", with(359 + N, int32(1001)), "the move index is out of range"},
      {"square", with(363 + N + 4 * 55, int32(-1)), "a square's move count is negative"},
      {"nan", with(759 + N, real(std::numeric_limits<double>::quiet_NaN())), "a clock is not a finite time of zero or more"},
      {"infinite", with(767 + N, real(std::numeric_limits<double>::infinity())), "a clock is not a finite time of zero or more"},
      {"negative time", with(759 + N, real(-1)), "a clock is not a finite time of zero or more"},
      {"clock1e300", with(759 + N, real(1e300)), "White's clock (1e+300 days) is beyond any time a game can reach"},
      {"clock beyond", with(767 + N, real(SavedClockMax + 1)),
       "Black's clock (2958467 days) is beyond any time a game can reach"},
      {"square max", with(363 + N + 4 * 55, int32(0x7FFFFFFF)),
       "the move count of square 55 (2147483647) is more than a game can reach"},
      {"square beyond", with(363 + N + 4 * 98, int32(SavedSquareMovesMax + 1)),
       "the move count of square 98 (8388609) is more than a game can reach"},
  };
  fs::create_directories(home_ / "folder.sav");
  {
    const int fd = ::open((home_ / "big.sav").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The cast comes before the shift because 2 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);  // 2 GB, sparse
    ::close(fd);
  }

  const TSchachbrett board = Board;
  const std::string pgn = PGN();
  const double whiteTime = WhiteTime;
  // Runs one refused load and compares the game with the copies taken above. The message count is
  // asserted before the message is read, and a failed assertion leaves only this lambda. No tick
  // runs between loads, so White's clock can be compared exactly.
  auto expectRefused = [&](const std::string& file, const std::string& problem) {
    Messages().clear();
    EXPECT_FALSE(LoadGame(file)) << file;
    ASSERT_EQ(Messages().size(), 1u) << file;
    EXPECT_EQ(Messages()[0], LoadFailedMessage(file, problem));
    EXPECT_EQ(Board, board) << file;
    EXPECT_EQ(PGN(), pgn) << file;
    EXPECT_EQ(Players[0].Name, "White") << file;
    EXPECT_EQ(SideToMove, White) << file;
    EXPECT_EQ(WhiteTime, whiteTime) << file;
    EXPECT_TRUE(GameStarted) << file;
  };
  for (const Case& c : cases) {
    Write(std::string(c.name) + ".sav", c.bytes);
    expectRefused(std::string(c.name) + ".sav", c.problem);
  }
  expectRefused("big.sav", "the file is too large");
  expectRefused("folder.sav", "it is not a regular file");
  expectRefused("missing.sav", "the file cannot be opened (No such file or directory)");
  expectRefused("../escape.sav", "the name is not a file of the save folder");
  // Every cut of a sound file.
  for (std::size_t length = 0; length < good.size(); ++length) {
    Write("cut.sav", good.substr(0, length));
    expectRefused("cut.sav", "the file is cut short");
  }
}

// Saves whose start position the move list cannot set up: refused whole in either build's way,
// the position named by its FEN, and the game on the board kept.
TEST_F(GameFilesTest, BadStartPositionsAreRefusedWithTheGameKept) {
  Play({"e2e4", "c7c5", "g1f3", "d7d6"});
  const TSchachbrett board = Board;
  const std::string pgn = PGN();
  // 120 letters and a ten-character tail make 130 characters, past the 100 at which the message
  // shortens a position.
  const std::string longFen = std::string(120, 'x') + " w - - 0 1";
  // Each position fails for one reason. 65536 is one more than a 16-bit move number can hold, and
  // in "king left in check" White is to move while its rook already attacks the black king.
  struct Case {
    const char* name;
    std::string fen;
  } cases[] = {
      {"move number beyond", "4k3/8/8/8/8/8/8/4K3 w - - 0 65536"},
      {"side to move", "4k3/8/8/8/8/8/8/4K3 x - - 0 1"},
      {"Black's letter", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR B KQkq e3 0 1"},
      {"castling", "r3k2r/8/8/8/8/8/8/R3K2R b KQkx - 0 1"},
      {"no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"king left in check", "4k3/8/8/8/8/8/8/4R2K w - - 0 1"},
      {"text after the fields", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 x"},
      {"long", longFen},
  };
  // The first set is the default rules, the second turns renaming and realigning off. The start
  // position must be refused under both.
  for (const TLoadRules& rules : {TLoadRules{}, TLoadRules{false, false}})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Messages().clear();
      Write("start.sav", File("[SetUp \"1\"]\n[FEN \"" + c.fen + "\"]\n\n1. Kd2 *"));
      EXPECT_FALSE(LoadGame("start.sav", rules));
      // Builds the text the message should show: the first 100 characters and "..." for a longer
      // position, otherwise the whole of it.
      const std::string shown = c.fen.size() > 100 ? c.fen.substr(0, 100) + "..." : c.fen;
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], LoadFailedMessage("start.sav", "its start position cannot be set up (FEN \"" + shown + "\")"));
      EXPECT_EQ(Board, board);
      EXPECT_EQ(PGN(), pgn);
      EXPECT_EQ(PlayerToMove, 0);
      EXPECT_EQ(Players[1].Name, "Black");
      EXPECT_TRUE(GameStarted);
    }
}

// A game saved at its end (no move left for the side to move, a human or the computer) loads
// ended in either build's way: announced, its result and mate mark in the move list, the board
// taking no move, the computer not starting and the clocks standing.
TEST_F(GameFilesTest, AGameSavedAtItsEndLoadsEnded) {
  // The stored texts end in "*" and carry no mate mark, so the result and the "#" must be worked
  // out during the load.
  struct Case {
    const char* pgn;
    const char* last;    // the last move as the move list writes it
    const char* result;  // "" for a mate: the side that mates wins
  } cases[] = {
      {"1. f3 e5 2. g4 Qh4 *", "Qh4#", ""},
      {"1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7+ *", "Qxf7#", ""},
      {"[SetUp \"1\"]\n[FEN \"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1\"]\n\n1. Kg6 *", "Kg6", "1/2-1/2"},
      {"[SetUp \"1\"]\n[FEN \"8/8/8/8/6k1/8/5q2/7K b - - 0 1\"]\n\n1... Kg3 *", "Kg3", "1/2-1/2"},
  };
  for (const TLoadRules& rules : {TLoadRules{}, TLoadRules{false, false}})
    for (const Case& c : cases)
      for (const bool computerToMove : {false, true}) {
        SCOPED_TRACE(std::string(c.pgn) + (computerToMove ? ", the computer to move" : ", a human to move"));
        chess::NewGame();
        Messages().clear();
        std::string bytes = File(c.pgn);
        // The computer flag of the player to move after the moves.
        const int toMove = std::string(c.last) == "Qh4#" || std::string(c.last) == "Kg3" ? 0 : 1;
        // Player records are 44 bytes apart with the flag at 41, so for player 1 this is 85 bytes
        // past the move text.
        bytes[260 + std::strlen(c.pgn) + 44 * std::size_t(toMove) + 41] = computerToMove ? 1 : 0;
        Write("ended.sav", bytes);
        ASSERT_TRUE(LoadGame("ended.sav", rules));
        ASSERT_EQ(PlayerToMove, toMove);
        EXPECT_TRUE(GameEnded);
        const bool mate = *c.result == 0;
        // The name is read from Players after the load because it depends on the rules: "White"
        // under the default ones, "Alice" with renaming off.
        const std::string said = mate ? Players[std::size_t(toMove)].Name + " is checkmate!" : "The game is a draw!";
        EXPECT_EQ(Messages(), std::vector<std::string>{said});
        // The side to move is the one mated, so a mated player 0 gives "0-1".
        const std::string result = mate ? (toMove == 0 ? "0-1" : "1-0") : c.result;
        const std::string text = PGN();
        EXPECT_NE(text.find("[Result \"" + result + "\"]"), std::string::npos) << text;
        // Searched from the end, since only the text behind the final move is of interest.
        const std::size_t last = text.rfind(c.last);
        ASSERT_NE(last, std::string::npos) << text;
        std::string rest = text.substr(last + std::strlen(c.last));
        // isspace is undefined for negative values, so each character is made unsigned first. With
        // the white space gone, the rest must equal the result exactly, which also catches a
        // result written twice or a stray mark after a stalemate.
        rest.erase(std::remove_if(rest.begin(), rest.end(), [](char ch) { return std::isspace(static_cast<unsigned char>(ch)); }),
                   rest.end());
        EXPECT_EQ(rest, result) << text;
        EXPECT_FALSE(brett_->Ziehenmoeglich());
        // Asks for a search directly, so that the computer's refusal to start does not depend on
        // the tick.
        StartThinking(false, false, false);
        EXPECT_FALSE(IsThinking());
        // A day on the clocks' starts: a running clock would show it.
        WhiteClockStart = BlackClockStart = Now() - 1;
        GameTick();
        EXPECT_EQ(WhiteTime, 0.01);
        EXPECT_EQ(BlackTime, 0.02);
        EXPECT_FALSE(TurnDone);
      }
}

// The largest clocks and move counts a file may hold load in either build's way and the game goes
// on: the computer's reply counts on top of them, the clocks show and hold at their limit, and
// the automatic save after the player's move loads again.
TEST_F(GameFilesTest, ClocksAndMoveCountsAtTheirLimitsLoadAndPlayOn) {
  InstallSaveGame();
  Scene.UseAutoSave = [] { return true; };
  for (const TLoadRules& rules : {TLoadRules{}, TLoadRules{false, false}}) {
    chess::NewGame();
    TSavedGame g;
    g.PGNText = "1. e4 *";
    g.Players = {TPlayer{"Alice", false, 1}, TPlayer{"Bob", true, -1}};
    g.SquareMoves.fill(SavedSquareMovesMax);
    g.WhiteTime = SavedClockMax;
    g.BlackTime = SavedClockMax;
    Write("limits.sav", EncodeSavedGame(g));
    ASSERT_TRUE(LoadGame("limits.sav", rules));
    // The message is read only when the assertion fails, which is just when the list has an entry.
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    // The limit is a whole number of days, 2958466, so its time of day is midnight.
    EXPECT_EQ(white_->Caption(), "00:00:00");
    ASSERT_EQ(SideToMove, Black);

    // Read before the search starts, so that a quick answer is not missed.
    const int reports = window_->Reports;
    StartThinking(false, false, false);
    ASSERT_TRUE(WaitForReport(reports)) << "the computer answers";
    ASSERT_EQ(MoveCount(*notation_), 2);
    // The reply as the list holds it: the hand-over's end test has used the move stack since.
    TZug reply;
    ASSERT_TRUE(notation_->GetCurrentMove(reply));
    // The count of the square the piece left goes one past the file's limit, from 8388608 to
    // 8388609, a value that a load would refuse.
    EXPECT_EQ(SquareMoves[std::size_t(reply.From)], SavedSquareMovesMax + 1);

    // White's clock runs on a day past the limit while the player thinks, then the player moves.
    ASSERT_TRUE(chess::testing::RunUntil([] { return PlayerToMove == 0 && !TurnDone; }));
    WhiteClockStart -= 1;
    GameTick();
    EXPECT_EQ(WhiteTime, SavedClockMax);
    Players[1].IsComputer = false;  // the automatic save follows the hand-over to a human
    ASSERT_TRUE(PlayHumanMoveText("g1f3"));
    GameTick();
    ASSERT_EQ(MoveCount(*notation_), 3);
    chess::NewGame();
    EXPECT_TRUE(LoadGame("autosave.sav", rules));
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(MoveCount(*notation_), 3);
    EXPECT_EQ(WhiteTime, SavedClockMax);
    // The game had 8388609 here, yet the file loads with 8388608: the count is held to the limit
    // on its way through the save.
    EXPECT_EQ(SquareMoves[std::size_t(reply.From)], SavedSquareMovesMax);
  }
}

// Moves the move list cannot read: its own error, the moves before the fault kept.
TEST_F(GameFilesTest, FaultyMovesGiveTheReadersErrorAndKeepWhatWasRead) {
  // The count is in half-moves: four read moves put the fault at White's move 3, three at Black's
  // move 2. The last case starts at Black's move 7, so its fourth half-move is White's move 9.
  struct Case {
    const char* pgn;
    int moves;
    const char* where;  // the move at which reading stopped, as the message names it
  } cases[] = {
      {"1. e4 e5 2. Nf3 Ke7 3. Qxh8 *", 4, "move 3. (\"Qxh8\")"},      // an impossible move
      {"1. e4 e5 2. Nf3 {a cut comment", 3, "move 2... (\"{a\")"},     // the comment never ends
      {"1. e4 e5 2. Nf3 Nc6 3. Zz9 *", 4, "move 3. (\"Zz9\")"},        // no move at all
      {"[FEN \"4k3/8/8/8/8/8/8/4K2R b K - 0 7\"]\n\n7... Kd7 8. Kd2 Kc6 9. Rh9 *", 3, "move 9. (\"Rh9\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pgn);
    Messages().clear();
    Write("faulty.sav", File(c.pgn));
    // Unlike a damaged file, faulty moves do not make the load fail. It returns true, keeps the
    // moves before the fault and shows one message.
    EXPECT_TRUE(LoadGame("faulty.sav"));
    EXPECT_EQ(MoveCount(*notation_), c.moves);
    ASSERT_EQ(Messages().size(), 1u);
    const std::string& shown = Messages()[0];
    EXPECT_EQ(shown.rfind("Saved game \"faulty.sav\": Error reading moves.", 0), 0u) << shown;
    EXPECT_NE(shown.find(std::string("Reading stopped at ") + c.where), std::string::npos) << shown;
  }
}

TEST_F(GameFilesTest, BytesAboveAsciiReadAsCodePage1252) {
  // The signs stand in for single bytes put in below. One byte replaces one byte, so the stored
  // text length stays right.
  std::string bytes = File("[White \"M#ller\"]\n\n1. e4 {gut f#r $} *");
  std::replace(bytes.begin(), bytes.end(), '#', '\xFC');
  std::replace(bytes.begin(), bytes.end(), '$', '\x80');
  bytes[1] = '\xE9';  // the comment's first character: é
  Write("ansi.sav", bytes);
  ASSERT_TRUE(LoadGame("ansi.sav"));
  const std::string text = PGN();
  // The loaded text is compared in UTF-8, where these letters take more than one byte, so the load
  // must convert them and not just copy them.
  EXPECT_NE(text.find("[White \"Müller\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("gut für €"), std::string::npos) << text;
  ListGameFiles("sav");
  ASSERT_EQ(FileList.size(), 1u);
  EXPECT_EQ(FileList[0].Comment, "étored");
}

TEST_F(GameFilesTest, DeleteStaysInTheFolder) {
  Write("gone.sav", File(""));
  fs::create_directories(home_ / "folder.sav");
  // The name is built from the home folder's own name, so it is unlikely to meet another file in
  // the shared parent folder.
  const std::string outside = home_.filename().string() + "-outside.sav";
  std::ofstream(home_.parent_path() / outside) << "x";
  std::string error;
  EXPECT_FALSE(DeleteGame("../" + outside, error));
  // A refused delete must leave the file itself in place, not merely return false.
  EXPECT_TRUE(fs::exists(home_.parent_path() / outside));
  fs::remove(home_.parent_path() / outside);
  EXPECT_FALSE(DeleteGame("folder.sav", error));
  EXPECT_TRUE(fs::exists(home_ / "folder.sav"));
  EXPECT_TRUE(DeleteGame("gone.sav", error)) << error;
  EXPECT_FALSE(fs::exists(home_ / "gone.sav"));
  EXPECT_FALSE(DeleteGame("gone.sav", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(GameFilesTest, SaveRefusesBadNamesAndReportsFailures) {
  // Lists everything below the home folder, so a temporary file left behind by a refused save
  // would show as well.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(home_.parent_path() / home_.filename()))
      names.push_back(e.path().string());
    return names;
  };
  const std::vector<std::string> before = entries();
  std::string error;
  for (const char* bad : {"", "../x", "a/b", ".hidden"}) {
    EXPECT_FALSE(SaveGame(bad, "", error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  EXPECT_EQ(entries(), before) << "nothing was written";
  // The name "../x" would land in the parent folder, which the listing does not cover, so it is
  // checked separately.
  EXPECT_FALSE(fs::exists(home_.parent_path() / "x.sav"));
  Write("keep.sav", "old");
  // A save has at least 775 bytes, so the write breaks off part of the way through. The old file
  // must still be whole, which shows that it is not overwritten in place.
  FailWriteAfterBytes = 300;
  EXPECT_FALSE(SaveGame("keep", "", error));
  EXPECT_EQ(Read("keep.sav"), "old");
  EXPECT_EQ(SaveFailedMessage(error), "Game could not be saved\n" + error);
}

}  // namespace
}  // namespace korvane::app
