// The shared main window through a fake of its seam: the create handler's lists and refusal,
// the close query, the exit button, the teardown's order, the main loop's ending and its
// network inbox (items taken by time, in order, and no network thread waiting behind a shown
// item).
#include "app/main_window_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/net_inbox.h"
#include "app/network_game.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "tests/app/stepped_inbox_clock.h"
#include "tests/support/wait.h"
#include "widgets/effect_button.h"
#include "widgets/fill_object.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/library.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

using Log = std::vector<std::string>;

// The seam recorded: what each build's window would do, written to a log.
class FakeMain : public TMainWindow {
 public:
  explicit FakeMain(int depth = 24, int screenHeight = 1024) : TMainWindow(nullptr), depth_(depth), height_(screenHeight) {
    DoCreate();
  }
  bool Start3D() override {
    log.push_back("Start3D");
    if (!startSucceeds || closeWhileStarting) Close();
    return startSucceeds;
  }
  void Shutdown3D() override { log.push_back("Shutdown3D"); }
  bool RenderStep() override {
    ++passes;
    if (onPass) onPass(passes);
    return false;
  }
  void PhysicsStep() override {}
  void GameTick() override {}
  int32_t ShowGameText(const std::string& Text, int32_t, int32_t, vcl::TColor, int32_t = 0) override {
    texts.push_back(Text);
    if (onText) onText();
    return -1;
  }
  // The peer's texts: no engine here, so they come as notices.
  void ShowNotice(const std::string& Text, int32_t Size, vcl::TColor Colour) override {
    ShowGameText(Text, Size, 0, Colour);
  }
  int ColorDepth() override { return depth_; }
  int ScreenHeight() override { return height_; }
  void ReadSettings() override { log.push_back("ReadSettings"); }
  void WriteSettings() override { log.push_back("WriteSettings"); }
  void CreateThinkThread() override {
    log.push_back("CreateThinkThread");
    TMainWindow::CreateThinkThread();
  }
  void FreeThinkThread() override {
    log.push_back("FreeThinkThread");
    TMainWindow::FreeThinkThread();
  }
  void DestroyPhysics() override { log.push_back("DestroyPhysics"); }
  void FreeEngine() override { log.push_back("FreeEngine"); }
  std::vector<std::string> FindMusicFiles() override { return music; }
  void CreateBitmaps() override { log.push_back("CreateBitmaps"); }
  void FreeBitmaps() override { log.push_back("FreeBitmaps"); }
  void LoadBorderPictures(int) override {}
  void NetConnectionChanged(const TNetInbox& item) override {
    log.push_back("NetConnectionChanged " + std::to_string(item.State) + " " + item.ChatText);
  }
  void NewGame() override {
    log.push_back("NewGame");
    chess::NewGame();
  }

  Log log;
  Log texts;
  std::vector<std::string> music;
  bool startSucceeds = true;
  bool closeWhileStarting = false;  // a close request arrives during the start
  int passes = 0;
  std::function<void(int)> onPass;
  std::function<void()> onText;

 private:
  int depth_, height_;
};

class MainWindowBase : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) / ("main_base_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    previous_ = vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes.push_back(r.Text);
      return answer;
    });
    chess::ClearHooks();
    QuitRequested = false;
    CloseSignalled = false;
    StartFailed = false;
    ResetNetInbox();
  }
  void TearDown() override {
    NetworkGame = false;
    chess::FreeThinkThread();
    chess::ClearHooks();
    vcl::SetMessageHook(previous_);
    delete NetLock;
    NetLock = nullptr;
    std::filesystem::remove_all(home_);
  }
  // A network game in which the peer plays White (the game's hooks read the window).
  static void PeerPlaysWhite(FakeMain& w) {
    FMain = &w;
    InstallNetworkHooks();
    NetworkGame = true;
    w.cbGameMode->SetItemIndex(0);
  }
  Log boxes;
  int answer = vcl::mrYes;

 private:
  std::filesystem::path home_;
  vcl::TMessageHook previous_;
};

