// The file panel's PGN side on this build's main window (null device): the texts and drawing of a
// game row, the user's PGN files listed before the program's collection, opening a file into the
// game list, importing a game (also one with a FEN start), and files or games that cannot be read.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/pgn_import.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/pgn_list.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/header_control.h"
#include "tests/app/null_main_window.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace korvane::app {
namespace {

chess::TEventData Header(const std::vector<std::string>& tags) {
  chess::TEventData h;
  chess::ClearEventData(h);
  for (const std::string& tag : tags) chess::ParsePGNTag(h, tag);
  return h;
}

TEST(PGNRow, TextsOfTheFiveColumns) {
  struct Case {
    std::vector<std::string> tags;
    int index;
    std::array<std::string, 5> texts;
  } cases[] = {
      {{"[White \"Morphy\"]", "[Black \"Allies\"]", "[Event \"Paris\"]", "[Site \"Opera\"]", "[Date \"1858.??.??\"]",
        "[Result \"1-0\"]"},
       0,
       {"     1", "Morphy - Allies", "Paris, Opera", "1858", "1-0"}},
      // No Event and no Site: an empty source; no date: an empty year.
      {{"[White \"A\"]", "[Black \"B\"]", "[Result \"*\"]"}, 41, {"    42", "A - B", "", "", "*"}},
      // "?" counts as empty.
      {{"[Event \"?\"]", "[Site \"London\"]", "[Date \"????.??.??\"]"}, 999998, {"999999", "N.N. - N.N.", "London", "", "*"}},
      {{"[Event \"Club\"]", "[Site \"?\"]"}, 1234566, {"1234567", "N.N. - N.N.", "Club", "", "*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[1] + " / " + c.texts[2]);
    EXPECT_EQ(GameRowTexts(Header(c.tags), c.index), c.texts);
  }
}

// Black ink in a column of pixels of the picture.
int InkIn(const QImage& image, int x0, int x1) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

// Each column starts at its section (column 0 five pixels in), ends 2 * (k + 1) pixels before the
// section's right edge, and the players and the result are bold.
TEST(PGNRow, ColumnsAreClippedBeforeTheirSectionsEndAndTwoAreBold) {
  vcl::THeaderControl header(nullptr);
  for (int width : PGNColumnWidths) header.Sections()->Add()->SetWidth(width);
  auto draw = [&](const chess::TEventData& game, int index) {
    vcl::TBitmap bitmap(480, PGNRowHeight);
    vcl::TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(vcl::clWhite);
    canvas->Font()->SetColor(vcl::clBlack);
    canvas->Font()->SetSize(9);
    DrawGameRow(*canvas, header, vcl::TRect(0, 0, 480, PGNRowHeight), game, index);
    return bitmap.ToImage();
  };
  // Every column far too long for its section (but the year, which is a number).
  const std::string wide(60, 'W');
  const QImage row = draw(Header({"[White \"" + wide + "\"]", "[Black \"" + wide + "\"]", "[Event \"" + wide + "\"]",
                                  "[Date \"1858.??.??\"]", "[Result \"" + wide + "\"]"}),
                          123456788);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    const vcl::THeaderSection* s = header.Sections()->Items(k);
    const int gap = 2 * (k + 1);
    if (k != 3) {
      EXPECT_GT(InkIn(row, s->Right() - gap - 8, s->Right() - gap), 0) << "text reaches its edge";
    }
    EXPECT_EQ(InkIn(row, s->Right() - gap, s->Right()), 0) << "nothing in the last " << gap << " pixels";
  }
  EXPECT_EQ(InkIn(row, 0, 5), 0) << "the number starts five pixels in";

  // The same text as player names (bold) and as the source (plain); as result and as year.
  const QImage same = draw(Header({"[White \"Ab\"]", "[Black \"Cd\"]", "[Event \"Ab - Cd\"]", "[Date \"1858.??.??\"]",
                                   "[Result \"1858\"]"}),
                           0);
  auto ink = [&](const QImage& image, int k) {
    const vcl::THeaderSection* s = header.Sections()->Items(k);
    return InkIn(image, s->Left(), s->Right());
  };
  EXPECT_GT(ink(same, 1), ink(same, 2) * 11 / 10);
  EXPECT_GT(ink(same, 4), ink(same, 3) * 11 / 10);
  EXPECT_GT(ink(same, 0), 0);
}

constexpr const char* ThreeGames =
    "[Event \"Club\"]\n[Site \"Home\"]\n[Date \"2001.01.01\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0\n\n"
    "[Event \"Endgame\"]\n[White \"Cy\"]\n[Black \"Di\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
    "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 Kd7 2. e5 *\n\n"
    "[Event \"Broken start\"]\n[White \"Ed\"]\n[Black \"Flo\"]\n[Result \"*\"]\n[SetUp \"1\"]\n"
    "[FEN \"4k3/8/8/8/8/8/8/4K2K w - - 0 1\"]\n\n1. Kd2 *\n";

class PGNImport : public NullMainWindow {
 protected:
  void SetUp() override {
    NullMainWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes.push_back(r.Text);
      return int(vcl::mrOk);
    });
    std::ofstream(home_ / "mine.pgn", std::ios::binary) << ThreeGames;
  }
  // The panel opened and switched to PGN files, as the player does it.
  void OpenPGNMode() {
    w_->btFile->SetPressed(true);
    w_->TFMain::btFileClick(nullptr);
    w_->btPGN->SetPressed(true);
    w_->btPGN->OnClick(w_->btPGN);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const TFileInfo& info : FileList) names.push_back(info.Name);
    return names;
  }
  void Select(const std::string& name) {
    const std::vector<std::string> names = Names();
    const auto at = std::find(names.begin(), names.end(), name);
    ASSERT_NE(at, names.end()) << name;
    w_->lbFiles->SetItemIndex(int(at - names.begin()));
  }
  std::string BoardFEN() {
    std::string fen;
    chess::TZug state{};
    state.SideToMove = int8_t(chess::SideToMove);
    chess::PositionToFEN(chess::Board, state, 1, fen, false);
    return fen.substr(0, fen.find(' '));
  }
  std::vector<std::string> boxes;
};

