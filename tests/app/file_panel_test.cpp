// The file panel on this build's main window (null device): when it opens, what a click on a line
// fills in, the questions before a save over a game and before a delete, the messages of names,
// saves and deletes that fail, and a load that ends set-up and turns the 2D board to the human's side.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>

#include <algorithm>
#include <deque>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "game3d/move_animation.h"
#include "game3d/scene_state.h"
#include "tests/app/null_main_window.h"
#include "tests/app/undeletable_file.h"
#include "widgets/effect_button.h"
#include "widgets/panels.h"

namespace korvane::app {
namespace {

namespace fs = std::filesystem;

class FilePanel : public NullMainWindow {
 protected:
  void SetUp() override {
    NullMainWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes.push_back(r.Caption + "|" + r.Text);
      if (answers.empty()) return int(vcl::mrOk);
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    FailWriteAfterBytes = -1;
    game3d::WaitFlag = 0;
    NullMainWindow::TearDown();
  }
  // The panel opened as a click on "Files" opens it.
  void Open() {
    w_->btFile->SetPressed(true);
    w_->TFMain::btFileClick(nullptr);
  }
  void Select(const std::string& fileName) {
    for (std::size_t i = 0; i < FileList.size(); ++i)
      if (FileList[i].Name == fileName) {
        w_->lbFiles->SetItemIndex(int(i));
        return;
      }
    ADD_FAILURE() << fileName << " is not listed";
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < w_->lbFiles->Count(); ++i) lines.push_back(w_->lbFiles->Items()->Strings(i));
    return lines;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(home_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Store(const std::string& name, bool whiteComputer) {
    TSavedGame g;
    g.Comment = "stored";
    g.Players = {chess::TPlayer{"A", whiteComputer, 1}, chess::TPlayer{"B", !whiteComputer, -1}};
    // The human is to move: a loaded game with the computer to move would start its search.
    if (whiteComputer) g.PGNText = "1. e4 *";
    std::ofstream(home_ / name, std::ios::binary) << EncodeSavedGame(g);
  }
  std::vector<std::string> boxes;
  std::deque<int> answers;
};

// Refused while a move is shown or the computer thinks, each time with a note that says why.
TEST_F(FilePanel, OpensOnlyWithoutASearchOrAnAwaitedAnimation) {
  game3d::WaitFlag = 1;
  Open();
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_EQ(w_->LastNotice, MoveShownText);
  game3d::WaitFlag = 0;

  chess::NewGame();
  game3d::UseOpenLib = 0;  // a book move would be played at once
  chess::Level = 9;
  chess::StartThinking(false, false, false);
  ASSERT_TRUE(chess::IsThinking());
  Open();
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_EQ(w_->LastNotice, ComputerThinkingText);
  chess::FreeThinkThread();
  chess::Level = 4;

  Store("kept.sav", false);
  w_->Edit2->SetText("left over");
  w_->btPGN->SetPressed(true);
  Open();
  ASSERT_TRUE(w_->pFile->Visible());
  EXPECT_TRUE(w_->btFile->Pressed());
  EXPECT_FALSE(w_->pControl->Enabled()) << "the commands wait while the panel is open";
  EXPECT_FALSE(w_->btPGN->Pressed()) << "it opens on the saved games";
  EXPECT_EQ(w_->btLoad->Caption(), "Load game");
  EXPECT_TRUE(w_->btSave->Visible());
  EXPECT_EQ(w_->pFile->Left(), std::max(0, (w_->Width() - w_->pFile->Width() - w_->pControl->Width()) / 2));
  EXPECT_EQ(w_->pFile->Top(), (w_->Height() - w_->pFile->Height()) / 2);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].rfind("kept.sav : ", 0), 0u) << Lines()[0];