TEST_F(MainWindowBase, CreateHandlerFillsTheListsWithTheirOwnSpellings) {
  FakeMain w;
  w.music = {};
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.Caption(), "Korvane 3.02");
  EXPECT_TRUE(QuitRequested) << "a close before the loop is granted";
  auto item = [](vcl::TComboBox* box, int i) { return box->Items()->Strings(i); };
  EXPECT_EQ(w.cbOptGegner->Items()->Count(), 5);
  EXPECT_EQ(item(w.cbOptGegner, 0), "<none>");
  EXPECT_EQ(w.cbSchwierigkeit->Items()->Count(), 9);
  EXPECT_EQ(item(w.cbGameMode, 2), "Autoplay");
  EXPECT_EQ(item(w.cbDarstellungBrett, 8), "Science Fiction");
  EXPECT_EQ(item(w.cbFigurenSatzW, 5), "Fantasy I(animiated)");
  EXPECT_EQ(item(w.cbFigurenSatzW, 7), "Medieval (animiated)");
  EXPECT_EQ(item(w.cbFigurenSatzW, 10), "Horror II(animiated)");
  EXPECT_EQ(item(w.cbFigurenSatzS, 10), "Horror II(animated)");
  ASSERT_EQ(w.cbDarstellungFigurenTex->Items()->Count(), 16);
  EXPECT_EQ(item(w.cbDarstellungFigurenTex, 13), "Colored Glass");
  EXPECT_EQ(item(w.cbDarstellungFigurenTex, 14), "Colored Glass");
  EXPECT_EQ(item(w.cbDarstellungFigurenTex, 15), "Antik");
  EXPECT_EQ(item(w.cbSchatten, 1), "middle quality");
  EXPECT_EQ(w.cbMusik->Items()->Count(), 0) << "no Midi folder: an empty music list";
  EXPECT_EQ(w.lbSendMsg->Caption(), "Send message");
  EXPECT_EQ(w.lbTWeiss->Caption(), "00:00:00");
  EXPECT_EQ(w.NetworkStatusText, "Not started");
  EXPECT_EQ(w.Panel1->Caption(), "Double click on list entry to open a game");
  EXPECT_FALSE(w.btOLib->Visible());
  EXPECT_FALSE(w.Brett2D->ClickMove());
  EXPECT_EQ(w.Brett2D->HighlightColor(), vcl::TColor(0x0008DCF0));
  EXPECT_NE(NetLock, nullptr);
  EXPECT_NE(chess::ThinkThread, nullptr);
  EXPECT_EQ(w.log, (Log{"ReadSettings", "CreateBitmaps", "CreateThinkThread"}));
  // The command column hangs below the move list, each button below the previous one.
  EXPECT_EQ(w.btNeu->Top(), w.Notation->Top() + w.Notation->Height() + 15);
  EXPECT_EQ(w.bSetPos->Top(), w.btNeu->Top() + w.btNeu->Height());
  EXPECT_EQ(w.btSuggest->Top(), w.btFile->Top() + w.btFile->Height());
  w.Close();
}

// The options, file and chat panels stand on the data module's third picture, stretched.
TEST_F(MainWindowBase, ThePanelsOverTheViewHaveTheirStretchedBackgroundPicture) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Resources/bmplist3.bmp").empty())
    GTEST_SKIP() << "bmplist3.bmp is missing: assetgen has not run";
  FakeMain w;
  for (widgets::TSknPanelFill* panel : {w.pOptionen, w.pFile, w.pNachricht}) {
    SCOPED_TRACE(panel->Name());
    const widgets::TSknFillObject* fill = panel->FillObject();
    EXPECT_EQ(fill->Style(), widgets::sfBitmap);
    EXPECT_EQ(fill->TileMode(), widgets::tmStretch);
    ASSERT_NE(fill->Bitmap(), nullptr);
    EXPECT_GT(fill->Bitmap()->Width(), 0);
  }
  // On it the labels are written light, as on the control column.
  EXPECT_EQ(w.lbSendMsg->Font()->Color(), PanelCaptionColour);
  w.Close();
}

TEST_F(MainWindowBase, MoveListHeightFollowsTheScreenHeight) {
  for (auto [height, expected] : {std::pair{1024, 200}, {600, 200}, {599, 100}}) {
    FakeMain w(24, height);
    EXPECT_EQ(w.Notation->Height(), expected) << "screen height " << height;
    w.Close();
  }
}

TEST_F(MainWindowBase, BelowSixteenBitColourTheProgramRefusesToStart) {
  struct Case {
    int depth;
    const char* named;
  };
  for (const Case c : {Case{8, "only 8-bit (256 colors)!"}, Case{4, "only 4-bit (16 colors)!"},
                       Case{1, "only 1-bit (2 colors)!"}, Case{15, "only 15-bit ()!"}}) {
    boxes.clear();
    FakeMain w(c.depth);
    EXPECT_FALSE(w.ok);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.named), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].rfind("The game needs a color depth of at least 16-bit (High Color)", 0), 0u);
    EXPECT_TRUE(w.log.empty()) << "no settings, thread or bitmaps: " << w.log.front();
    EXPECT_EQ(NetLock, nullptr);
    EXPECT_EQ(chess::ThinkThread, nullptr);
    EXPECT_TRUE(vcl::Application->Terminated());
    vcl::Application->ResetTerminated();
  }
}

