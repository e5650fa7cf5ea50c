// This build's main window on the null device: the 3D start with and without a device, the
// settings written by the close handler, the slow-frames question in the program's box, and
// Create on each "NetBind" a player may write, from the settings read to the settings written.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/net_inbox.h"
#include "app/net_link.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/game_scene.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/settings/registry.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/system_pictures.h"
#include "widgets/graph.h"
#include "widgets/library.h"
#include "widgets/lists.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/push_button.h"
#include "widgets/speed_button.h"
#include "tests/app/net_bind_rows.h"

namespace korvane::app {
namespace {

// The value `name` of this build's section in the settings file, "" when it has none.
std::string StoredValue(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    else if (section == "[Software\\Korvane\\30]" && line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return "";
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Textures/fig2d0.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / ("main_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    // Each case is a new run on a new home: what an earlier case read of its file is gone.
    settings::ResetSettingsCache();
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([](const vcl::TMessageRequest&) { return int(vcl::mrOk); });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    // Off: recording every call of every frame cost seconds a file; the few tests that count the
    // device's calls turn it on (broken draw rules are reported without it).
    d3d9::NullLog().enabled = false;
    game3d::FillDesignTables();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }
  std::filesystem::path home_;
  bool started_ = false;
};

TEST_F(MainWindow, WithoutADeviceTheGameRunsOnTheTwoDBoard) {
  d3d9::NullConfig().failingVertexProcessing = ~d3d9::DWORD(0);
  TFMain w(nullptr);
  ASSERT_TRUE(w.ok);
  ASSERT_TRUE(w.Start3D());
  EXPECT_FALSE(engine::TheEngine->Initialized);
  EXPECT_EQ(game3d::Mode3D, 0);
  EXPECT_EQ(w.pOut->Caption(), "3D mode not available");
  EXPECT_TRUE(w.p2D->Visible());
  EXPECT_TRUE(w.Brett2D->Visible());
  EXPECT_FALSE(w.pOut->Visible());
  EXPECT_TRUE(NetInbox.empty());
  w.Close();
  EXPECT_EQ(engine::TheEngine, nullptr);
}

TEST_F(MainWindow, WithTheNullDeviceTheSceneIsThreeD) {
  TFMain w(nullptr);
  ASSERT_TRUE(w.Start3D());
  ASSERT_NE(engine::TheEngine, nullptr);
  EXPECT_TRUE(engine::TheEngine->Initialized);
  EXPECT_EQ(game3d::Mode3D, 1);
  EXPECT_EQ(game3d::SceneActive, 1);
  EXPECT_TRUE(w.pOut->Visible());
  EXPECT_FALSE(w.p2D->Visible());
  QuitRequested = false;
  EXPECT_TRUE(w.RenderStep()) << "a frame is rendered in 3D";
  QuitRequested = true;
  w.Close();
  EXPECT_EQ(engine::TheEngine, nullptr);
  EXPECT_EQ(game3d::SceneActive, 0);
  // The close handler wrote the 29 values of section "30".
  std::ifstream ini(home_ / "korvane.ini");
  std::string line, section;
  int values = 0;
  while (std::getline(ini, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    values += section == "[Software\\Korvane\\30]" && line.find('=') != std::string::npos;
  }
  EXPECT_EQ(values, 29);
}

// The slow-frames question reads Yes/No as the program's other questions do, with the warning
// icon. No, or Esc, turns it off for good; a box closed without an answer (the window manager's
// close, a close signal) leaves it on: asked again, and written so at the close.
TEST_F(MainWindow, TheSlowFramesQuestionReadsYesNoAndOnlyAnAnswerTurnsItOff) {
  constexpr vcl::UINT kAct = vcl::WM_APP + 7;
  struct Case {
    const char* name;
    std::function<void(vcl::TForm*)> close;
    bool answered;
  };
  const Case cases[] = {
      {"the window manager's close", [](vcl::TForm* box) { box->Close(); }, false},
      {"a close signal", [](vcl::TForm*) { vcl::CancelModalWindows(); }, false},
      {"No", [](vcl::TForm* box) {
         for (int i = 0; i < box->ComponentCount(); ++i)
           if (auto* b = dynamic_cast<widgets::TSknButton*>(box->Components(i)); b && b->ModalResult() == vcl::mrNo)
             b->ClickButton();
       }, true},
      {"Esc", [](vcl::TForm* box) {
         vcl::Word key = vcl::VK_ESCAPE;
         box->Perform(vcl::WM_KEYDOWN, key, 0);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(home_ / "korvane.ini");
    settings::ResetSettingsCache();  // each case is a new run, which reads the file afresh
    auto w = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w->Start3D());
    ASSERT_EQ(game3d::AskLowFrameRate, 1);
    w->btMirrorBrett->SetPressed(true);
    std::vector<std::string> titles;
    int asked = 0;
    bool warningIcon = false;
    // Closes the box from inside its own loop, once it is open.
    widgets::SknMessageBoxHook = [&](widgets::TSknMessageBoxDlg* dlg, vcl::TForm* box) {
      ++asked;
      titles.clear();
      for (int i = 0; i < box->ComponentCount(); ++i) {
        if (auto* button = dynamic_cast<widgets::TSknButton*>(box->Components(i))) titles.push_back(button->Caption());
        // The box's one picture list holds the icon beside the text.
        if (auto* icons = dynamic_cast<widgets::TSknBitmapList*>(box->Components(i))) {
          vcl::TBitmap warning;
          widgets::SknIconToBitmap(&warning, vcl::LoadIcon(nullptr, vcl::IDI_EXCLAMATION), dlg->Color);
          warningIcon = icons->Items(0)->Bitmap()->ToImage() == warning.ToImage();
        }
      }
      vcl::TWndMethod old = box->WindowProc;
      box->WindowProc = [&c, box, old](vcl::TMessage& m) {
        if (m.Msg == kAct) c.close(box);
        else old(m);
      };
      vcl::PostMessage(box->Handle(), kAct, 0, 0);
    };
    game3d::LowFrameRate(4);
    game3d::LowFrameRate(4);
    widgets::SknMessageBoxHook = nullptr;
    EXPECT_EQ(titles, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_TRUE(warningIcon);
    EXPECT_EQ(asked, c.answered ? 1 : 2);
    EXPECT_EQ(game3d::AskLowFrameRate, c.answered ? 0 : 1);
    EXPECT_TRUE(w->btMirrorBrett->Pressed()) << "nothing switched off";
    QuitRequested = true;
    w->Close();
    w.reset();
    std::ifstream in(home_ / "korvane.ini");
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(file.find(c.answered ? "asklowframerate=0" : "asklowframerate=1"), std::string::npos) << file;
  }
}

// Create listens only where "NetBind" says: on that address alone, or nowhere, with a box that
// says why, where the text names no address of this computer or the port is taken. The close
// leaves the player's text in the file.
TEST_F(MainWindow, CreateHostsOnlyWhereNetBindSaysAndSaysWhyNot) {
  std::vector<std::string> boxes;
  vcl::SetMessageHook([&boxes](const vcl::TMessageRequest& r) {
    boxes.push_back(r.Text);
    return int(vcl::mrOk);
  });
  for (const test::NetBindRow& row : test::NetBindRows()) {
    const std::string bindLine = "NetBind=" + row.text;
    SCOPED_TRACE(bindLine + (row.portTaken ? ", the port taken" : ""));
    const int port = test::FreeLoopbackPort();
    std::ofstream(home_ / "korvane.ini") << "[Software\\Korvane\\30]\nNetPort=" << port << "\n" << bindLine << "\n";
    settings::ResetSettingsCache();
    std::unique_ptr<test::TakenPort> taken = row.portTaken ? std::make_unique<test::TakenPort>(port) : nullptr;
    boxes.clear();
    auto w = std::make_unique<TFMain>(nullptr);
    w->btNTStart->SetPressed(true);
    w->btNTStartClick(nullptr);
    ASSERT_NE(NetLink, nullptr);
    if (row.listenOn.empty()) {
      EXPECT_FALSE(NetLink->Server.Active());
      if (!row.portTaken) {
        EXPECT_TRUE(test::PortFreeOnEveryAddress(port)) << "something listens on port " << port;
      }
      EXPECT_EQ(boxes.size(), 1u);
      const std::string box = boxes.empty() ? "" : boxes[0];
      EXPECT_EQ(box.rfind("Game could not be hosted\n", 0), 0u) << box;
      EXPECT_NE(box.find(row.boxSays), std::string::npos) << box;
      EXPECT_FALSE(w->btNTStart->Pressed());
      EXPECT_EQ(w->NetworkStatusText, "Not started");
    } else {
      ASSERT_TRUE(NetLink->Server.Active()) << NetLink->Server.LastError();
      EXPECT_EQ(NetLink->Server.BoundAddress(), row.listenOn);
      EXPECT_EQ(NetLink->Server.BoundPort(), port);
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    QuitRequested = true;
    w->Close();
    w.reset();
    std::ifstream in(home_ / "korvane.ini");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), test::KeptBindLine(row.text)), 1) << "the player's text kept";
  }
}

// A stored level is shown in the level list ("1" ... "9") as the nearest level the list has, and
// opening and closing the options keeps what the list shows; the close writes a level the next
// start reads as it is.
TEST_F(MainWindow, AStoredLevelIsShownAndKeptAsTheListsNearest) {
  struct Case {
    const char* stored;
    int level;
  };
  const Case cases[] = {{"0", 1}, {"1", 1}, {"9", 9}, {"10", 9}, {"20", 9}, {"21", 9}, {"deep", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Level=") + c.stored);
    std::ofstream(home_ / "korvane.ini") << "[Software\\Korvane\\30]\nLevel=" << c.stored << "\n";
    settings::ResetSettingsCache();
    auto w = std::make_unique<TFMain>(nullptr);
    EXPECT_EQ(chess::Level, c.level);
    EXPECT_EQ(w->cbSchwierigkeit->ItemIndex(), c.level - 1);
    w->OpenOptions();
    EXPECT_EQ(w->cbSchwierigkeit->ItemIndex(), c.level - 1);
    w->btOptionsCloseClick(nullptr);
    EXPECT_EQ(chess::Level, c.level);
    QuitRequested = true;
    w->Close();
    w.reset();
    EXPECT_EQ(StoredValue(home_ / "korvane.ini", "Level"), std::to_string(c.level));
  }
}

// "<none>" in the opponent list, left there by a loaded game of two players or chosen, is no
// opponent the settings read: the close keeps the strength the computer last had, and the next
// start offers it again, not "Rookie".
TEST_F(MainWindow, NoComputerOpponentKeepsTheStrengthForTheNextStart) {
  const std::filesystem::path ini = home_ / "korvane.ini";
  auto choose = [](TFMain& w, int opponent) {
    w.OpenOptions();
    w.cbOptGegner->SetItemIndex(opponent);
    w.cbOptGegner->OnChange(w.cbOptGegner);
    w.btOptionsCloseClick(nullptr);
  };
  struct Case {
    const char* name;
    std::function<void(TFMain&)> act;
    int kept;
  };
  const Case cases[] = {
      {"a loaded game of two players",
       [](TFMain& w) {
         TSavedGame g;
         g.Players = {chess::TPlayer{"Anna", false, 1}, chess::TPlayer{"Boris", false, -1}};
         std::ofstream(std::filesystem::path(SaveFolder()) / "two.sav", std::ios::binary) << EncodeSavedGame(g);
         ASSERT_TRUE(w.LoadSavedGame("two.sav"));
         EXPECT_EQ(w.cbOptGegner->ItemIndex(), 0);
       },
       4},
      {"<none> chosen", [&](TFMain& w) { choose(w, 0); }, 4},
      {"Amateur, then <none> chosen",
       [&](TFMain& w) {
         choose(w, 2);
         choose(w, 0);
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(ini) << "[Software\\Korvane\\30]\nOpponent=4\n";
    settings::ResetSettingsCache();
    auto w = std::make_unique<TFMain>(nullptr);
    c.act(*w);
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
    QuitRequested = true;
    w->Close();
    w.reset();
    EXPECT_EQ(StoredValue(ini, "Opponent"), std::to_string(c.kept));
    settings::ResetSettingsCache();
    w = std::make_unique<TFMain>(nullptr);
    EXPECT_EQ(w->cbOptGegner->ItemIndex(), c.kept);
    w->Close();
  }
}

}  // namespace
}  // namespace korvane::app
