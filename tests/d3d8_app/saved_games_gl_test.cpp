// Saved games between the two programs, through their file panels: a game saved by `chess` loads
// in the older program with its players' names kept, one saved there loads in `chess` under
// "White" and "Black"; a damaged file is refused with the codec's message and the game stays;
// a picture of the position goes to the user's "Bilder"; values no game reaches are refused; a
// game saved at its end loads ended in both.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QImage>

#include <cctype>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"
#include "tests/support/squeezed.h"

namespace korvane::test {
namespace {

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using korvane::test::Squeezed;

// The record of a saved game file, decoded by the shared codec.
app::TSavedGame Decoded(const fs::path& file) {
  app::TSavedGame game;
  std::string problem;
  EXPECT_TRUE(app::DecodeSavedGame(FileText(file), game, problem)) << file << ": " << problem;
  return game;
}

// One program on the 2D board, worked through its controls.
class Player {
 public:
  explicit Player(Program& program) : p_(program) {}

  Probe Start(const std::string& settings) {
    EXPECT_TRUE(p_.Start()) << p_.Output();
    probe = p_.WaitPlaying();
    EXPECT_EQ(probe["Mode3D"], "0") << settings;
    return probe;
  }
  void ClickControl(const std::string& name) {
    const ProbedControl c = (probe = p_.ReadProbe()).controls[name];
    ASSERT_TRUE(c.found && c.visible) << name;
    p_.Click(c.centreX(), c.centreY());
  }
  void Type(const std::string& text) {
    for (char c : text) p_.Key(std::isdigit(static_cast<unsigned char>(c)) ? XK_0 + (c - '0') : XK_a + (c - 'a'));
  }
  // The message box that is open (its text holds `expected`) answered with Return. The older
  // program tells a saved game in the game's own box, known only by its caption "Korvane".
  void AnswerBox(const std::string& expected, bool ownBox = false) {
    ASSERT_TRUE(Program::WaitFor([&] { return !(probe = p_.ReadProbe()).modal.empty(); })) << "no box: " << expected;
    if (probe.modal.front().find(expected) == std::string::npos && !(ownBox && probe.modal.front() == "TForm Korvane")) {
      p_.Picture("unexpected_box");
      ADD_FAILURE() << "expected a box saying " << expected << ", found " << probe.modal.front();
    }
    p_.Key(XK_Return);
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = p_.ReadProbe()).modal.empty(); }));
  }
  void OpenFiles() {
    ASSERT_NO_FATAL_FAILURE(ClickControl("btFile"));
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = p_.ReadProbe()).controls["pFile"].visible; }))
        << "the file panel did not open";
  }
  // Saves the game under a name (a-z, 0-9) through the file panel: the name box's text (a
  // chosen file's name) struck out and the name typed in its place.
  void Save(const std::string& name, bool ownBox = false) {
    ASSERT_NO_FATAL_FAILURE(OpenFiles());
    ASSERT_NO_FATAL_FAILURE(ClickControl("Edit1"));
    std::vector<KeySym> clear{XK_End};
    clear.resize(1 + probe.controls["Edit1"].text.size(), XK_BackSpace);
    p_.TypeAtOnce(name, clear);
    ASSERT_TRUE(Program::WaitFor([&] { return (probe = p_.ReadProbe()).controls["Edit1"].text == name; }))
        << probe.controls["Edit1"].text;
    ASSERT_NO_FATAL_FAILURE(ClickControl("btSave"));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Game saved!", ownBox));
    ASSERT_TRUE(Program::WaitFor([&] { return !(probe = p_.ReadProbe()).controls["pFile"].visible; }));
  }
  // Chooses a listed file by the start of its line and loads it; the box it brings is left open.
  void Load(const std::string& start) {
    ASSERT_NO_FATAL_FAILURE(OpenFiles());
    ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p_, probe, start));
    ASSERT_NO_FATAL_FAILURE(ClickControl("btLoad"));
  }
  // A move dragged on the 2D board (White below); true once the computer has answered.
  bool Drag(const std::string& from, const std::string& to) {
    const ProbedControl board = (probe = p_.ReadProbe()).controls["Brett2D"];
    const std::size_t before = ParseMoves(probe["Moves"]).size();
    const auto at = [&](const std::string& s) {
      const int size = board.width / 8;
      return std::pair<int, int>{board.left + (s[0] - 'a') * size + size / 2, board.top + ('8' - s[1]) * size + size / 2};
    };
    p_.Drag(at(from).first, at(from).second, at(to).first, at(to).second);
    return Program::WaitFor([&] {
      probe = p_.ReadProbe();
      return ParseMoves(probe["Moves"]).size() >= before + 2 && probe["IsThinking"] == "0" &&
             probe["SideToMove"] == "1";
    });
  }

  Probe probe;

 private:
  Program& p_;
};