TEST_F(MainWindowBase, CloseQueryIsGrantedBeforeTheLoopAndOnlyRequestedDuringPlay) {
  FakeMain w;
  bool can = false;
  w.FormCloseQuery(&w, can);
  EXPECT_TRUE(can) << "before the loop";
  QuitRequested = false;  // playing
  can = true;
  w.FormCloseQuery(&w, can);
  EXPECT_FALSE(can);
  EXPECT_TRUE(QuitRequested);
  EXPECT_TRUE(std::find(w.log.begin(), w.log.end(), "WriteSettings") == w.log.end());
  w.Close();
}

// No keeps the game, and so do Esc and the box closed by its frame (both answer Cancel).
TEST_F(MainWindowBase, ExitButtonAsksAndNoChangesNothing) {
  FakeMain w;
  QuitRequested = false;
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  for (int refusal : {vcl::mrNo, vcl::mrCancel}) {
    SCOPED_TRACE(refusal);
    boxes.clear();
    answer = refusal;
    w.bExitClick(&w);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Quit Korvane?");
    EXPECT_FALSE(QuitRequested);
    EXPECT_TRUE(chess::Players[0].IsComputer && chess::Players[1].IsComputer);
  }
  answer = vcl::mrYes;
  w.bExitClick(&w);
  EXPECT_TRUE(QuitRequested);
  EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer) << "autoplay ends";
  w.Close();
}

TEST_F(MainWindowBase, TeardownRunsOnceInItsOrder) {
  FakeMain w;
  w.log.clear();
  w.Close();
  w.Close();
  EXPECT_EQ(w.log, (Log{"FreeThinkThread", "DestroyPhysics", "FreeEngine", "WriteSettings", "FreeBitmaps"}));
  EXPECT_EQ(NetLock, nullptr);
  EXPECT_EQ(chess::ThinkThread, nullptr);
}

TEST_F(MainWindowBase, CloseDuringADeepSearchEndsPromptly) {
  FakeMain w;
  chess::NewGame();
  chess::Level = 9;
  chess::StartThinking(false, false, false);
  ASSERT_TRUE(chess::IsThinking());
  w.Close();  // the search is stopped and waited for, not finished
  EXPECT_EQ(chess::ThinkThread, nullptr);
  chess::Level = 4;
}

// A close request during play (the window manager's close, Alt+F4) ends the loop after its pass;
// the loop then closes the window and the teardown runs once. So does a close signal.
TEST_F(MainWindowBase, CloseRequestOrSignalEndsTheLoopWhichClosesOnce) {
  for (bool signal : {false, true}) {
    FakeMain w;
    w.log.clear();
    w.onPass = [&w, signal](int pass) {
      if (pass != 3) return;
      if (signal)
        CloseSignalled = true;
      else
        w.Close();  // refused: only the request is noted
    };
    w.MainLoop();
    // A signal is taken at the next pass, or sooner by the signal watch's timer when it comes due
    // while the pass rests (seen on a loaded machine).
    if (signal)
      EXPECT_TRUE(w.passes == 3 || w.passes == 4) << w.passes << " passes";
    else
      EXPECT_EQ(w.passes, 3);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "WriteSettings"), 1);
    EXPECT_TRUE(QuitRequested);
  }
}

