// A close signal while one of the game's questions waits for its answer, inside the main loop as
// the program runs it: the box closes unanswered, which is no answer, so the game, set-up and the
// saved games stay as they were, and the run ends as it always does (its settings written).
#include <gtest/gtest.h>

#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/game_files.h"
#include "app/saved_game.h"
#include "platform/settings/registry.h"
#include "tests/app/game_window_fixture.h"
#include "tests/app/modal_watchdog.h"
#include "tests/app/fast_frames.h"
#include "widgets/message_box.h"

namespace korvane::app {
namespace {

using namespace fixtures;

class QuestionUnderSignal : public GameWindowTest {
 protected:
  // The game after 1.e4 e5 between two humans, a saved game "kept.sav" chosen in the file panel,
  // which stays open when the question comes from it.
  void Prepare(bool panelOpen) {
    SetPlayers(false, false);
    chess::NewGame();
    {
      const korvane::test::FastFrames frames;  // the walks show nothing checked
      Play({"e2e4", "e7e5"});
    }
    ASSERT_TRUE(chess::GameStarted);
    TSavedGame stored;
    stored.Comment = "stored";
    stored.PGNText = "1. d4 *";
    std::ofstream(home_ / "kept.sav", std::ios::binary) << EncodeSavedGame(stored);
    w_->btFile->SetPressed(true);
    w_->TFMain::btFileClick(nullptr);
    ASSERT_TRUE(w_->pFile->Visible());
    int listed = -1;
    for (std::size_t i = 0; i < FileList.size(); ++i)
      if (FileList[i].Name == "kept.sav") listed = int(i);
    ASSERT_GE(listed, 0);
    w_->lbFiles->SetItemIndex(listed);
    w_->Edit1->SetText("kept");
    if (!panelOpen) w_->btFileCloseClick(nullptr);
    std::filesystem::remove(settings::SettingsFileName());
  }
  std::string Kept() const {
    std::ifstream in(home_ / "kept.sav", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs the main loop; `ask` opens the question from inside it, and a SIGTERM comes once the
  // question's box is shown. False when no box was shown.
  bool AskUnderSignal(const std::function<void()>& ask) {
    bool shown = false;
    widgets::SknMessageBoxHook = [&shown](widgets::TSknMessageBoxDlg*, vcl::TForm*) { shown = true; };
    struct sigaction previous {};
    ::sigaction(SIGTERM, nullptr, &previous);
    InstallCloseSignals();
    bool raised = false;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
      if (shown && !raised) {
        raised = true;
        ::raise(SIGTERM);
      }
    });
    signaller.start(10);
    QTimer::singleShot(0, ask);
    // Ends a question left open, and the loop, should the signal not come.
    const ModalWatchdog watchdog([] {
      vcl::CancelModalWindows();
      QuitRequested = true;
    });
    w_->MainLoop();
    signaller.stop();
    ::sigaction(SIGTERM, &previous, nullptr);
    widgets::SknMessageBoxHook = nullptr;
    return shown;
  }
  void ExpectNothingChanged(const std::string& kept) {
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(Moves(*w_->Notation), 2);
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    EXPECT_EQ(chess::Board[65], -chess::Pawn);
    EXPECT_FALSE(chess::SetupMode);
    EXPECT_EQ(Kept(), kept);
    EXPECT_TRUE(std::filesystem::exists(settings::SettingsFileName()));
  }
};

TEST_F(QuestionUnderSignal, StartANewGame) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  const std::string kept = Kept();
  EXPECT_TRUE(AskUnderSignal([this] { w_->btNeuClick(nullptr); }));
  ExpectNothingChanged(kept);
}

TEST_F(QuestionUnderSignal, EndTheGameForSetUp) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  const std::string kept = Kept();
  EXPECT_TRUE(AskUnderSignal([this] {
    w_->bSetPos->SetPressed(true);
    w_->bSetPosClick(w_->bSetPos);
  }));
  ExpectNothingChanged(kept);
  EXPECT_FALSE(w_->bSetPos->Pressed());
}

TEST_F(QuestionUnderSignal, SaveOverAGame) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  const std::string kept = Kept();
  EXPECT_TRUE(AskUnderSignal([this] { w_->btSaveClick(nullptr); }));
  ExpectNothingChanged(kept);
}

TEST_F(QuestionUnderSignal, DeleteAGame) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  const std::string kept = Kept();
  EXPECT_TRUE(AskUnderSignal([this] { w_->btDeleteClick(nullptr); }));
  ExpectNothingChanged(kept);
}

}  // namespace
}  // namespace korvane::app
