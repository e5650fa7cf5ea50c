// A day's use of the whole program on the 2D board, as a new player goes through it. The user's
// folder starts with a damaged saved game, a PGN file with a broken game and settings with values
// out of range: they give their messages and defaults and harm nothing else. The options are
// changed; a game of two players at the board promotes to a knight chosen in the dialog and ends
// in a threefold repetition; it is saved with a comment; the window manager closes the program.
// Started again: the options are back, the file list holds "autosave" and the saved game, which
// loads; a game of the program's collection is imported; a set-up position is played against the
// computer; a picture of it is saved; help opens at its contents; the exit button ends the day,
// and the settings file holds what the user chose.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cctype>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// The damaged saved game: its comment, then the PGN text's length and the file cut short.
std::string DamagedSavedGame() {
  const std::string comment = "Yesterday's game";
  std::string bytes(256, '\0');
  bytes[0] = char(comment.size());
  bytes.replace(1, comment.size(), comment);
  bytes += std::string("\x64\0\0\0", 4) + "1. e4 e5 2. Nf3";
  return bytes;
}

// A good game, then one whose third move cannot be played (the queen cannot reach e5).
constexpr const char* ClubGames =
    "[Event \"Club\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"Club\"]\n[White \"Cy\"]\n[Black \"Di\"]\n[Result \"*\"]\n\n"
    "1. e4 e5 2. Nf3 Ke7 3. Qxe5 Nf6 *\n";

// Every value out of its range, or beyond 32 bits; the 2D board, which is a valid value.
constexpr const char* DamagedSettings =
    "[Software\\Korvane\\30]\nEnvironment=0\nAskLowFrameRate=0\nLevel=99\nAnimSpeed=0\n"
    "Helligkeit=99999999999\nTexBrett=12\nOpponent=-5\nVSound=300\nTexFig=77\nSetFigW=-1\nZughoehe=11\n";

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One value of the settings file, "" when missing.
std::string Stored(const fs::path& home, const std::string& name) {
  std::ifstream ini(home / "korvane.ini");
  for (std::string line; std::getline(ini, line);)
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "";
}

class ScenarioDay : public ::testing::Test {
 protected:
  Program chess{"day"};
  Probe probe;
  ProbedControl board;