TEST_F(PGNImport, TheUsersFilesComeFirstThenTheCollection) {
  std::ofstream(home_ / "another.PGN") << ThreeGames;
  std::ofstream(home_ / "game.sav") << "not listed here";
  OpenPGNMode();
  EXPECT_EQ(w_->btLoad->Caption(), "Import");
  EXPECT_FALSE(w_->btSave->Visible());
  const std::vector<std::string> names = Names();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "another.PGN");
  EXPECT_EQ(names[1], "mine.pgn");
  EXPECT_EQ(names[2], "Classics.pgn") << "the program's collection follows";
  EXPECT_EQ(FileList[2].Folder, PGNCollectionFolder());
  EXPECT_EQ(w_->lbFiles->Count(), int(names.size()));

  // The collection opens from its own folder.
  Select("Classics.pgn");
  w_->btLoadClick(nullptr);
  EXPECT_TRUE(w_->PGN->Visible());
  EXPECT_GE(w_->PGN->GameCount(), 4);
}

TEST_F(PGNImport, OpeningAFileShowsItsGamesOnce) {
  OpenPGNMode();
  EXPECT_FALSE(w_->PGN->Visible());
  EXPECT_FALSE(w_->HeaderControl->Visible());
  Select("mine.pgn");
  w_->lbFilesDblClick(nullptr);
  EXPECT_FALSE(w_->lbFiles->Visible());
  EXPECT_FALSE(w_->btLoad->Visible());
  EXPECT_TRUE(w_->PGN->Visible());
  EXPECT_TRUE(w_->HeaderControl->Visible());
  EXPECT_TRUE(w_->Panel1->Visible());
  EXPECT_EQ(w_->Panel1->Caption(), "Double click on list entry to open a game");
  EXPECT_EQ(w_->PGN->Count(), 3);
  std::vector<std::string> captions;
  for (int k = 0; k < w_->HeaderControl->Sections()->Count(); ++k) {
    captions.push_back(w_->HeaderControl->Sections()->Items(k)->Text());
    EXPECT_EQ(w_->HeaderControl->Sections()->Items(k)->Width(), PGNColumnWidths[std::size_t(k)]);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Nr.", "Player", "Source", "Year", "Result"}));

  // While the game list is shown, opening does nothing (not even another file).
  w_->PGN->SetItemIndex(2);
  w_->lbFiles->SetItemIndex(w_->lbFiles->Count() - 1);
  EXPECT_FALSE(w_->OpenListedPGNFile());
  EXPECT_EQ(w_->PGN->FileName(), (home_ / "mine.pgn").string());
  EXPECT_EQ(w_->PGN->ItemIndex(), 2);

  // Saved games again: the list of files and the load button come back, the game list goes.
  w_->btPGN->SetPressed(false);
  w_->btPGN->OnClick(w_->btPGN);
  EXPECT_TRUE(w_->lbFiles->Visible());
  EXPECT_TRUE(w_->btLoad->Visible());
  EXPECT_EQ(w_->btLoad->Caption(), "Load game");
  EXPECT_FALSE(w_->PGN->Visible());
  EXPECT_FALSE(w_->HeaderControl->Visible());
  EXPECT_FALSE(w_->Panel1->Visible());
}

// A game with a FEN start: the board shows that start, set-up ends, the game counts as not
// started, the panel closes, the players stay; stepping forward plays its moves.
TEST_F(PGNImport, AGameWithAFENStartIsShownAndItsMovesFollow) {
  const std::array<chess::TPlayer, 2> players = chess::Players;
  const int opponent = w_->cbOptGegner->ItemIndex(), mode = w_->cbGameMode->ItemIndex();
  chess::SetupMode = true;
  w_->bSetPos->SetPressed(true);
  chess::GameStarted = true;
  // The game before had used time on both clocks.
  chess::WhiteTime = 0.01;
  chess::BlackTime = 0.02;
  chess::ShowClock(chess::White, chess::WhiteTime);
  chess::ShowClock(chess::Black, chess::BlackTime);
  OpenPGNMode();
  Select("mine.pgn");
  w_->btLoadClick(nullptr);
  w_->calls.clear();
  w_->PGN->SetItemIndex(1);
  w_->PGN->OpenSelectedGame();

  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(BoardFEN(), "4k3/8/8/8/8/8/4P3/4K3");
  chess::TSchachbrett shown{};
  w_->Brett2D->GetStellung(shown);
  EXPECT_EQ(shown, chess::Board) << "the 2D board follows";
  EXPECT_EQ(chess::SideToMove, chess::White);
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_FALSE(w_->bSetPos->Pressed());
  EXPECT_FALSE(chess::GameStarted);
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_TRUE(w_->pControl->Enabled());
  EXPECT_EQ(w_->calls, (std::vector<std::string>{"LeaveSetupMode", "CloseFilePanel"}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(chess::Players[std::size_t(i)].Name, players[std::size_t(i)].Name);
    EXPECT_EQ(chess::Players[std::size_t(i)].IsComputer, players[std::size_t(i)].IsComputer);
  }
  EXPECT_EQ(w_->cbOptGegner->ItemIndex(), opponent);
  EXPECT_EQ(w_->cbGameMode->ItemIndex(), mode);
  EXPECT_EQ(w_->Notation->Partie.Header.White, "Cy");
  // The imported game's clocks start from nothing, not from the game before.
  EXPECT_EQ(chess::WhiteTime, 0);
  EXPECT_EQ(chess::BlackTime, 0);
  EXPECT_EQ(w_->lbTWeiss->Caption(), "00:00:00");
  EXPECT_EQ(w_->lbTSchwarz->Caption(), "00:00:00");

  w_->Notation->MoveForward();
  EXPECT_EQ(BoardFEN(), "4k3/8/8/8/4P3/8/8/4K3");
  w_->Notation->MoveForward();
  w_->Notation->MoveForward();
  EXPECT_EQ(BoardFEN(), "8/3k4/8/4P3/8/8/8/4K3");
}

// Nothing of a game whose start is refused can be read: the reader's error, and the game on
// screen, set-up and the panel stay as they were. A game broken after some moves is imported up
// to the fault.
TEST_F(PGNImport, AGameThatCannotBeReadLeavesTheGameShown) {
  w_->Notation->LoadPGN("1. d4 d5 *");
  w_->Notation->GoToEnd();
  const std::string before = BoardFEN();
  chess::WhiteTime = 0.01;
  chess::SetupMode = true;
  OpenPGNMode();
  Select("mine.pgn");
  w_->btLoadClick(nullptr);
  w_->PGN->SetItemIndex(2);
  w_->PGN->OpenSelectedGame();
  EXPECT_EQ(boxes, std::vector<std::string>{"Error reading moves."});
  EXPECT_EQ(BoardFEN(), before);
  EXPECT_EQ(chess::WhiteTime, 0.01) << "the clocks of the game shown";
  std::string pgn;
  w_->Notation->GetPGNText(pgn);
  EXPECT_NE(pgn.find("1.d4 d5"), std::string::npos) << pgn;
  EXPECT_TRUE(chess::SetupMode);
  EXPECT_TRUE(w_->pFile->Visible());
  EXPECT_TRUE(w_->PGN->Visible());

  // Broken after two moves: the same error, those two moves imported.
  std::ofstream(home_ / "later.pgn") << "[Event \"x\"]\n\n1. e4 e5 2. Nf9 *\n";
  w_->btPGN->SetPressed(false);
  w_->btPGNClick(nullptr);
  w_->btPGN->SetPressed(true);
  w_->btPGNClick(nullptr);
  Select("later.pgn");
  w_->btLoadClick(nullptr);
  boxes.clear();
  w_->PGN->SetItemIndex(0);
  w_->PGN->OpenSelectedGame();
  EXPECT_EQ(boxes, std::vector<std::string>{"Error reading moves."});
  w_->Notation->GoToEnd();
  EXPECT_EQ(BoardFEN(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR");
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_FALSE(w_->pFile->Visible());
}

// Files the game list cannot read say so and keep the list of files; a listed file that has gone
// meanwhile is not created by opening it; a file that changed is read as it is now.
TEST_F(PGNImport, UnreadableFilesAreSaidAndNothingIsCreated) {
  std::ofstream(home_ / "binary.pgn", std::ios::binary) << std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
  std::ofstream(home_ / "gone.pgn") << ThreeGames;
  OpenPGNMode();
  std::filesystem::remove(home_ / "gone.pgn");
  for (const char* name : {"binary.pgn", "gone.pgn"}) {
    SCOPED_TRACE(name);
    boxes.clear();
    Select(name);
    w_->btLoadClick(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "\"" + std::string(name) + "\" cannot be read as a PGN file.");
    EXPECT_TRUE(w_->lbFiles->Visible());
    EXPECT_TRUE(w_->btLoad->Visible());
    EXPECT_FALSE(w_->PGN->Visible());
  }
  EXPECT_FALSE(std::filesystem::exists(home_ / "gone.pgn"));
  // A good file opens after them.
  boxes.clear();
  Select("mine.pgn");
  w_->btLoadClick(nullptr);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w_->PGN->Count(), 3);

  // Opened again after it changed, the file shows its games as they are now.
  std::ofstream(home_ / "mine.pgn", std::ios::app) << "\n[Event \"Added\"]\n\n1. c4 *\n";
  w_->btPGN->SetPressed(false);
  w_->btPGNClick(nullptr);
  w_->btPGN->SetPressed(true);
  w_->btPGNClick(nullptr);
  Select("mine.pgn");
  w_->btLoadClick(nullptr);
  EXPECT_EQ(w_->PGN->Count(), 4);
}

}  // namespace
}  // namespace korvane::app
