// The older program's main window in process on the null device, in the moments when the game
// must not take a command as it comes: while the computer searches (the file panel's loads are
// refused with a note), and while the promotion dialog or a question waits and a close signal
// ends the run (no answer: no move is made, and in a network game none is sent; the game stays).
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/main_window_base.h"
#include "app/net_link.h"
#include "app/network_game.h"
#include "app/promotion_dialog.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "d3d8/computer_move.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8/sprite.h"
#include "d3d8_app/main_window.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/registry.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/app/modal_watchdog.h"
#include "tests/d3d8_app/loopback_peer.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "tests/support/wait.h"
#include "widgets/effect_button.h"
#include "widgets/library.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

// The main window on a private home with the given settings, its boxes answered and recorded.
class OlderBusyWindow : public fixtures::OlderWindowFixture {
 protected:
  OlderBusyWindow() : OlderWindowFixture("d3d8_busy") {}
  void TearDown() override {
    if (w_ && TheEngine && gameFrame_) TheEngine->OnFrame = gameFrame_;
    OlderWindowFixture::TearDown();
    delete app::FWandleUm;
    app::FWandleUm = nullptr;
    app::NetworkGame = false;
    app::NetPort = 20000;
  }
  // Opens the window in 3D as the main loop finds it.
  void Open(const std::string& settings) {
    Settings(settings);
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    app::QuitRequested = false;
    w_->pControl->SetEnabled(true);
  }
  TEngineEvent gameFrame_ = nullptr;
};

// The action the next frame of a search runs (once), after the game's own frame.
std::function<void()> gInSearch;
TEngineEvent gGameFrame = nullptr;
void FrameOfSearch(TEngine* e) {
  if (gGameFrame) gGameFrame(e);
  if (ComputerThinking && gInSearch) std::exchange(gInSearch, nullptr)();
}

// While the computer thinks "Files" is refused with a note; the panel opened before the search
// (during the walk before it) stays, and "Load game", a double click on a saved game and a
// double click on a PGN file's game are each refused with the same note: the game stays as it was.
TEST_F(OlderBusyWindow, NoGameIsLoadedWhileTheComputerThinks) {
  Open("Level=2\nUseOpenLib=0\n");
  app::TSavedGame stored;
  stored.PGNText = "1. e4 *";
  std::ofstream(home_ / "kept.sav", std::ios::binary) << app::EncodeSavedGame(stored);
  chess::NewGame();
  w_->RebuildPieces(true, true);

  struct Refused {
    std::string what, note;
    bool panelShown;
    int moves;
  };
  std::vector<Refused> seen;
  bool noteAbovePanel = false;
  const auto tryIt = [&](const std::string& what, const std::function<void()>& act) {
    w_->LastNotice.clear();
    act();
    seen.push_back({what, w_->LastNotice, w_->pFile->Visible(), MoveCount()});
  };
  gameFrame_ = gGameFrame = TheEngine->OnFrame;
  TheEngine->OnFrame = &FrameOfSearch;
  gInSearch = [&] {
    tryIt("Files", [this] {
      w_->btFile->SetPressed(true);
      w_->btFileClick(nullptr);
    });
    // The panel as it stands when it was opened during the walk.
    w_->btFile->SetPressed(true);
    w_->OpenFilePanel();
    w_->lbFiles->SetItemIndex(0);
    tryIt("Load game", [this] { w_->btLoadClick(nullptr); });
    tryIt("double click", [this] { w_->lbFilesDblClick(nullptr); });
    tryIt("PGN game", [this] { w_->PGNPGNDblClick(nullptr, "1. d4 d5 *", 0); });
    // The panel covers the view's middle: the note stands above it.
    for (TD3DSprite* sprite : TheEngine->Sprites)
      if (auto* text = dynamic_cast<TScreenText*>(sprite); text && text->Text == app::ComputerThinkingText)
        noteAbovePanel = noteAbovePanel || text->Position.y < float(w_->pFile->Top());
  };
  EXPECT_TRUE(ComputerMove(false, false));
  TheEngine->OnFrame = gGameFrame;
  ASSERT_EQ(seen.size(), 4u) << "the search drew no frame";
  ASSERT_EQ(app::FileList.size(), 1u);
  for (const Refused& r : seen) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.note, app::ComputerThinkingText);
    EXPECT_EQ(r.moves, 0) << "the move list took a game";
    EXPECT_EQ(r.panelShown, r.what != "Files");
  }
  EXPECT_TRUE(noteAbovePanel);
  EXPECT_EQ(MoveCount(), 1) << "the computer's move only";
  EXPECT_TRUE(boxes_.empty());
}

using test::LoopbackPeer;