  // The 2D board's square on the screen ("e4"), White below.
  std::pair<int, int> At(const std::string& square) const {
    const int size = board.width / 8, file = square[0] - 'a', rank = square[1] - '0';
    return {board.left + file * size + size / 2, board.top + (8 - rank) * size + size / 2};
  }
  void ClickControl(const std::string& name) {
    const ProbedControl c = chess.ReadProbe().controls[name];
    ASSERT_TRUE(c.found && c.visible) << name;
    chess.Click(c.centreX(), c.centreY());
  }
  // Text typed into the focused box (lower case letters, digits, blanks and "-").
  void Type(const std::string& text) {
    for (char c : text) {
      KeySym key = XK_space;
      if (std::islower(static_cast<unsigned char>(c))) key = XK_a + (c - 'a');
      if (std::isdigit(static_cast<unsigned char>(c))) key = XK_0 + (c - '0');
      if (c == '-') key = XK_minus;
      chess.Key(key);
    }
  }
  bool Waits(const std::function<bool()>& test, std::chrono::seconds deadline = 30s,
             const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
    return Program::WaitFor([&] { return test(); }, deadline, where);
  }
  // The message box that is open answered with its default button; false when none came. A box
  // of the platform is known by its text, the game's own skinned box by its caption.
  bool AnswerBox(const std::string& expected, const std::string& picture = "") {
    if (!Waits([&] { return !(probe = chess.ReadProbe()).modal.empty(); })) return false;
    EXPECT_NE(probe.modal.front().find(expected), std::string::npos) << probe.modal.front();
    if (!picture.empty()) chess.Picture(picture);
    chess.Key(XK_Return);
    return Waits([&] { return (probe = chess.ReadProbe()).modal.empty(); });
  }
  // A move dragged on the 2D board; true once the move list holds `plies` moves and nobody thinks.
  bool Drag(const std::string& from, const std::string& to, std::size_t plies) {
    const auto [x0, y0] = At(from);
    const auto [x1, y1] = At(to);
    chess.Drag(x0, y0, x1, y1);
    return Waits(
        [&] {
          probe = chess.ReadProbe();
          return ParseMoves(probe["Moves"]).size() == plies && probe["IsThinking"] == "0";
        },
        60s);
  }
  // The file panel opened with F4, with the PGN files when asked.
  void OpenFiles(bool pgn) {
    chess.Key(XK_F4);
    ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe()).controls["pFile"].visible; }));
    if (!pgn) return;
    ASSERT_NO_FATAL_FAILURE(ClickControl("btPGN"));
    ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe()).controls["lbFiles"].text.find(".pgn") != std::string::npos; }));
  }
  void ChooseFile(const std::string& start) { ChooseListedFile(chess, probe, start); }
  // A game of the imported PGN file opened by a double click on its row.
  void OpenPGNGame(int row) {
    ASSERT_NO_FATAL_FAILURE(ClickControl("btLoad"));
    ProbedControl games;
    ASSERT_TRUE(Waits([&] { return (games = (probe = chess.ReadProbe()).controls["PGN"]).visible; }));
    chess.Move(games.left + 100, games.top + row * games.row + games.row / 2);
    for (int i = 0; i < 2; ++i) {
      chess.Button(true);
      chess.Button(false);
    }
  }
  // The help button of the control panel: the help window at `page`, closed again with Esc.
  void CheckHelp(const std::string& page, const std::string& picture) {
    ASSERT_NO_FATAL_FAILURE(ClickControl("btHelp"));
    ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe())["HelpPage"].empty(); })) << "no help window";
    EXPECT_EQ(probe["HelpPage"], page);
    std::this_thread::sleep_for(500ms);
    chess.Picture(picture);
    chess.Key(XK_Escape);
    ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe())["HelpPage"].empty() && probe.modal.empty(); }));
  }
};

