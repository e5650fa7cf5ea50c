// PGN import and the picture of the position in the running program, on the 2D board: the file
// panel switched to PGN files lists the player's file above the program's collection, the file's
// games in five columns, a double click on the game with a FEN start shows it and Tab steps on;
// the picture button's dialog takes a typed name and the BMP file shows the board as on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

constexpr const char* ThreeGames =
    "[Event \"Club\"]\n[Site \"Home\"]\n[Date \"2001.01.01\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"?\"]\n[Site \"Riga\"]\n[White \"Cy\"]\n[Black \"Di\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
    "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. e5 *\n\n"
    "[Event \"\"]\n[White \"Ed\"]\n[Black \"Flo\"]\n[Date \"1899.05.01\"]\n[Result \"1/2-1/2\"]\n\n1. d4 d5 1/2-1/2\n";

std::string Placement(const std::string& fen) { return fen.substr(0, fen.find(' ')); }

// Mean colour difference of a picture against a rectangle of the screen, 0 to 255.
double PictureDifference(const QImage& screen, const QImage& picture, const ProbedControl& at) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < picture.height(); y += 2)
    for (int x = 0; x < picture.width(); x += 2) {
      const QColor p = screen.pixelColor(at.left + x, at.top + y), q = picture.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
      ++n;
    }
  return n ? sum / (3.0 * n) : 255;
}

TEST(ProgramPGN, ImportAGameAndSaveThePictureOfItsPosition) {
  Program program("pgn");
  program.WriteSettings("[Software\\Korvane\\30]\nEnvironment=0\nGrafikMode=0\n");
  std::ofstream(program.Home() / "three games.pgn") << ThreeGames;
  ASSERT_TRUE(program.Start()) << program.Output();
  Probe probe = program.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0") << program.Output();

  program.Key(XK_F4);
  ASSERT_TRUE(Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["pFile"].visible; }, 10s));
  const ProbedControl pgnButton = probe.controls["btPGN"];
  program.Click(pgnButton.centreX(), pgnButton.centreY());
  ProbedControl files;
  ASSERT_TRUE(Program::WaitFor(
      [&] { return (files = program.ReadProbe().controls["lbFiles"]).text.rfind("three games.pgn : ", 0) == 0; }, 10s))
      << files.text;
  EXPECT_NE(files.text.find(" | Classics.pgn : "), std::string::npos) << "the collection below: " << files.text;

  // The file chosen and imported: the game list with its header and hint instead of the files.
  program.Click(files.left + 60, files.top + files.row / 2 + 1);
  Program::WaitFor([&] { return (probe = program.ReadProbe()).controls["btLoad"].text == "Import"; });
  EXPECT_EQ(probe.controls["btLoad"].text, "Import");
  program.Click(probe.controls["btLoad"].centreX(), probe.controls["btLoad"].centreY());
  ProbedControl games;
  ASSERT_TRUE(Program::WaitFor([&] { return (games = (probe = program.ReadProbe()).controls["PGN"]).visible; }, 10s));
  EXPECT_TRUE(probe.controls["HeaderControl"].visible);
  EXPECT_FALSE(probe.controls["lbFiles"].visible);
  EXPECT_FALSE(probe.controls["btLoad"].visible);
  EXPECT_EQ(probe.controls["Panel1"].text, "Double click on list entry to open a game");
  EXPECT_EQ(games.row, 16);
  EXPECT_EQ(std::count(games.text.begin(), games.text.end(), '|'), 2) << "three games";
  std::this_thread::sleep_for(300ms);
  program.Picture("game_list");

  // A double click on the second game, which starts from a FEN.
  program.Move(games.left + 100, games.top + games.row + games.row / 2);
  for (int i = 0; i < 2; ++i) {
    program.Button(true);
    program.Button(false);
  }
  ASSERT_TRUE(Program::WaitFor([&] { return !(probe = program.ReadProbe()).controls["pFile"].visible; }, 10s));
  EXPECT_EQ(Placement(probe["Board"]), "4k3/8/8/8/8/8/4P3/4K3");
  EXPECT_EQ(probe["GameStarted"], "0");
  std::this_thread::sleep_for(300ms);
  program.Picture("imported");

  program.Key(XK_Tab);
  ASSERT_TRUE(Program::WaitFor([&] { return Placement((probe = program.ReadProbe())["Board"]) == "4k3/8/8/8/4P3/8/8/4K3"; }, 10s))
      << probe["Board"];

  // The picture button: the dialog in the pictures folder, a typed name, the board as a BMP file.
  const ProbedControl picture = probe.controls["btSavePic"];
  program.Click(picture.centreX(), picture.centreY());
  ASSERT_TRUE(Program::WaitFor([&] { return program.ShownWindows() > 1; })) << "the save dialog did not open";
  ASSERT_TRUE(program.WaitFileNameFocused()) << "the save dialog's name box has no focus";
  program.Picture("save_dialog");
  for (KeySym key : {XK_p, XK_o, XK_s}) program.Key(key);
  program.Key(XK_Return);
  const fs::path saved = program.Home() / "Pictures" / "pos.bmp";
  ASSERT_TRUE(Program::WaitFor([&] { return fs::exists(saved); }, 10s)) << "no " << saved;
  QImage file;
  ASSERT_TRUE(Program::WaitFor([&] { return file.load(QString::fromStdString(saved.string()), "BMP"); }, 5s));
  probe = program.ReadProbe();
  const ProbedControl board = probe.controls["Brett2D"];
  EXPECT_EQ(file.width(), board.width);
  EXPECT_EQ(file.height(), board.height);
  // The screen once the dialog is gone and the board drawn again.
  QImage screen;
  program.WaitForPicture("after_picture", [&](const QImage& shot) { return PictureDifference(shot, file, board) < 2.0; },
                       screen);
  EXPECT_LT(PictureDifference(screen, file, board), 2.0) << "the file is the board as the player sees it";
  fs::create_directories(KORVANE_ARTIFACTS);
  file.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/program_pgn_saved_position.png"));

  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForEnd(), 0) << program.Output();
}

}  // namespace
}  // namespace korvane::test