  w_->btFileCloseClick(nullptr);
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_TRUE(w_->pControl->Enabled());
}

// The panel opened before a search began: while the computer thinks no game is loaded, neither a
// saved one (the button, a double click) nor one of a PGN file's list; the player is told why and
// the panel and the move list stay as they were.
TEST_F(FilePanel, NoGameIsLoadedWhileTheComputerThinks) {
  Store("kept.sav", true);
  Open();
  Select("kept.sav");
  chess::NewGame();
  game3d::UseOpenLib = 0;  // a book move would be played at once
  chess::Level = 9;
  chess::StartThinking(false, false, false);
  ASSERT_TRUE(chess::IsThinking());
  boxes.clear();
  const auto moves = [this] {
    int n = 0;
    for (const chess::TBaum* b = w_->Notation->Root ? w_->Notation->Root->First : nullptr; b; b = b->Next) ++n;
    return n;
  };
  const std::pair<const char*, std::function<void()>> loads[] = {
      {"Load game", [this] { w_->btLoadClick(nullptr); }},
      {"double click", [this] { w_->lbFilesDblClick(nullptr); }},
      {"PGN game", [this] { w_->PGNPGNDblClick(nullptr, "1. e4 e5 *", 0); }},
  };
  for (const auto& [name, load] : loads) {
    SCOPED_TRACE(name);
    w_->LastNotice.clear();
    load();
    EXPECT_EQ(w_->LastNotice, ComputerThinkingText);
    EXPECT_EQ(moves(), 0);
    EXPECT_TRUE(w_->pFile->Visible());
    EXPECT_TRUE(boxes.empty());
  }
  chess::FreeThinkThread();
  chess::Level = 4;
}

TEST_F(FilePanel, AClickNamesTheGameAndSavingOverItAsksFirst) {
  ASSERT_TRUE(SaveGame("first game", "old"));
  const std::string before = Read("first game.sav");
  Open();
  Select("first game.sav");
  w_->lbFilesClick(nullptr);
  EXPECT_EQ(w_->Edit1->Text(), "first game");

  // "No" keeps the file and the panel.
  w_->Edit2->SetText("new");
  answers = {vcl::mrNo};
  w_->btSaveClick(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"File already exists|Override existing game?"});
  EXPECT_EQ(Read("first game.sav"), before);
  EXPECT_TRUE(w_->pFile->Visible());

  // "Yes" writes it; the typed extension is dropped.
  w_->Edit1->SetText("first game.xyz");
  boxes.clear();
  answers = {vcl::mrYes};
  w_->btSaveClick(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  TSavedGame g;
  std::string problem;
  ASSERT_TRUE(DecodeSavedGame(Read("first game.sav"), g, problem)) << problem;
  EXPECT_EQ(g.Comment, "new");
  EXPECT_EQ(w_->LastNotice, "Game saved!");
  EXPECT_FALSE(w_->pFile->Visible());
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_TRUE(w_->pControl->Enabled());
}

// A name that is refused or a save that fails says so; the panel stays open, nothing is written.
TEST_F(FilePanel, RefusedNamesAndFailedSavesShowWhyAndKeepThePanel) {
  ASSERT_TRUE(SaveGame("kept", "old"));
  const std::string kept = Read("kept.sav");
  struct Case {
    const char* typed;
    const char* box;
  } cases[] = {{"", "Please enter a name"},
               {"   ", "Please enter a name"},
               {".hidden", "Please enter a name"},
               {"a/b", "Please enter a valid name"},
               {"..\\up", "Please enter a name"},
               {"tab\there", "Please enter a valid name"}};
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    w_->Edit1->SetText(c.typed);
    w_->btSaveClick(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(boxes[0].find('|') + 1), c.box);
    EXPECT_TRUE(w_->pFile->Visible());
  }
  // A write that fails half-way: the reason under the message, the old game whole.
  boxes.clear();
  w_->Edit1->SetText("kept");
  answers = {vcl::mrYes};
  FailWriteAfterBytes = 100;
  w_->btSaveClick(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  const std::string failed = boxes[1].substr(boxes[1].find('|') + 1);
  EXPECT_EQ(failed.rfind("Game could not be saved\n", 0), 0u) << failed;
  EXPECT_GT(failed.size(), std::string("Game could not be saved\n").size()) << "the reason follows";
  EXPECT_TRUE(w_->pFile->Visible());
  EXPECT_EQ(Read("kept.sav"), kept);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.sav"})) << "nothing else written";
}

// A delete asks first; the list is read again, and the boxes no longer name the deleted game.
TEST_F(FilePanel, DeleteAsksAndRelists) {
  Store("a.sav", false);
  Store("b.sav", false);
  Open();
  // Nothing selected: no question.
  w_->btDeleteClick(nullptr);
  EXPECT_TRUE(boxes.empty());
  Select("a.sav");
  answers = {vcl::mrNo};
  w_->btDeleteClick(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"|Delete marked game?"}) << "no caption of its own";
  EXPECT_TRUE(fs::exists(home_ / "a.sav"));
  // The game chosen by a click and the comment the player gave it.
  w_->lbFilesClick(nullptr);
  w_->Edit2->SetText("the game to go");
  answers = {vcl::mrYes};
  w_->btDeleteClick(nullptr);
  EXPECT_FALSE(fs::exists(home_ / "a.sav"));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].rfind("b.sav", 0), 0u);
  EXPECT_TRUE(w_->pFile->Visible());
  // The list takes the focus back when the question has gone: that picks no line of its own.
  QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(w_->lbFiles->Widget(), &focus);
  EXPECT_EQ(w_->lbFiles->ItemIndex(), -1);
  EXPECT_EQ(w_->Edit1->Text(), "");
  EXPECT_EQ(w_->Edit2->Text(), "");
}

