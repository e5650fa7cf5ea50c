// The older program's main window in process on the null device: the 3D start, the settings it
// reads and writes, the keyboard hook's table and the view switch.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "d3d8/computer_move.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/globals.h"
#include "d3d8_app/main_window.h"
#include "engine/input_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/meters.h"
#include "widgets/library.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

class OlderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::path(::testing::TempDir()) / ("d3d8_app_window_" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return int(vcl::mrOk);
    });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    FillDesignTables();
  }
  void TearDown() override {
    if (w_) {
      app::QuitRequested = true;
      w_->Close();
      w_.reset();
    }
    for (uint8_t& key : KeyStates) key = 0;
    engine::MouseState = engine::TMouseState{};
    chess::SetupMode = false;
    ComputerThinking = false;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    fs::remove_all(home_);
  }
  void Settings(const std::string& lines) {
    std::ofstream(home_ / "korvane.ini") << "[Software\\Korvane\\Default]\nAskLowFrameRate=0\n" << lines;
  }
  void Open() { w_ = std::make_unique<TFMain>(nullptr); }
  void Down(vcl::Word key) { Send(vcl::WM_KEYDOWN, key); }
  void Up(vcl::Word key) { Send(vcl::WM_KEYUP, key); }
  void Send(vcl::UINT message, vcl::Word key) {
    vcl::TMsg msg;
    msg.message = message;
    msg.wParam = key;
    bool handled = false;
    w_->AppMessage(msg, handled);
    EXPECT_FALSE(handled);
  }
  std::vector<int> Keys() const { return std::vector<int>(std::begin(KeyStates), std::end(KeyStates)); }

  fs::path home_;
  std::vector<std::string> boxes_;
  std::unique_ptr<TFMain> w_;
};

TEST_F(OlderWindowTest, TheStoredSettingsReachTheControlsAndAreWrittenBackAtTheClose) {
  Settings("Level=20\nZughoehe=12\nBackground=22\nTexTisch=5\nLichtSpot=1\nGrafikMode=0\nVSound=300\n");
  Open();
  ASSERT_TRUE(w_->ok);
  EXPECT_EQ(chess::Level, 20);
  EXPECT_EQ(w_->pgZughoehe->UserValue(), 10);
  EXPECT_EQ(w_->cbBack->ItemIndex(), 0);
  EXPECT_EQ(w_->cbDarstellungTisch->ItemIndex(), 5);
  EXPECT_EQ(w_->cbDarstellungTisch->Items()->Strings(2), "Holz");
  EXPECT_EQ(w_->cbOptGegner->Items()->Strings(3), "Profi");
  EXPECT_EQ(w_->cbGameMode->ItemIndex(), 1);
  EXPECT_TRUE(w_->btLampeSide->Pressed());
  EXPECT_FALSE(w_->btLampeTop->Pressed());
  EXPECT_FALSE(w_->btGraphicMode->Pressed());
  EXPECT_EQ(VSound, 50);
  EXPECT_FALSE(w_->btWindowed->Visible());
  EXPECT_EQ(w_->btMultiSampling->Name(), "btMultiSampling");
  app::QuitRequested = true;
  w_->Close();
  w_.reset();
  std::ifstream in(home_ / "korvane.ini");
  // Names compared without case: the store keeps the spelling a value was first written under.
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* line : {"level=20", "zughoehe=10", "background=0", "textisch=5", "lichtspot=1", "grafikmode=0",
                           "vsound=50", "musicon=0"})
    EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
}

TEST_F(OlderWindowTest, WithoutADeviceTheProgramRunsOnTheTwoDBoard) {
  Settings("");
  d3d9::NullConfig().failingVertexProcessing = d3d9::D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               d3d9::D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                               d3d9::D3DCREATE_MIXED_VERTEXPROCESSING;
  Open();
  ASSERT_TRUE(w_->Start3D());
  EXPECT_EQ(Mode3D, 0);
  EXPECT_FALSE(w_->btGraphicMode->Pressed());
  EXPECT_EQ(w_->pOut->Caption(), "3D mode not available");
  EXPECT_TRUE(w_->Brett2D->Visible());
  EXPECT_FALSE(w_->pOut->Visible());
  // The button shows the 3D panel with its caption; the board's place stays on a resize.
  const int left = w_->Brett2D->Left(), top = w_->Brett2D->Top();
  w_->btGraphicMode->SetPressed(true);
  w_->bGrafikModeClick(nullptr);
  EXPECT_TRUE(w_->pOut->Visible());
  w_->SetBounds(0, 0, 800, 600);
  EXPECT_EQ(w_->Brett2D->Left(), left);
  EXPECT_EQ(w_->Brett2D->Top(), top);
  EXPECT_FALSE(chess::EngineReady());
}