// The loop's handling of each inbox state, from a new game of a network game in which the peer
// plays White and is to move.
TEST_F(MainWindowBase, InboxItemsAreActedOnAndTheInboxLeftIdle) {
  struct Case {
    const char* name;
    TNetInbox item;
    int gameModeBefore;
    Log texts;
    int gameModeAfter;
    int8_t e4;  // what stands on e4 afterwards
  };
  const Case cases[] = {
      {"legal move", {NetMove, 35, 55, 0, "", -1}, 0, {}, 0, chess::Pawn},
      {"illegal move", {NetMove, 35, 65, 0, "", -1}, 0, {}, 0, 0},
      {"new game", {NetNewGame, 0, 0, 0, "", -1}, 0, {"New game was started!"}, 0, 0},
      {"peer plays Black", {NetColour, 0, 0, 0, "", 1}, 0, {"Opponent chooses Black"}, 1, 0},
      {"peer plays Black again", {NetColour, 0, 0, 0, "", 1}, 1, {}, 1, 0},
      {"peer plays White", {NetColour, 0, 0, 0, "", 0}, 1, {"Opponent chooses White"}, 0, 0},
      {"chat", {NetChat, 0, 0, 0, "hello there", -1}, 0, {"hello there"}, 0, 0},
      {"idle", {NetIdle, 35, 55, 0, "", -1}, 0, {}, 0, 0},
      {"connected", {NetConnected, 0, 0, 0, "", -1}, 0, {}, 0, 0},
      {"ended", {NetEnded, 0, 0, 0, "", -1}, 0, {}, 0, 0},
      {"connect failed", {NetConnectFailed, 0, 0, 0, "refused", -1}, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMain w;
    PeerPlaysWhite(w);
    chess::NewGame();
    chess::TurnDone = false;
    w.cbGameMode->SetItemIndex(c.gameModeBefore);
    w.log.clear();
    NetInbox = {c.item};
    w.HandleNetInbox();
    EXPECT_EQ(w.texts, c.texts);
    EXPECT_EQ(w.cbGameMode->ItemIndex(), c.gameModeAfter);
    EXPECT_EQ(chess::Board[55], c.e4);
    EXPECT_EQ(chess::TurnDone, c.e4 != 0) << "a played move completes the turn";
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "NewGame"), c.item.State == NetNewGame ? 1 : 0);
    const std::string change = "NetConnectionChanged " + std::to_string(c.item.State) + " " + c.item.ChatText;
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), change), c.item.State >= NetConnected ? 1 : 0);
    EXPECT_TRUE(NetInbox.empty());
    w.Close();
  }
}

// Items queued between two passes are all acted on in arrival order: a move followed closely by
// a chat line loses neither, and the played move ends its pass (the game's tick comes next).
TEST_F(MainWindowBase, QueuedItemsAreTakenInOrderAndAPlayedMoveEndsThePass) {
  FakeMain w;
  PeerPlaysWhite(w);
  chess::NewGame();
  NetInbox = {TNetInbox{NetMove, 35, 55, 0, "", -1}, TNetInbox{NetChat, 0, 0, 0, "after the move", -1}};
  w.HandleNetInbox();
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  EXPECT_TRUE(w.texts.empty());
  ASSERT_EQ(NetInbox.size(), 1u);
  w.HandleNetInbox();
  EXPECT_EQ(w.texts, (Log{"after the move"}));
  EXPECT_TRUE(NetInbox.empty());
  w.Close();
}

// A pass takes items until its time is spent. With time to spare, a flood of chat lines and
// dropped moves goes in one pass up to the next item that changes the game, and of each run of
// chat lines only the last is shown (the next would replace it before a frame). A pass whose
// time is spent at each reading still takes one item, in order.
TEST_F(MainWindowBase, APassTakesItemsUntilItsTimeIsSpent) {
  FakeMain w;
  PeerPlaysWhite(w);
  chess::NewGame();
  auto chat = [](const std::string& text) { return TNetInbox{NetChat, 0, 0, 0, text, -1}; };
  NetInbox.clear();
  for (int i = 0; i < 200; ++i) NetInbox.push_back(chat("a" + std::to_string(i)));
  NetInbox.push_back(TNetInbox{NetMove, 35, 65, 0, "", -1});  // not a legal move: dropped
  for (int i = 0; i < 200; ++i) NetInbox.push_back(chat("b" + std::to_string(i)));
  NetInbox.push_back(TNetInbox{NetMove, 35, 55, 0, "", -1});
  NetInbox.push_back(chat("after the move"));
  {
    const korvane::test::SteppedInboxClock held(0);
    w.HandleNetInbox();
  }
  EXPECT_EQ(w.texts, (Log{"a199", "b199"}));
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  ASSERT_EQ(NetInbox.size(), 1u);

  w.texts.clear();
  chess::NewGame();
  chess::TurnDone = false;
  NetInbox = {chat("x"), TNetInbox{NetMove, 35, 55, 0, "", -1}, chat("y")};
  const korvane::test::SteppedInboxClock slow(NetInboxPassMs);
  w.HandleNetInbox();
  EXPECT_EQ(w.texts, (Log{"x"}));
  EXPECT_EQ(chess::Board[55], 0);
  w.HandleNetInbox();
  EXPECT_EQ(chess::Board[55], chess::Pawn);
  w.HandleNetInbox();
  EXPECT_EQ(w.texts, (Log{"x", "y"}));
  EXPECT_TRUE(NetInbox.empty());
  w.Close();
}