// A delete the file system refuses is said as a failed save is, with the reason; the game, its
// line and its name stay.
TEST_F(FilePanel, ADeleteThatFailsSaysWhyAndKeepsTheGame) {
  Store("kept.sav", false);
  Open();
  Select("kept.sav");
  w_->lbFilesClick(nullptr);
  const std::string before = Read("kept.sav");
  {
    korvane::test::UndeletableFile undeletable(home_ / "kept.sav");
    if (!undeletable.Holds()) GTEST_SKIP() << "no file can be made undeletable here";
    answers = {vcl::mrYes};
    w_->btDeleteClick(nullptr);
  }
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "|Delete marked game?");
  const std::string failed = boxes[1].substr(boxes[1].find('|') + 1);
  EXPECT_EQ(failed.rfind("Game could not be deleted\n", 0), 0u) << failed;
  EXPECT_GT(failed.size(), std::string("Game could not be deleted\n").size()) << "the reason follows";
  EXPECT_EQ(Read("kept.sav"), before);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].rfind("kept.sav", 0), 0u);
  EXPECT_EQ(w_->Edit1->Text(), "kept");
  EXPECT_TRUE(w_->pFile->Visible());
}

// A game removed behind the program's back: Delete asks nothing, says so as a delete that fails
// is said, and the list shows the folder as it now is; the name and comment of the gone game go.
// The same when the game goes while the question is open.
TEST_F(FilePanel, DeletingAGameAlreadyGoneSaysSoAndRelists) {
  Store("gone.sav", false);
  Store("asked.sav", false);
  Store("kept.sav", false);
  Open();
  struct Case {
    const char* file;
    std::deque<int> answers;
    std::size_t boxes;
  };
  const Case cases[] = {{"gone.sav", {}, 1}, {"asked.sav", {vcl::mrYes}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t before = Lines().size();
    Select(c.file);
    w_->lbFilesClick(nullptr);
    w_->Edit2->SetText("its comment");
    fs::remove(home_ / "gone.sav");
    boxes.clear();
    answers = c.answers;
    // The question is answered after the game has gone.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes.push_back(r.Caption + "|" + r.Text);
      if (answers.empty()) return int(vcl::mrOk);
      fs::remove(home_ / "asked.sav");
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    w_->btDeleteClick(nullptr);
    ASSERT_EQ(boxes.size(), c.boxes) << "a question only for a game still there";
    const std::string said = boxes.back().substr(boxes.back().find('|') + 1);
    EXPECT_EQ(said.rfind("Game could not be deleted\n", 0), 0u) << said;
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
    EXPECT_EQ(Lines().size(), before - 1);
    EXPECT_EQ(w_->Edit1->Text(), "");
    EXPECT_EQ(w_->Edit2->Text(), "");
    EXPECT_TRUE(w_->pFile->Visible());
  }
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0].rfind("kept.sav", 0), 0u);
}

// A load ends set-up and turns the 2D board so that the human plays from below; a file that is
// refused leaves the game, the board and the panel as they were.
TEST_F(FilePanel, ALoadEndsSetUpAndTurnsTheBoardToTheHuman) {
  Store("white computer.sav", true);
  Store("black computer.sav", false);
  Store("broken.sav", false);
  std::ofstream(home_ / "broken.sav", std::ios::binary | std::ios::trunc) << "short";
  struct Case {
    const char* file;
    bool flipped;
    const char* pictures;
  } cases[] = {{"white computer.sav", true, "LoadBorderPictures 2"},
               {"black computer.sav", false, "LoadBorderPictures 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    chess::SetupMode = true;
    w_->bSetPos->SetPressed(true);
    Open();
    w_->calls.clear();
    Select(c.file);
    w_->lbFilesDblClick(nullptr);
    EXPECT_FALSE(chess::SetupMode);
    EXPECT_FALSE(w_->bSetPos->Pressed());
    EXPECT_EQ(w_->Brett2D->Flipped(), c.flipped);
    EXPECT_EQ(w_->calls, (std::vector<std::string>{"LeaveSetupMode", c.pictures, "CloseFilePanel"}));
    EXPECT_FALSE(w_->pFile->Visible());
  }

  Open();
  w_->calls.clear();
  Select("broken.sav");
  w_->btLoadClick(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Saved game \"broken.sav\" cannot be loaded: "), std::string::npos) << boxes[0];
  EXPECT_TRUE(w_->calls.empty());
  EXPECT_TRUE(w_->pFile->Visible());

  // Without a selection the load does nothing.
  w_->lbFiles->SetItemIndex(-1);
  boxes.clear();
  w_->btLoadClick(nullptr);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(w_->pFile->Visible());
}

}  // namespace
}  // namespace korvane::app