TEST_F(OlderWindowTest, TheViewSwitchResetsAnOwedDeviceResetAndBlackTurnsTheBoard) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  ASSERT_TRUE(TheEngine && TheEngine->Initialized);
  w_->btGraphicMode->SetPressed(false);
  w_->bGrafikModeClick(nullptr);
  EXPECT_EQ(Mode3D, 0);
  EXPECT_TRUE(w_->Brett2D->Visible());
  EXPECT_FALSE(w_->pOut->Visible());
  ResizePending = 1;
  w_->btGraphicMode->SetPressed(true);
  w_->bGrafikModeClick(nullptr);
  EXPECT_EQ(Mode3D, 1);
  EXPECT_EQ(ResizePending, 0);
  EXPECT_TRUE(w_->pOut->Visible());
  // The human playing Black: the 2D board turns (and takes the second pair of strips).
  const bool flipped = w_->Brett2D->Flipped();
  w_->OrientBoard2D(false);
  EXPECT_NE(w_->Brett2D->Flipped(), flipped);
  EXPECT_FALSE(chess::EngineReady());  // the other build's engine never exists here
}

TEST_F(OlderWindowTest, TheKeyTable) {
  using namespace vcl;
  Settings("");
  Open();
  // Held keys: neither clears its opposite; each key-up clears its own entry.
  Down(VK_UP);
  Down(VK_DOWN);
  Down(VK_PRIOR);
  Down('Y');
  Down(VK_SHIFT);
  EXPECT_EQ(Keys(), (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0, 1}));
  Up(VK_UP);
  Up('A');
  Up(VK_SHIFT);
  EXPECT_EQ(Keys(), (std::vector<int>{0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // Home clears the camera's entries and Shift, and keeps a held right button.
  Down(VK_LEFT);
  Down(VK_SHIFT);
  engine::MouseState.Right = true;
  Down(VK_HOME);
  EXPECT_EQ(Keys(), (std::vector<int>(9, 0)));
  EXPECT_TRUE(engine::MouseState.Right);
  // With the options panel open the camera keys do nothing.
  w_->pOptionen->SetVisible(true);
  Down(VK_RIGHT);
  EXPECT_EQ(KeyStates[3], 0);
  w_->pOptionen->SetVisible(false);
  // F5 during set-up gives no hint; F2 in set-up does not enter it again.
  chess::SetupMode = true;
  Down(VK_F5);
  EXPECT_FALSE(w_->btSuggest->Pressed());
  w_->bSetPos->SetPressed(true);
  Down(VK_F2);
  EXPECT_TRUE(w_->bSetPos->Pressed());
  // The first key of autoplay only stops it: the side not to move becomes human.
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = true;
  chess::SideToMove = chess::White;
  Down(VK_UP);
  EXPECT_EQ(KeyStates[0], 0);
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer);
}

TEST_F(OlderWindowTest, TabStepsTheMoveListOnlyWhileNoGameAndNoSearchRuns) {
  using namespace vcl;
  Settings("");
  Open();
  chess::TZug e4{}, e5{};
  e4.From = 35, e4.To = 55, e5.From = 85, e5.To = 65;
  ASSERT_TRUE(w_->Notation->AddMove(e4));
  ASSERT_TRUE(w_->Notation->AddMove(e5));
  chess::GameStarted = false;
  const auto current = [&] {
    chess::TZug z{};
    return w_->Notation->GetCurrentMove(z) ? int(z.From) : 0;
  };
  ASSERT_EQ(current(), 85);
  // The computer's first search runs before the game counts as started: Tab does nothing then.
  ComputerThinking = true;
  Down(VK_SHIFT);
  Down(VK_TAB);
  EXPECT_EQ(current(), 85);
  ComputerThinking = false;
  Down(VK_TAB);  // Shift+Tab: back
  EXPECT_EQ(current(), 35);
  Up(VK_SHIFT);
  Down(VK_TAB);
  EXPECT_EQ(current(), 85);
}

}  // namespace
}  // namespace korvane::d3d8