// While the loop shows an item (here a chat line's box), a network thread deposits the next
// one without waiting; the next pass takes it.
TEST_F(MainWindowBase, DepositDuringAShownItemDoesNotWait) {
  FakeMain w;
  PeerPlaysWhite(w);
  std::future<void> deposit;
  bool depositedInTime = false;
  w.onText = [&] {
    if (deposit.valid()) return;
    deposit = std::async(std::launch::async, [] {
      NetLock->Enter();
      NetInbox.push_back(TNetInbox{NetChat, 0, 0, 0, "second", -1});
      NetLock->Leave();
    });
    depositedInTime = deposit.wait_for(korvane::test::WaitBound()) == std::future_status::ready;
  };
  NetInbox = {TNetInbox{NetChat, 0, 0, 0, "first", -1}};
  w.HandleNetInbox();
  EXPECT_TRUE(depositedInTime) << "the network thread waited behind the shown item";
  EXPECT_EQ(w.texts, (Log{"first"}));
  ASSERT_EQ(NetInbox.size(), 1u) << "the deposit waits for the next pass";
  EXPECT_EQ(NetInbox.front().State, NetChat);
  w.HandleNetInbox();
  EXPECT_EQ(w.texts, (Log{"first", "second"}));
  if (deposit.valid()) deposit.wait();
  w.Close();
}

// The splash starts 3D when the main window is first shown; the second show, inside the start,
// finds the splash gone. A scene that cannot be built closes the window before the loop.
TEST_F(MainWindowBase, ShowingTheWindowTwiceStartsThreeDOnce) {
  struct Case {
    const char* name;
    bool succeeds, closeWhileStarting;
    int passes;
  };
  for (const Case c : {Case{"started", true, false, 2}, Case{"scene not built", false, false, 0},
                       Case{"closed while starting", true, true, 0}}) {
    SCOPED_TRACE(c.name);
    FakeMain w;
    FMain = &w;
    FSplash = new TFSplash(nullptr);
    w.startSucceeds = c.succeeds;
    w.closeWhileStarting = c.closeWhileStarting;
    w.onPass = [](int pass) {
      if (pass == 2) QuitRequested = true;
    };
    w.Show();
    for (int i = 0; i < 20; ++i) vcl::Application->ProcessMessages();
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "Start3D"), 1);
    EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "WriteSettings"), 1) << "the teardown ran once";
    EXPECT_EQ(w.passes, c.passes);
    EXPECT_EQ(StartFailed, !c.succeeds);
    delete FSplash;
    FSplash = nullptr;
    FMain = nullptr;
    StartFailed = false;
    vcl::Application->ResetTerminated();
  }
}

}  // namespace
}  // namespace korvane::app

namespace korvane::app {
namespace {

// Saved games and the window: a load sets the opponent controls from the computer flags, and the
// listing puts the window's cursor back.
TEST_F(MainWindowBase, SavedGameSetsTheOpponentControlsAndTheListingRestoresTheCursor) {
  FakeMain w;
  FMain = &w;
  static int opponentChanges;
  opponentChanges = 0;
  w.cbOptGegner->OnChange = [](vcl::TObject*) { ++opponentChanges; };
  struct Case {
    bool white, black;
    int gameMode, opponent, changes;
  } cases[] = {{true, true, 2, 3, 0}, {false, true, 1, 3, 0}, {true, false, 0, 3, 0}, {false, false, 0, 0, 1}};
  for (const Case& c : cases) {
    w.cbGameMode->SetItemIndex(0);
    w.cbOptGegner->SetItemIndex(3);
    opponentChanges = 0;
    TSavedGame g;
    g.Players = {chess::TPlayer{"A", c.white, 1}, chess::TPlayer{"B", c.black, -1}};
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(SaveFolder() + "/flags.sav", EncodeSavedGame(g), error)) << error;
    ASSERT_TRUE(LoadGame("flags.sav"));
    EXPECT_EQ(w.cbGameMode->ItemIndex(), c.gameMode) << c.white << c.black;
    EXPECT_EQ(w.cbOptGegner->ItemIndex(), c.opponent) << c.white << c.black;
    EXPECT_EQ(opponentChanges, c.changes) << c.white << c.black;
  }
  const vcl::TCursor before = w.Cursor();
  EXPECT_EQ(ListGameFiles("sav").size(), 1u);
  EXPECT_EQ(w.Cursor(), before);
  FMain = nullptr;
}

}  // namespace
}  // namespace korvane::app