// The host plays White in 3D and takes its pawn from b7 to b8; a close signal comes while the
// promotion dialog asks for the piece, inside the main loop as the program runs it. No answer
// came: the pawn stays, nothing is listed, sent or saved as played, and the run ends as it always
// does (the peer hears the host's quit, the settings are written).
TEST_F(OlderBusyWindow, ASignalDuringThePromotionDialogPlaysAndSendsNothing) {
  Open("");
  app::FWandleUm = new app::TFWandleUm(nullptr);
  w_->cbGameMode->SetItemIndex(1);  // the peer plays Black
  app::NetPort = 0;
  w_->btNTStart->SetPressed(true);
  w_->btNTStartClick(nullptr);
  ASSERT_TRUE(app::NetLink && app::NetLink->Server.Active());
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Connect(app::NetLink->Server.BoundPort()));
  ASSERT_TRUE(RunUntil([] { return app::NetworkGame; }));
  ASSERT_EQ(peer.Line(), "$100");

  chess::TZug zug;
  chess::TSchachbrett board{};
  uint16_t number = 1;
  ASSERT_TRUE(chess::FENToPosition("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", board, zug, number));
  chess::Notation->SetStartPosition(board, zug, 1);
  chess::SetPositionFromZug(board, zug);
  w_->RebuildPieces(true, true);
  fs::remove(settings::SettingsFileName());
  struct sigaction previous {};
  ::sigaction(SIGTERM, nullptr, &previous);
  app::InstallCloseSignals();

  bool asked = false;
  QTimer signaller;
  QObject::connect(&signaller, &QTimer::timeout, [&asked] {
    if (asked || !app::FWandleUm->Visible()) return;
    asked = true;
    ::raise(SIGTERM);
  });
  signaller.start(10);
  // Two clicks on the board's squares: the pawn taken, then set down on b8.
  QTimer::singleShot(0, [] {
    for (const int32_t square : {82, 92}) {
      TCollisionInfo hit;
      hit.Kind = KindTerrain;
      hit.Cell = SquareToCell(square);
      TArrCollisionInfo hits{hit};
      PickFigure(hits);
    }
  });
  // Ends the dialog, and the loop, should the signal not come.
  const app::fixtures::ModalWatchdog watchdog([] {
    app::FWandleUm->SetModalResult(vcl::mrCancel);
    app::QuitRequested = true;
  });
  w_->MainLoop();
  signaller.stop();
  ::sigaction(SIGTERM, &previous, nullptr);

  EXPECT_TRUE(asked) << "the dialog was shown";
  EXPECT_TRUE(app::QuitRequested);
  EXPECT_EQ(chess::Board[82], chess::Pawn);
  EXPECT_EQ(chess::Board[92], 0);
  EXPECT_EQ(MoveCount(), 0);
  EXPECT_FALSE(chess::TurnDone);
  EXPECT_FALSE(fs::exists(app::SaveFolder() + "/autosave.sav"));
  EXPECT_TRUE(fs::exists(settings::SettingsFileName()));
  std::vector<std::string> heard;
  for (std::string line = peer.Line(); !line.empty(); line = peer.Line()) heard.push_back(line);
  EXPECT_EQ(heard, std::vector<std::string>{"$13"}) << "the quit line only, no move";
}

// A close signal while "Start a new game?" or "End active game?" (entering set-up) waits, inside
// the main loop: the box closes unanswered, which is no answer: the game goes on as it was.
TEST_F(OlderBusyWindow, ASignalDuringAQuestionIsNoAnswer) {
  struct Row {
    const char* question;
    std::function<void(TFMain&)> ask;
  };
  const Row rows[] = {
      {"Start a new game?", [](TFMain& w) { w.btNeuClick(nullptr); }},
      {"End active game?", [](TFMain& w) {
         w.bSetPos->SetPressed(true);
         w.bSetPosClick(w.bSetPos);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    w_.reset();
    Open("");
    chess::NewGame();
    w_->RebuildPieces(true, true);
    ASSERT_TRUE(chess::TryMove(35, 55, false, -1));  // 1.e4: the game has started
    chess::GameStarted = true;
    bool shown = false;
    widgets::SknMessageBoxHook = [&shown](widgets::TSknMessageBoxDlg*, vcl::TForm*) { shown = true; };
    struct sigaction previous {};
    ::sigaction(SIGTERM, nullptr, &previous);
    app::InstallCloseSignals();
    bool raised = false;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&] {
      if (shown && !raised) {
        raised = true;
        ::raise(SIGTERM);
      }
    });
    signaller.start(10);
    QTimer::singleShot(0, [this, &row] { row.ask(*w_); });
    // Ends a question left open, and the loop, should the signal not come.
    const app::fixtures::ModalWatchdog watchdog([] {
      vcl::CancelModalWindows();
      app::QuitRequested = true;
    });
    w_->MainLoop();
    signaller.stop();
    ::sigaction(SIGTERM, &previous, nullptr);
    widgets::SknMessageBoxHook = nullptr;

    EXPECT_TRUE(shown) << "the question was asked";
    EXPECT_TRUE(raised);
    EXPECT_TRUE(chess::GameStarted);
    EXPECT_EQ(chess::Board[55], chess::Pawn);
    EXPECT_EQ(MoveCount(), 1);
    EXPECT_FALSE(chess::SetupMode);
    EXPECT_FALSE(w_->bSetPos->Pressed());
  }
}

}  // namespace
}  // namespace korvane::d3d8