TEST_F(ScenarioDay, ADaysUseFromDamagedFilesToTheExitButton) {
  // ---- The user's folder as the program finds it.
  chess.WriteSettings(DamagedSettings);
  const std::string damaged = DamagedSavedGame();
  std::ofstream(chess.Home() / "yesterday.sav", std::ios::binary) << damaged;
  std::ofstream(chess.Home() / "club.pgn") << ClubGames;
  std::ofstream(chess.Home() / "notes.txt") << "Ask Bob about the h-pawn.\n";
  ASSERT_TRUE(chess.Start()) << chess.Output();
  probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0") << chess.Output();
  EXPECT_TRUE(probe.modal.empty()) << probe.modal.front();
  board = probe.controls["Brett2D"];
  chess.Picture("1_start");

  // Damaged settings read as their defaults or nearest values.
  OptionsPanel options(chess);
  probe = options.Open();
  EXPECT_EQ(probe.controls["cbOptGegner"].index, 1);              // Opponent=-5: Rookie
  EXPECT_EQ(probe.controls["cbSchwierigkeit"].index, 8);          // Level=99: 9
  EXPECT_EQ(probe.controls["cbDarstellungBrett"].index, 0);       // TexBrett=12: the default
  EXPECT_EQ(probe.controls["cbDarstellungFigurenTex"].index, 4);  // TexFig=77: the default
  EXPECT_EQ(probe.controls["cbFigurenSatzW"].index, 2);           // SetFigW=-1: the default
  // The options of the day: another board, no coordinates, level 2, and two players at the board.
  probe = options.Choose(probe, "cbDarstellungBrett", 3);
  probe = options.Choose(probe, "cbSchwierigkeit", 1);
  probe = options.Choose(probe, "cbOptGegner", 0);
  EXPECT_FALSE(probe.controls["cbSchwierigkeit"].enabled);
  const ProbedControl coordinates = probe.controls["btSchrift"];
  ASSERT_TRUE(coordinates.down);
  chess.Click(coordinates.centreX(), coordinates.centreY());
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).controls["btSchrift"].down; }));
  chess.Picture("1_options");
  probe = options.Close(probe);
  EXPECT_EQ(probe["WhiteComputer"], "0");
  EXPECT_EQ(probe["BlackComputer"], "0");

  // The damaged saved game is listed with its comment and refused with its reason.
  ASSERT_NO_FATAL_FAILURE(OpenFiles(false));
  EXPECT_NE(probe.controls["lbFiles"].text.find("Yesterday's game"), std::string::npos) << probe.controls["lbFiles"].text;
  ASSERT_NO_FATAL_FAILURE(ChooseFile("yesterday.sav"));
  ASSERT_NO_FATAL_FAILURE(ClickControl("btLoad"));
  ASSERT_TRUE(AnswerBox("Saved game \"yesterday.sav\" cannot be loaded: the file is cut short", "1_damaged_save"));
  EXPECT_TRUE(probe.controls["pFile"].visible) << "the panel stays open";
  EXPECT_EQ(probe["Moves"], "");
  // The broken game of the PGN file: the moves before the bad one, and the message.
  ASSERT_NO_FATAL_FAILURE(ClickControl("btPGN"));
  ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe()).controls["lbFiles"].text.rfind("club.pgn", 0) == 0; }));
  ASSERT_NO_FATAL_FAILURE(ChooseFile("club.pgn"));
  ASSERT_NO_FATAL_FAILURE(OpenPGNGame(1));
  ASSERT_TRUE(AnswerBox("Error reading moves.", "1_broken_pgn"));
  EXPECT_EQ(probe["Moves"], "35-55 85-65 27-46 95-85");
  // A new game for the day: no question, nothing of that game was played.
  chess.Key(XK_F1);
  ASSERT_TRUE(Waits([&] {
    probe = chess.ReadProbe();
    if (!probe.modal.empty()) chess.Key(XK_Return);  // "Start a new game?"
    return probe["Moves"].empty() && probe.modal.empty();
  }));
  EXPECT_EQ(PlacementSquares(probe["Board"]), PlacementSquares("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"));

  // ---- The game: the h-pawn runs through to h8 and becomes a knight; then the knights go back
  // and forth until a position stands for the third time: the one after 5...Nb8, at ply 18 (the
  // position right after the promotion does not count, as none after a pawn move does).
  const std::vector<std::pair<std::string, std::string>> toPromotion = {
      {"h2", "h4"}, {"g7", "g5"}, {"h4", "g5"}, {"h7", "h6"}, {"g5", "h6"},
      {"f8", "g7"}, {"h6", "g7"}, {"b8", "c6"}};
  std::size_t plies = 0;
  for (const auto& [from, to] : toPromotion) {
    ASSERT_TRUE(Drag(from, to, ++plies)) << from << to << " " << probe["Moves"];
  }
  chess.Picture("2_before_promotion");
  {
    const auto [x0, y0] = At("g7");
    const auto [x1, y1] = At("h8");
    chess.Drag(x0, y0, x1, y1);
  }
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).modal.empty(); })) << "no promotion dialog";
  EXPECT_EQ(probe.modal.front(), "TFWandleUm Umwandlung");
  chess.Picture("2_promotion_dialog");
  const ProbedControl knight = probe.controls["SpeedButton4"];
  chess.Click(knight.centreX(), knight.centreY());
  ++plies;
  ASSERT_TRUE(Waits([&] {
    probe = chess.ReadProbe();
    return probe.modal.empty() && ParseMoves(probe["Moves"]).size() == plies;
  }));
  EXPECT_EQ(PlacementSquares(probe["Board"])[7], 'N') << probe["Board"];
  EXPECT_EQ(PlacementSquares(probe["Board2D"])[7], 'N') << "the 2D board shows the knight: " << probe["Board2D"];
  chess.Picture("2_promoted");
  const std::vector<std::pair<std::string, std::string>> shuffle = {
      {"c6", "b8"}, {"g1", "f3"}, {"b8", "c6"}, {"f3", "g1"}, {"c6", "b8"},
      {"g1", "f3"}, {"b8", "c6"}, {"f3", "g1"}, {"c6", "b8"}};
  for (const auto& [from, to] : shuffle) {
    ASSERT_TRUE(Drag(from, to, ++plies)) << from << to << " " << probe["Moves"];
    if (plies < 18) {
      EXPECT_EQ(probe["LastNotice"].find("repeti"), std::string::npos) << "too early at ply " << plies;
    }
  }
  ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe())["LastNotice"].find("repeti") != std::string::npos; }))
      << "no repetition announced: " << probe["LastNotice"];
  chess.Picture("2_repetition");
  for (int i = 0; i < 3 && !probe.modal.empty(); ++i) AnswerBox("");
  EXPECT_TRUE(Waits([&] {
    probe = chess.ReadProbe();
    return PlacementSquares(probe["Board2D"]) == PlacementSquares(probe["Board"]);
  })) << "the 2D board shows " << probe["Board2D"] << " for " << probe["Board"];
  std::this_thread::sleep_for(300ms);
  chess.Picture("2_drawn");
  std::string why;
  EXPECT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
  const std::string playedMoves = probe["Moves"], playedBoard = probe["Board"];

  // ---- Saved with a name and a comment.
  ASSERT_NO_FATAL_FAILURE(OpenFiles(false));
  // The name box still holds the name of the file chosen before: emptied first.
  ASSERT_NO_FATAL_FAILURE(ClickControl("Edit1"));
  chess.Key(XK_End);
  for (int i = 0; i < 12; ++i) chess.Key(XK_BackSpace);
  Type("sunday");
  ASSERT_NO_FATAL_FAILURE(ClickControl("Edit2"));
  Type("h-pawn to a knight then a draw");
  chess.Picture("3_saving");
  ASSERT_NO_FATAL_FAILURE(ClickControl("btSave"));
  ASSERT_TRUE(AnswerBox("Game saved!", "3_saved"));
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; })) << "the panel stayed";
  EXPECT_TRUE(fs::exists(chess.Home() / "sunday.sav"));

  // ---- Closed by the window manager: the settings are written.
  chess.CloseWindow();
  ASSERT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  EXPECT_EQ(Stored(chess.Home(), "TexBrett"), "3");
  EXPECT_EQ(Stored(chess.Home(), "ShowKO"), "0");
  // "<none>" is stored as the strength the computer had: Rookie, read from Opponent=-5.
  EXPECT_EQ(Stored(chess.Home(), "Opponent"), "1");
  EXPECT_EQ(Stored(chess.Home(), "Level"), "2");
  EXPECT_EQ(Stored(chess.Home(), "Helligkeit"), "200");  // 99999999999: the nearest end

  // ---- Started again: the options are back.
  ASSERT_TRUE(chess.Start()) << chess.Output();
  probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "0");
  board = probe.controls["Brett2D"];
  chess.Picture("4_restarted");
  probe = options.Open();
  EXPECT_EQ(probe.controls["cbDarstellungBrett"].index, 3);
  EXPECT_EQ(probe.controls["cbSchwierigkeit"].index, 1);
  EXPECT_FALSE(probe.controls["btSchrift"].down);
  EXPECT_FALSE(probe.controls["ImgBorderl"].visible) << "the 2D board's frame with its coordinates";
  EXPECT_FALSE(probe.controls["ImgBorderu"].visible);
  // "<none>" comes back as the strength kept for it.
  EXPECT_EQ(probe.controls["cbOptGegner"].index, 1);
  probe = options.Close(probe);

  // The list holds the automatic save and the saved game; the saved game loads as it was.
  ASSERT_NO_FATAL_FAILURE(OpenFiles(false));
  const std::string listed = probe.controls["lbFiles"].text;
  EXPECT_NE(listed.find("autosave.sav"), std::string::npos) << listed;
  EXPECT_NE(listed.find("sunday.sav"), std::string::npos) << listed;
  EXPECT_NE(listed.find("h-pawn to a knight then a draw"), std::string::npos) << listed;
  EXPECT_NE(listed.find("yesterday.sav"), std::string::npos) << listed;
  ASSERT_NO_FATAL_FAILURE(ChooseFile("sunday.sav"));
  ASSERT_NO_FATAL_FAILURE(ClickControl("btLoad"));
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; })) << probe.modal.size();
  EXPECT_EQ(probe["Moves"], playedMoves);
  EXPECT_EQ(probe["Board"], playedBoard);
  EXPECT_EQ(PlacementSquares(probe["Board2D"]), PlacementSquares(playedBoard));
  EXPECT_EQ(probe["WhiteComputer"], "0");
  EXPECT_EQ(probe["BlackComputer"], "0");
  std::this_thread::sleep_for(300ms);
  chess.Picture("4_loaded");

  // A game of the program's collection imported: the first, Anderssen's of 1851, 45 plies.
  ASSERT_NO_FATAL_FAILURE(OpenFiles(true));
  ASSERT_NO_FATAL_FAILURE(ChooseFile("Classics.pgn"));
  ASSERT_NO_FATAL_FAILURE(OpenPGNGame(0));
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).controls["pFile"].visible; })) << probe.modal.size();
  EXPECT_TRUE(probe.modal.empty()) << probe.modal.front();
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), 45u) << probe["Moves"];
  EXPECT_TRUE(ReplayMoves(ParseMoves(probe["Moves"]), why)) << why;
  chess.Key(XK_Tab);
  ASSERT_TRUE(Waits([&] { return PlacementSquares((probe = chess.ReadProbe())["Board"])[52] == '.'; })) << probe["Board"];
  chess.Picture("5_imported");

  // Help from the control panel opens at its contents.
  ASSERT_NO_FATAL_FAILURE(CheckHelp("Index.html", "5_help"));

  // ---- A set-up position played against the computer: White's king and rook against the king.
  probe = options.Open();
  probe = options.Choose(probe, "cbOptGegner", 1);
  probe = options.Choose(probe, "cbGameMode", 1);
  probe = options.Close(probe);
  EXPECT_EQ(probe["WhiteComputer"], "0");
  EXPECT_EQ(probe["BlackComputer"], "1");
  // Black to move in the position shown (1.e4, the game going on in the list): a move looked at
  // is not played on by the computer (the Close would have started it). The game shown has not
  // been played here, so set-up takes the board without asking.
  probe = chess.ReadProbe();
  EXPECT_EQ(probe["IsThinking"], "0");
  EXPECT_EQ(probe["SideToMove"], "-1");
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), 45u) << probe["Moves"];
  chess.Key(XK_F2);
  ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe()).controls["pSetFigures"].visible; }));
  // Each piece's button is down before its square is clicked, and the 2D board has changed
  // before the next button.
  for (const auto& [button, square] : std::vector<std::pair<std::string, std::string>>{
           {"bSetWK", "e1"}, {"bSetWT", "a1"}, {"bSetSK", "e8"}}) {
    ASSERT_NO_FATAL_FAILURE(ClickControl(button));
    const std::string name = button;  // a structured binding cannot be captured by every compiler
    ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe()).controls[name].down; })) << name << " not down";
    const std::string before = probe["Board2D"];
    const auto [x, y] = At(square);
    chess.Click(x, y);
    EXPECT_TRUE(Waits([&] { return (probe = chess.ReadProbe())["Board2D"] != before; })) << name << " not placed";
  }
  Waits([&] { return (probe = chess.ReadProbe())["Board2D"].substr(0, 19) == "4k3/8/8/8/8/8/8/R3K"; });
  EXPECT_EQ(probe["Board2D"].substr(0, 19), "4k3/8/8/8/8/8/8/R3K");
  chess.Picture("6_setup");
  ASSERT_NO_FATAL_FAILURE(ClickControl("bSetPosOk"));
  ASSERT_TRUE(Waits([&] { return !(probe = chess.ReadProbe()).controls["pSetFigures"].visible; }));
  EXPECT_EQ(probe["Board"], "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  // Ra7 and e2, each answered by the computer's king.
  ASSERT_TRUE(Drag("a1", "a7", 2)) << probe["Moves"] << " ended " << probe["GameEnded"] << " player "
                                   << probe["PlayerToMove"] << " note " << probe["LastNotice"] << " board "
                                   << probe["Board"] << " thinking " << probe["IsThinking"];
  ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe())["SideToMove"] == "1" && probe["IsThinking"] == "0"; }, 60s));
  EXPECT_EQ(PlacementSquares(probe["Board"])[8], 'R') << probe["Board"];
  EXPECT_LT(PlacementSquares(probe["Board"]).find('k'), 8u) << "the king keeps to the last rank: " << probe["Board"];
  ASSERT_TRUE(Drag("e1", "e2", 4)) << probe["Moves"];
  ASSERT_TRUE(Waits([&] { return (probe = chess.ReadProbe())["SideToMove"] == "1" && probe["IsThinking"] == "0"; }, 60s));
  EXPECT_EQ(ParseMoves(probe["Moves"]).size(), 4u) << probe["Moves"];
  EXPECT_EQ(PlacementSquares(probe["Board2D"]), PlacementSquares(probe["Board"]));
  chess.Picture("6_setup_played");
  // Set-up has ended: help opens at its contents again, not at the set-up page.
  ASSERT_NO_FATAL_FAILURE(CheckHelp("Index.html", "6_help"));

  // ---- The picture of the position, named in the save dialog.
  ASSERT_NO_FATAL_FAILURE(ClickControl("btSavePic"));
  ASSERT_TRUE(Waits([&] { return chess.ShownWindows() > 1; })) << "the save dialog did not open";
  ASSERT_TRUE(chess.WaitFileNameFocused()) << "the save dialog's name box has no focus";
  chess.Picture("7_picture_dialog");
  Type("day");
  chess.Key(XK_Return);
  const fs::path saved = chess.Home() / "Pictures" / "day.bmp";
  ASSERT_TRUE(Waits([&] { return fs::exists(saved); })) << "no " << saved;
  QImage file;
  ASSERT_TRUE(Waits([&] { return file.load(QString::fromStdString(saved.string()), "BMP"); }));
  EXPECT_EQ(file.width(), board.width);
  EXPECT_EQ(file.height(), board.height);
  fs::create_directories(KORVANE_ARTIFACTS);
  file.save(QString::fromStdString(std::string(KORVANE_ARTIFACTS) + "/program_day_7_saved_position.png"));

  // ---- The exit button, "Quit Korvane?" answered Yes.
  ASSERT_NO_FATAL_FAILURE(ClickControl("bExit"));
  ASSERT_TRUE(AnswerBox("TForm Korvane", "8_quit_question"));  // "Quit Korvane?"
  ASSERT_EQ(chess.WaitForEnd(), 0) << chess.Output();

  // What the user chose is stored; the user's other files are as they were.
  EXPECT_EQ(Stored(chess.Home(), "TexBrett"), "3");
  EXPECT_EQ(Stored(chess.Home(), "ShowKO"), "0");
  EXPECT_EQ(Stored(chess.Home(), "Opponent"), "1");
  EXPECT_EQ(Stored(chess.Home(), "Level"), "2");
  EXPECT_EQ(Stored(chess.Home(), "Environment"), "0");
  EXPECT_EQ(Stored(chess.Home(), "TexFig"), "4");
  EXPECT_EQ(FileText(chess.Home() / "yesterday.sav"), damaged);
  EXPECT_EQ(FileText(chess.Home() / "club.pgn"), ClubGames);
  EXPECT_EQ(FileText(chess.Home() / "notes.txt"), "Ask Bob about the h-pawn.\n");
  EXPECT_TRUE(fs::exists(chess.Home() / "sunday.sav"));
  const std::string output = chess.Output();
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

}  // namespace
}  // namespace korvane::test