TEST(SavedGamesAcrossTheBuilds, NamesKeptHereRenamedThereAndDamagedFilesRefused) {
  // ---- A game saved by `chess`, its players named in the file as a user's editor might.
  Program chess("cross_chess");
  chess.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nAskLowFrameRate=0\nLevel=1\n");
  Player atChess(chess);
  atChess.Start("chess on the 2D board");
  ASSERT_TRUE(atChess.Drag("e2", "e4")) << chess.Output();
  const std::string chessMoves = atChess.probe["Moves"], chessBoard = atChess.probe["Board"];
  ASSERT_NO_FATAL_FAILURE(atChess.Save("fromchess"));
  app::TSavedGame record = Decoded(chess.Home() / "fromchess.sav");
  record.Players[0].Name = "Anna";
  record.Players[1].Name = "Boris";

  // ---- Loaded in the older program: the moves and the names are the file's.
  Program older("cross_older", "chess-d3d8");
  older.WriteSettings("[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\nLevel=1\n");
  std::ofstream(older.Home() / "fromchess.sav", std::ios::binary) << app::EncodeSavedGame(record);
  // Damaged: cut short after its comment.
  const std::string whole = app::EncodeSavedGame(record);
  std::ofstream(older.Home() / "damaged.sav", std::ios::binary) << whole.substr(0, 300);
  Player atOlder(older);
  atOlder.Start("the older program on the 2D board");
  ASSERT_NO_FATAL_FAILURE(atOlder.Load("fromchess.sav"));
  ASSERT_TRUE(Program::WaitFor([&] { return !(atOlder.probe = older.ReadProbe()).controls["pFile"].visible; }));
  EXPECT_TRUE(atOlder.probe.modal.empty()) << atOlder.probe.modal.front();
  EXPECT_EQ(atOlder.probe["Moves"], chessMoves);
  EXPECT_EQ(atOlder.probe["Board"], chessBoard);
  older.Picture("loaded");

  // The damaged file: the codec's message, and the loaded game stays.
  ASSERT_NO_FATAL_FAILURE(atOlder.Load("damaged.sav"));
  ASSERT_NO_FATAL_FAILURE(atOlder.AnswerBox("Saved game \"damaged.sav\" cannot be loaded: the file is cut short"));
  atOlder.probe = older.ReadProbe();
  EXPECT_EQ(atOlder.probe["Moves"], chessMoves);
  EXPECT_EQ(atOlder.probe["Board"], chessBoard);
  EXPECT_EQ(FileText(older.Home() / "damaged.sav"), whole.substr(0, 300)) << "the damaged file was changed";
  if (atOlder.probe.controls["pFile"].visible) atOlder.ClickControl("btFileClose");
  ASSERT_TRUE(Program::WaitFor([&] { return !(atOlder.probe = older.ReadProbe()).controls["pFile"].visible; }));

  // One move more, saved here: the names stay the loaded file's.
  ASSERT_TRUE(atOlder.Drag("d2", "d4")) << older.Output();
  const std::string olderMoves = atOlder.probe["Moves"];
  ASSERT_NO_FATAL_FAILURE(atOlder.Save("fromolder", true));
  const app::TSavedGame saved = Decoded(older.Home() / "fromolder.sav");
  EXPECT_EQ(saved.Players[0].Name, "Anna");
  EXPECT_EQ(saved.Players[1].Name, "Boris");

  // The position's picture lands in the user's "Bilder".
  ASSERT_NO_FATAL_FAILURE(atOlder.ClickControl("btSavePic"));
  ASSERT_TRUE(Program::WaitFor([&] { return older.ShownWindows() > 1; })) << "the save dialog did not open";
  ASSERT_TRUE(older.WaitFileNameFocused()) << "the save dialog's name box has no focus";
  atOlder.Type("position");
  older.Key(XK_Return);
  const fs::path picture = older.Home() / "Bilder" / "position.bmp";
  QImage file;
  ASSERT_TRUE(Program::WaitFor([&] { return file.load(QString::fromStdString(picture.string()), "BMP"); })) << "no " << picture;
  EXPECT_EQ(file.width(), atOlder.probe.controls["Brett2D"].width);
  EXPECT_FALSE(fs::exists(older.Home() / "Pictures"));
  older.CloseWindow();
  ASSERT_EQ(older.WaitForEnd(), 0) << older.Output();

  // ---- The older program's file loaded in `chess`, still running (the file panel lists the
  // folder as it opens): its moves, under "White" and "Black" (saved again there to read the
  // names it holds).
  fs::copy_file(older.Home() / "fromolder.sav", chess.Home() / "fromolder.sav", fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(atChess.Load("fromolder.sav"));
  ASSERT_TRUE(Program::WaitFor([&] { return !(atChess.probe = chess.ReadProbe()).controls["pFile"].visible; }));
  EXPECT_TRUE(atChess.probe.modal.empty()) << atChess.probe.modal.front();
  EXPECT_EQ(atChess.probe["Moves"], olderMoves);
  ASSERT_NO_FATAL_FAILURE(atChess.Save("againchess"));
  const app::TSavedGame again = Decoded(chess.Home() / "againchess.sav");
  EXPECT_EQ(again.Players[0].Name, "White");
  EXPECT_EQ(again.Players[1].Name, "Black");
  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

// Files whose every field passes the format's own checks but holds what no game reaches (a clock
// of 1e300 days, a square's move count at the counter's limit) are refused by both programs, the
// value named, and the game plays on.
TEST(SavedGamesAcrossTheBuilds, ValuesNoGameReachesAreRefusedByBoth) {
  app::TSavedGame record;
  record.PGNText = "1. e4 *";
  record.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
  record.WhiteTime = 1e300;
  const std::string clock = app::EncodeSavedGame(record);
  record.WhiteTime = 0;
  record.SquareMoves.fill(0x7FFFFFFF);
  const std::string counts = app::EncodeSavedGame(record);

  for (const bool older : {false, true}) {
    // Under the sanitizers `chess` alone: the values are refused by the codec both programs share,
    // and the older program's refusal of a file and its game after it run in the damaged file's
    // case above.
    if (UnderSanitizers && older) continue;
    Program program(older ? "hostile_older" : "hostile_chess", older ? "chess-d3d8" : "chess");
    program.WriteSettings(older ? "[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\nLevel=1\n"
                                : "[Software\\Korvane\\30]\nEnvironment=0\nAskLowFrameRate=0\nLevel=1\n");
    std::ofstream(program.Home() / "clock.sav", std::ios::binary) << clock;
    std::ofstream(program.Home() / "counts.sav", std::ios::binary) << counts;
    Player player(program);
    player.Start(older ? "the older program" : "chess");
    for (const auto& [file, problem] :
         {std::pair<std::string, std::string>{"clock.sav", "White's clock (1e+300 days) is beyond any time"},
          {"counts.sav", "the move count of square 0 (2147483647) is more than a game can reach"}}) {
      ASSERT_NO_FATAL_FAILURE(player.Load(file));
      ASSERT_TRUE(Program::WaitFor([&] { return !(player.probe = program.ReadProbe()).modal.empty(); }));
      program.Picture(file.substr(0, file.size() - 4));
      ASSERT_NO_FATAL_FAILURE(player.AnswerBox("Saved game \"" + file + "\" cannot be loaded: " + problem));
      if ((player.probe = program.ReadProbe()).controls["pFile"].visible) player.ClickControl("btFileClose");
      ASSERT_TRUE(Program::WaitFor([&] { return !(player.probe = program.ReadProbe()).controls["pFile"].visible; }));
    }
    EXPECT_EQ(ParseMoves(player.probe["Moves"]).size(), 0u);
    ASSERT_TRUE(player.Drag("e2", "e4")) << program.Output();
    program.CloseWindow();
    EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
  }
}

// Games saved at their end (the computer mated with White to move, a stalemate with the computer
// to move as Black) load ended in both programs: the end is told, nobody is asked to move, and a
// save afterwards holds the stored clocks and the result.
TEST(SavedGamesAcrossTheBuilds, GamesSavedAtTheirEndLoadEndedInBoth) {
  struct Ended {
    const char* file;
    const char* pgn;
    bool whiteComputer;
    const char* told;
    const char* ending;
  } const ended[] = {
      {"mated.sav", "1. f3 e5 2. g4 Qh4 *", true, "White is checkmate!", "Qh4# 0-1"},
      {"stalemate.sav", "[FEN \"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1\"]\n\n1. Kg6 *", false, "The game is a draw!",
       "Kg6 1/2-1/2"},
  };
  for (const bool older : {false, true}) {
    Program program(older ? "ended_older" : "ended_chess", older ? "chess-d3d8" : "chess");
    program.WriteSettings(older ? "[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\nLevel=1\n"
                                : "[Software\\Korvane\\30]\nEnvironment=0\nAskLowFrameRate=0\nLevel=1\n");
    for (const Ended& e : ended) {
      app::TSavedGame record;
      record.PGNText = e.pgn;
      record.Players = {chess::TPlayer{"White", e.whiteComputer, 1}, chess::TPlayer{"Black", !e.whiteComputer, -1}};
      record.WhiteTime = 0.01;
      record.BlackTime = 0.02;
      std::ofstream(program.Home() / e.file, std::ios::binary) << app::EncodeSavedGame(record);
    }
    Player player(program);
    player.Start(older ? "the older program" : "chess");
    for (const Ended& e : ended) {
      // Under the sanitizers the older program takes the mate alone: it tells a stalemate by the
      // same announcement, while `chess` has its own for each.
      if (UnderSanitizers && older && &e != ended) continue;
      SCOPED_TRACE(std::string(older ? "chess-d3d8 " : "chess ") + e.file);
      ASSERT_NO_FATAL_FAILURE(player.Load(e.file));
      ASSERT_TRUE(Program::WaitFor([&] { return !(player.probe = program.ReadProbe()).modal.empty(); }));
      const std::string stem = std::string(e.file).substr(0, std::string(e.file).find('.'));
      program.Picture("loaded_" + stem);
      ASSERT_NO_FATAL_FAILURE(player.AnswerBox(e.told, older));
      ASSERT_TRUE(Program::WaitFor([&] { return !(player.probe = program.ReadProbe()).controls["pFile"].visible; }));
      const std::string moves = player.probe["Moves"];
      EXPECT_EQ(player.probe["GameEnded"], "1");
      // Saved again through the panel: the computer has not moved, the clocks stood.
      ASSERT_NO_FATAL_FAILURE(player.Save(stem + "again", older));
      player.probe = program.ReadProbe();
      EXPECT_EQ(player.probe["IsThinking"], "0");
      EXPECT_EQ(player.probe["Moves"], moves);
      const app::TSavedGame saved = Decoded(program.Home() / (stem + "again.sav"));
      EXPECT_EQ(saved.WhiteTime, 0.01);
      EXPECT_EQ(saved.BlackTime, 0.02);
      EXPECT_NE(Squeezed(saved.PGNText).find(e.ending), std::string::npos) << saved.PGNText;
    }
    program.CloseWindow();
    EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
  }
}

}  // namespace
}  // namespace korvane::test
