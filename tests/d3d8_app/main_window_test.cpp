// The older program's main window in process on the null device: the 3D start, the settings it
// reads and writes, the keyboard hook's table, the view switch, the options panel, the commands
// and the background pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "app/net_link.h"
#include "app/saved_game.h"
#include "app/position_picture.h"
#include "app/save_folder.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/search.h"
#include "d3d8/background.h"
#include "d3d8/board_design.h"
#include "d3d8/computer_move.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/sound.h"
#include "d3d8/table_scene.h"
#include "d3d8/text3d.h"
#include "d3d8/xobject.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/globals.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8_app/backgrounds.h"
#include "d3d8_app/main_window.h"
#include "engine/input_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/message_box.h"
#include "widgets/meters.h"
#include "widgets/push_button.h"
#include "widgets/library.h"
#include "widgets/lists.h"
#include "widgets/panels.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"
#include "tests/app/net_bind_rows.h"
#include "tests/app/undeletable_file.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "tests/support/sanitized.h"
#include "tests/support/squeezed.h"

namespace korvane::d3d8 {
namespace {

namespace fs = std::filesystem;

using korvane::test::Squeezed;

class OlderWindowTest : public fixtures::OlderWindowFixture {
 protected:
  OlderWindowTest() : OlderWindowFixture("d3d8_app_window") {}
  void TearDown() override {
    OlderWindowFixture::TearDown();
    for (uint8_t& key : KeyStates) key = 0;
    engine::MouseState = engine::TMouseState{};
    chess::SetupMode = false;
  }
  void Open() { w_ = std::make_unique<TFMain>(nullptr); }
  // The program closed (its settings written) and started again on the same home.
  void Restart() {
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
    FillDesignTables();
    Open();
  }
  // The window with plain settings on a null device that refuses every vertex processing.
  void OpenWithoutDevice() {
    Settings("");
    d3d9::NullConfig().failingVertexProcessing = d3d9::D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                 d3d9::D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                 d3d9::D3DCREATE_MIXED_VERTEXPROCESSING;
    Open();
  }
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
  OpenWithoutDevice();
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

// A window made smaller than the screen it was laid out for keeps every button of the control
// panel inside it: the exit button moves up to the panel's foot, never over the hint button.
TEST_F(OlderWindowTest, EveryControlPanelButtonStaysInASmallerWindow) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->Start3D());
  for (const auto& [width, height] : {std::pair{900, 700}, std::pair{800, 600}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    w_->SetBounds(0, 0, width, height);
    const int panel = std::min(w_->pControl->Height(), w_->ClientHeight());
    for (vcl::TControl* b : std::initializer_list<vcl::TControl*>{w_->btNeu, w_->bSetPos, w_->bOptionen, w_->btFile,
                                                                 w_->btSuggest, w_->bExit})
      EXPECT_LE(b->Top() + b->Height(), panel) << b->Name();
    EXPECT_GE(w_->bExit->Top(), w_->btSuggest->Top() + w_->btSuggest->Height()) << "not over the hint button";
  }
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

// Home after a turn round the board gives back the camera and the lamp as the start left them;
// against the computer with Black played here that is White's side too (only a network game
// looks from the player's own colour).
TEST_F(OlderWindowTest, HomeGivesBackTheStartsCameraAndLamp) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_TRUE(TheEngine && TheEngine->Initialized && !TheEngine->Lights.empty());
  TEngine& e = *TheEngine;
  const D3DVECTOR& startLight = e.Lights.front()->Light.Position;
  const D3DXVECTOR3 eye = e.Eye, rotation = e.Rotation, lamp(startLight.x, startLight.y, startLight.z);
  ASSERT_LT(eye.z, OrbitCentreZ) << "the start looks from White's side";
  for (const int opponent : {0, 1}) {
    SCOPED_TRACE(opponent ? "Black against the computer" : "two players");
    w_->cbOptGegner->SetItemIndex(opponent);
    w_->cbGameMode->SetItemIndex(0);  // the computer plays White
    e.AvgFrameTime = 0.05;
    e.TurnSpeed = e.MaxTurnSpeed;
    for (int step = 0; step < 40; ++step) CameraCommand(3);
    ASSERT_GT(std::abs(e.Eye.x - eye.x), 1.0f) << "the turn moved nothing";
    Down(vcl::VK_HOME);
    const auto expectAt = [](const char* what, float x, float y, float z, const D3DXVECTOR3& want) {
      EXPECT_FLOAT_EQ(x, want.x) << what;
      EXPECT_FLOAT_EQ(y, want.y) << what;
      EXPECT_FLOAT_EQ(z, want.z) << what;
    };
    expectAt("eye", e.Eye.x, e.Eye.y, e.Eye.z, eye);
    expectAt("rotation", e.Rotation.x, e.Rotation.y, e.Rotation.z, rotation);
    const D3DVECTOR& light = e.Lights.front()->Light.Position;
    expectAt("lamp", light.x, light.y, light.z, lamp);
  }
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
  // The computer's first search, the first move's walk and its hand-over come before the game
  // counts as started: Tab does nothing then.
  Down(VK_SHIFT);
  const std::function<void(bool)> underWay[] = {[](bool on) { ComputerThinking = on; },
                                                [](bool on) { AwaitingAnimation = on ? 1 : 0; },
                                                [](bool on) { chess::TurnDone = on; }};
  for (const auto& set : underWay) {
    set(true);
    Down(VK_TAB);
    set(false);
    EXPECT_EQ(current(), 85);
  }
  Down(VK_TAB);  // Shift+Tab: back
  EXPECT_EQ(current(), 35);
  Up(VK_SHIFT);
  Down(VK_TAB);
  EXPECT_EQ(current(), 85);
}

TEST_F(OlderWindowTest, TheOptionsPanelOpensAndClosesWithThisBuildsRules) {
  Settings("Opponent=2\n");
  Open();
  ASSERT_TRUE(w_->ok);
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = false;
  // Not while the computer thinks; an awaited animation does not keep it closed.
  ComputerThinking = true;
  w_->bOptionenClick(nullptr);
  EXPECT_FALSE(w_->pOptionen->Visible());
  ComputerThinking = false;
  AwaitingAnimation = 1;
  w_->bOptionenClick(nullptr);
  AwaitingAnimation = 0;
  ASSERT_TRUE(w_->pOptionen->Visible());
  EXPECT_FALSE(w_->pControl->Enabled());
  // Both human shows "White"; closing unchanged then makes White the computer, which moves
  // before the handler returns.
  EXPECT_EQ(w_->cbGameMode->ItemIndex(), 0);
  w_->cbSchwierigkeit->SetItemIndex(0);
  engine::MouseState.Left = true;
  const auto start = chess::Board;
  w_->btOptionsCloseClick(nullptr);
  EXPECT_FALSE(w_->pOptionen->Visible());
  EXPECT_TRUE(w_->pControl->Enabled());
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer);
  EXPECT_NE(chess::Board, start);
  EXPECT_FALSE(ComputerThinking);
  EXPECT_FALSE(engine::MouseState.Left);
  EXPECT_EQ(chess::Level, 1);
}

TEST_F(OlderWindowTest, TheOptionsPanelShowsItsControlsSideBySideCentredBesideTheControlPanel) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->ok);
  w_->SetBounds(0, 0, 1280, 1024);
  w_->OpenOptions();
  ASSERT_TRUE(w_->pOptionen->Visible());
  vcl::TWinControl* panel = w_->pOptionen;
  // Centred in the room beside the control panel.
  const int room = w_->ClientWidth() - w_->pControl->Width();
  ASSERT_LE(panel->Width(), room);
  EXPECT_NEAR(panel->Left(), room - panel->Left() - panel->Width(), 1);
  EXPECT_NEAR(panel->Top(), w_->ClientHeight() - panel->Top() - panel->Height(), 1);
  std::vector<vcl::TControl*> shown;
  for (int i = 0; i < panel->ControlCount(); ++i)
    if (panel->Controls(i)->Visible()) shown.push_back(panel->Controls(i));
  for (const char* name : {"btGraphicMode", "btMirrorTisch", "btLampeTop", "btLampeSide", "cbDarstellungTisch",
                           "cbDarstellungFiguren", "cbBack", "bAddBack", "btUseODE", "btOptionsClose", "lbTable",
                           "lbLight", "lbShadows"})
    EXPECT_NE(std::find_if(shown.begin(), shown.end(), [&](vcl::TControl* c) { return c->Name() == name; }),
              shown.end())
        << name;
  auto where = [](vcl::TControl* c) {
    return c->Name() + " at " + std::to_string(c->Left()) + "," + std::to_string(c->Top()) + " " +
           std::to_string(c->Width()) + "x" + std::to_string(c->Height());
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const vcl::TControl* a = shown[i];
    EXPECT_TRUE(a->Left() >= 0 && a->Top() >= 0 && a->Left() + a->Width() <= panel->Width() &&
                a->Top() + a->Height() <= panel->Height())
        << where(shown[i]) << " outside the panel";
    for (std::size_t k = i + 1; k < shown.size(); ++k) {
      const vcl::TControl* b = shown[k];
      const bool apart = a->Left() + a->Width() <= b->Left() || b->Left() + b->Width() <= a->Left() ||
                         a->Top() + a->Height() <= b->Top() || b->Top() + b->Height() <= a->Top();
      EXPECT_TRUE(apart) << where(shown[i]) << " overlaps " << where(shown[k]);
    }
  }
  // The background list shows a small copy of each picture, none for entry 0.
  ASSERT_EQ(w_->BmpBack->Count(), int(Backgrounds.size()));
  EXPECT_EQ(w_->cbBack->ImageList(), w_->BmpBack);
  EXPECT_FALSE(w_->BmpBack->IsValidImage(0, 0));
  for (int i = 1; i < w_->BmpBack->Count(); ++i) {
    EXPECT_TRUE(w_->BmpBack->IsValidImage(i, 0)) << Backgrounds[std::size_t(i)].FileName;
    EXPECT_EQ(w_->cbBack->PictureOf(i), i);
  }
  EXPECT_EQ(w_->BmpBack->GetDimension(1, 0), BackgroundThumbWidth);
}

// A window narrower than the panel and the control panel side by side (the window mode's 900 x
// 700, a small screen's 800 x 600): every control of the panel lies inside the window, opened
// there or resized while open.
TEST_F(OlderWindowTest, TheOptionsPanelLiesInsideASmallWindow) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->ok);
  vcl::TWinControl* panel = w_->pOptionen;
  const auto expectInside = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(panel->Visible());
    ASSERT_GT(panel->ControlCount(), 10);
    for (int i = 0; i < panel->ControlCount(); ++i) {
      const vcl::TControl* c = panel->Controls(i);
      if (!c->Visible()) continue;
      const int left = panel->Left() + c->Left(), top = panel->Top() + c->Top();
      EXPECT_TRUE(left >= 0 && top >= 0 && left + c->Width() <= w_->ClientWidth() &&
                  top + c->Height() <= w_->ClientHeight())
          << c->Name() << " at " << left << "," << top << " " << c->Width() << "x" << c->Height() << " in a window of "
          << w_->ClientWidth() << "x" << w_->ClientHeight();
    }
  };
  fs::create_directories(KORVANE_ARTIFACTS);
  for (const auto& [width, height] : {std::pair{900, 700}, std::pair{800, 600}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    panel->SetVisible(false);
    w_->SetBounds(0, 0, 1280, 1024);
    w_->OpenOptions();
    w_->SetBounds(0, 0, width, height);
    expectInside(("opened at 1280 x 1024, then the window made " + size).c_str());
    panel->SetVisible(false);
    w_->OpenOptions();
    expectInside(("opened at " + size).c_str());
    w_->Widget()->grab().save(QString(KORVANE_ARTIFACTS) + "/d3d8_options_" + QString::fromStdString(size) + ".png");
  }
}

TEST_F(OlderWindowTest, AnimatedSetsWalkAtAThirdAndKeepTheirPhysicsChoice) {
  Settings("SetFig=8\nUseODEStatic=1\nUseODEAnim=0\nOpponent=1\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  ASSERT_FALSE(Figures.empty());
  w_->OpenOptions();
  // The 3D-only controls follow the graphic-mode button; the material only with a static set.
  EXPECT_TRUE(w_->btMirrorTisch->Enabled());
  EXPECT_FALSE(w_->cbDarstellungFigurenTex->Enabled());
  // Animations off with an animated set: the static sets' physics choice shows.
  w_->btAnimMD2->SetPressed(false);
  w_->btAnimMD2Click(nullptr);
  EXPECT_TRUE(w_->btUseODE->Pressed());
  w_->btAnimMD2->SetPressed(true);
  w_->btAnimMD2Click(nullptr);
  EXPECT_FALSE(w_->btUseODE->Pressed());
  w_->pgAnimSpeed->SetUserValue(9);
  w_->btOptionsCloseClick(nullptr);
  for (const auto& figure : Figures)
    if (figure) {
      EXPECT_FLOAT_EQ(figure->GetMoveSpeed(), 3.0f);
    }
  w_->btGraphicMode->SetPressed(false);
  w_->SyncOptions();
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{w_->btMirrorTisch, w_->btLampeSide, w_->btUseODE,
                                                               w_->pgBrightness})
    EXPECT_FALSE(c->Enabled()) << c->Name();
}

// A control changed as the player changes it: a toggle's state flipped, then whatever handler the
// control has (none: nothing happens, as on the screen); a list's item chosen; a slider's value.
void Toggle(widgets::TSknSpeedButton* b) {
  b->SetPressed(!b->Pressed());
  if (b->OnClick) b->OnClick(b);
}
void Choose(vcl::TCustomComboBox* c, int item) {
  c->SetItemIndex(item);
  if (c->OnChange) c->OnChange(c);
}

// The settings file as one lower-case text (the store compares names without case).
std::string LowerCaseFile(const fs::path& path) {
  std::ifstream in(path);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
  return file;
}

// Every control of the options panel, changed as the player changes it, acts at once or when the
// panel closes, and its new value is what the close of the program writes.
TEST_F(OlderWindowTest, EveryOptionActsAndIsWrittenAtTheClose) {
  Settings("Opponent=3\nLevel=4\nShowKO=1\nUseMultiSampling=1\nUseOpenLib=1\nLernmodus=1\nUseODEStatic=1\n"
           "MirrorBrett=1\nMirrorTisch=1\nReflections=1\nSchatten=0\nAnimated=1\nLichtSpot=0\nSetFig=2\n");
  // The click sound and the music need an output: one rendered on request, never heard.
  sound::SetOutputKind(sound::OutputKind::Loopback);
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  ASSERT_GE(SndButton, 0);
  ASSERT_GE(w_->cbMusik->Items()->Count(), 2) << "two music files in Midi/";
  w_->OpenOptions();
  ASSERT_TRUE(w_->pOptionen->Visible());
  TD3DSound* click = TheEngine->Sounds[std::size_t(SndButton)];
  // Whether act made the click sound.
  auto clicks = [&](const std::function<void()>& act) {
    TheEngine->StopSound(SndButton);
    act();
    return (click->IsPlaying() & 1u) != 0;
  };
  auto multisampling = [] {
    DWORD state = 7;
    TheEngine->Device->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &state);
    return state;
  };
  ASSERT_EQ(multisampling(), 1u);
  sound::IDirectMusicSegment8* track = nullptr;

  struct Row {
    const char* control;
    std::function<void()> act;      // the player's change, with what it does at once
    std::function<void()> closed;   // what the close of the panel takes over, or nothing
    const char* written;            // the value the program writes at its close
  };
  const Row rows[] = {
      {"cbOptGegner",
       [&] {
         Choose(w_->cbOptGegner, 0);
         EXPECT_FALSE(w_->cbSchwierigkeit->Enabled());
         EXPECT_FALSE(w_->cbGameMode->Enabled());
         Choose(w_->cbOptGegner, 4);  // "Master" proposes level 5
         EXPECT_TRUE(w_->cbSchwierigkeit->Enabled());
         EXPECT_TRUE(w_->cbGameMode->Enabled());
         EXPECT_EQ(w_->cbSchwierigkeit->ItemIndex(), 4);
       },
       [] { EXPECT_TRUE(chess::Players[1].IsComputer); }, "opponent=4"},
      {"cbSchwierigkeit", [&] { Choose(w_->cbSchwierigkeit, 1); }, [] { EXPECT_EQ(chess::Level, 2); }, "level=2"},
      {"cbDarstellungBrett", [&] { Choose(w_->cbDarstellungBrett, 5); }, nullptr, "texbrett=5"},
      {"cbDarstellungTisch", [&] { Choose(w_->cbDarstellungTisch, 4); }, nullptr, "textisch=4"},
      {"cbDarstellungFiguren", [&] { Choose(w_->cbDarstellungFiguren, 3); }, nullptr, "setfig=3"},
      {"cbDarstellungFigurenTex", [&] { Choose(w_->cbDarstellungFigurenTex, 7); }, nullptr, "texfig=7"},
      {"cbBack", [&] { Choose(w_->cbBack, 5); }, nullptr, "background=5"},
      {"pgZughoehe", [&] { w_->pgZughoehe->SetUserValue(6); }, nullptr, "zughoehe=6"},
      {"pgFigureSize",
       [&] {
         w_->pgFigureSize->SetUserValue(9);
         w_->OptionSliderChanged(w_->pgFigureSize);
         EXPECT_FLOAT_EQ(PieceSize, 0.9f);
       },
       nullptr, "scale=90"},
      {"btMirrorBrett", [&] { Toggle(w_->btMirrorBrett); }, nullptr, "mirrorbrett=0"},
      {"btMirrorTisch", [&] { Toggle(w_->btMirrorTisch); }, nullptr, "mirrortisch=0"},
      {"btReflexion", [&] { Toggle(w_->btReflexion); }, [] { EXPECT_EQ(ReflectionsOn, 0); }, "reflections=0"},
      {"btSchatten",
       [&] {
         Toggle(w_->btSchatten);
         EXPECT_TRUE(TheEngine->ShadowsOn);
       },
       nullptr, "schatten=1"},
      {"btMultiSampling",
       [&] {
         EXPECT_TRUE(clicks([&] { Toggle(w_->btMultiSampling); }));
         EXPECT_EQ(multisampling(), 0u);
       },
       nullptr, "usemultisampling=0"},
      {"btAnimMD2",
       [&] {
         Toggle(w_->btAnimMD2);
         EXPECT_EQ(Animated, 0);
       },
       nullptr, "animated=0"},
      {"pgVolumeSnd",
       [&] {
         w_->pgVolumeSnd->SetUserValue(30);
         w_->OptionSliderChanged(w_->pgVolumeSnd);
         EXPECT_EQ(VSound, 30);
       },
       nullptr, "vsound=30"},
      {"btMusikOn",
       [&] {
         Toggle(w_->btMusikOn);
         track = TheEngine->MusicSegment;
         ASSERT_TRUE(track);
       },
       nullptr, "musicon=1"},
      {"cbMusik",
       [&] {
         // Another file plays in place of the first.
         Choose(w_->cbMusik, 1);
         EXPECT_NE(TheEngine->MusicSegment, track);
         EXPECT_EQ(TheEngine->MusicPerformance->IsPlaying(TheEngine->MusicSegment, nullptr), S_OK);
       },
       nullptr, nullptr},
      {"pgVolumeMusic",
       [&] {
         w_->pgVolumeMusic->SetUserValue(20);
         w_->OptionSliderChanged(w_->pgVolumeMusic);
       },
       nullptr, "vmusic=20"},
      {"btLampeSide", [&] { Toggle(w_->btLampeSide); }, nullptr, "lichtspot=1"},
      {"pgBrightness", [&] { w_->pgBrightness->SetUserValue(120); }, nullptr, "helligkeit=120"},
      {"btSchrift",
       [&] {
         EXPECT_TRUE(clicks([&] { Toggle(w_->btSchrift); }));
         EXPECT_EQ(ShowCoordinates, 0);
         ASSERT_FALSE(TheEngine->Texts3D.empty());
         for (TD2DText* text : TheEngine->Texts3D) {
           if (text) {
             EXPECT_FALSE(text->Visible);
           }
         }
         for (vcl::TControl* strip : {w_->ImgBorderl, w_->ImgBorderO, w_->ImgBorderR, w_->ImgBorderu})
           EXPECT_FALSE(strip->Visible()) << strip->Name();
       },
       nullptr, "showko=0"},
      {"btLern", [&] { EXPECT_TRUE(clicks([&] { Toggle(w_->btLern); })); }, [] { EXPECT_EQ(TeachingMode, 0); },
       "lernmodus=0"},
      {"btOpenLib",
       [&] {
         Toggle(w_->btOpenLib);
         EXPECT_FALSE(chess::UseOpenLib());
         // Switched on again, the library left before is opened again.
         chess::OpenBookClose();
         chess::CurrentRecord = 0;
         EXPECT_TRUE(clicks([&] { Toggle(w_->btOpenLib); }));
         EXPECT_TRUE(chess::BookOpen);
         EXPECT_TRUE(chess::UseOpenLib());
       },
       nullptr, "useopenlib=1"},
      {"btUseODE", [&] { EXPECT_TRUE(clicks([&] { Toggle(w_->btUseODE); })); }, [] { EXPECT_EQ(PhysicsOn, 0); },
       "useodestatic=0"},
      {"pgAnimSpeed", [&] { w_->pgAnimSpeed->SetUserValue(7); }, nullptr, "animspeed=7"},
      // Last: the 2D board disables the 3D rows.
      {"btGraphicMode",
       [&] {
         Toggle(w_->btGraphicMode);
         EXPECT_EQ(Mode3D, 0);
       },
       nullptr, "grafikmode=0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    row.act();
  }
  w_->btOptionsCloseClick(nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    if (row.closed) row.closed();
  }
  app::QuitRequested = true;
  w_->Close();
  w_.reset();
  const std::string file = LowerCaseFile(home_ / "korvane.ini");
  for (const Row& row : rows)
    if (row.written) {
      EXPECT_NE(file.find(std::string("\n") + row.written + "\n"), std::string::npos)
          << row.control << ": " << row.written << " in\n"
          << file;
    }
}

// A network game shows "<none>" in the opponent list; the opponent chosen before it is the one
// the settings keep, unless the player chose another since.
TEST_F(OlderWindowTest, TheChosenOpponentOutlastsANetworkGame) {
  Settings("Opponent=4\n");
  Open();
  ASSERT_EQ(w_->cbOptGegner->ItemIndex(), 4);
  w_->SetNetworkMode(true);
  ASSERT_EQ(w_->cbOptGegner->ItemIndex(), 0);
  w_->SetNetworkMode(false);
  Restart();
  EXPECT_EQ(w_->cbOptGegner->ItemIndex(), 4) << "Master again, not Rookie";
  // Closed during a network game, and a choice made after one.
  w_->SetNetworkMode(true);
  Restart();
  EXPECT_EQ(w_->cbOptGegner->ItemIndex(), 4);
  w_->SetNetworkMode(true);
  w_->SetNetworkMode(false);
  Choose(w_->cbOptGegner, 2);
  Restart();
  EXPECT_EQ(w_->cbOptGegner->ItemIndex(), 2);
}

// A stored level is used as read (1 ... the deepest the search goes); the level list ("1" ... "9")
// shows one beyond it as the nearest level it has, and closing the options keeps what it shows:
// the close of the program writes a level the next start reads as it is.
TEST_F(OlderWindowTest, AStoredLevelBeyondTheListIsShownAndKeptAsItsNearest) {
  struct Case {
    const char* stored;
    int read, kept;
  };
  const Case cases[] = {{"0", 1, 1},   {"1", 1, 1},   {"9", 9, 9},     {"10", 10, 9},
                        {"20", 20, 9}, {"21", 20, 9}, {"deep", 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("Level=") + c.stored);
    Settings(std::string("Level=") + c.stored + "\n");
    settings::ResetSettingsCache();
    Open();
    EXPECT_EQ(chess::Level, c.read);
    EXPECT_EQ(w_->cbSchwierigkeit->ItemIndex(), c.kept - 1);
    w_->OpenOptions();
    EXPECT_EQ(w_->cbSchwierigkeit->ItemIndex(), c.kept - 1);
    w_->btOptionsCloseClick(nullptr);
    EXPECT_EQ(chess::Level, c.kept);
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
    EXPECT_NE(LowerCaseFile(home_ / "korvane.ini").find("\nlevel=" + std::to_string(c.kept) + "\n"), std::string::npos);
  }
}

// "<none>" in the opponent list, chosen or left by a loaded game of two players, is no opponent
// the settings read: the close keeps the strength the computer last had, and the next start
// offers it again, not "Rookie".
TEST_F(OlderWindowTest, NoComputerOpponentKeepsTheStrengthForTheNextStart) {
  auto choose = [this](int opponent) {
    w_->OpenOptions();
    Choose(w_->cbOptGegner, opponent);
    w_->btOptionsCloseClick(nullptr);
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    int kept;
  };
  const Case cases[] = {
      {"<none> chosen", [&] { choose(0); }, 4},
      {"Amateur, then <none> chosen",
       [&] {
         choose(2);
         choose(0);
       },
       2},
      // The list shows "<none>" for the loaded players; the strength stays for the next start.
      {"a loaded game of two players",
       [&] {
         app::TSavedGame g;
         g.Players = {chess::TPlayer{"Anna", false, 1}, chess::TPlayer{"Boris", false, -1}};
         std::ofstream(fs::path(app::SaveFolder()) / "two.sav", std::ios::binary) << app::EncodeSavedGame(g);
         ASSERT_TRUE(w_->LoadSavedGame("two.sav"));
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings("Opponent=4\n");
    settings::ResetSettingsCache();
    Open();
    c.act();
    EXPECT_FALSE(chess::Players[0].IsComputer || chess::Players[1].IsComputer);
    Restart();
    EXPECT_EQ(w_->cbOptGegner->ItemIndex(), c.kept);
    EXPECT_NE(LowerCaseFile(home_ / "korvane.ini").find("\nopponent=" + std::to_string(c.kept) + "\n"),
              std::string::npos);
    // Closed as the program closes, before the next case writes its settings.
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
  }
}

// Create on the network values of the other build's section listens only where "NetBind" says:
// on that address alone, or nowhere, with a box that says why, where the text names no address
// of this computer or the port is taken. The close leaves the player's text in the file.
TEST_F(OlderWindowTest, CreateHostsOnlyWhereNetBindSaysAndSaysWhyNot) {
  for (const test::NetBindRow& row : test::NetBindRows()) {
    const std::string bindLine = "NetBind=" + row.text;
    SCOPED_TRACE(bindLine + (row.portTaken ? ", the port taken" : ""));
    const int port = test::FreeLoopbackPort();
    Settings("[Software\\Korvane\\30]\nNetPort=" + std::to_string(port) + "\n" + bindLine + "\n");
    settings::ResetSettingsCache();
    std::unique_ptr<test::TakenPort> taken = row.portTaken ? std::make_unique<test::TakenPort>(port) : nullptr;
    Open();
    boxes_.clear();
    w_->btNTStart->SetPressed(true);
    w_->btNTStartClick(nullptr);
    ASSERT_NE(app::NetLink, nullptr);
    if (row.listenOn.empty()) {
      EXPECT_FALSE(app::NetLink->Server.Active());
      if (!row.portTaken) {
        EXPECT_TRUE(test::PortFreeOnEveryAddress(port)) << "something listens on port " << port;
      }
      EXPECT_EQ(boxes_.size(), 1u);
      const std::string box = boxes_.empty() ? "" : boxes_[0];
      EXPECT_EQ(box.rfind("Game could not be hosted\n", 0), 0u) << box;
      EXPECT_NE(box.find(row.boxSays), std::string::npos) << box;
      EXPECT_FALSE(w_->btNTStart->Pressed());
      EXPECT_EQ(w_->NetworkStatusText, "Not started");
    } else {
      ASSERT_TRUE(app::NetLink->Server.Active()) << app::NetLink->Server.LastError();
      EXPECT_EQ(app::NetLink->Server.BoundAddress(), row.listenOn);
      EXPECT_EQ(app::NetLink->Server.BoundPort(), port);
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    }
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
    std::ifstream in(home_ / "korvane.ini");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), test::KeptBindLine(row.text)), 1) << "the player's text kept";
  }
}

// A background chosen in the options takes the brightness of the lamp at once, as the one it
// replaces had: grey 200 x brightness with the top lamp, 150 x brightness with the side one.
TEST_F(OlderWindowTest, AChosenBackgroundIsAsBrightAsTheSliderSays) {
  const struct {
    const char* lamp;
    int brightness;
    int grey;
  } cases[] = {{"LichtSpot=0", 100, 100}, {"LichtSpot=1", 100, 75}, {"LichtSpot=0", 0, 0}};
  for (const auto& c : cases) {
    // Under the sanitizers each lamp once: the dark case only scales the top lamp's grey.
    if (korvane::test::UnderSanitizers && &c == &cases[2]) continue;
    SCOPED_TRACE(testing::Message() << c.lamp << " Helligkeit=" << c.brightness);
    Settings(std::string(c.lamp) + "\nHelligkeit=" + std::to_string(c.brightness) + "\nBackground=3\n");
    FillDesignTables();  // the last window's close cleared the picture list
    Open();
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    const D3DCOLOR dimmed = D3DCOLOR_XRGB(c.grey, c.grey, c.grey) & 0xFFFFFF;
    ASSERT_NE(TheEngine->Background, nullptr);
    EXPECT_EQ(TheEngine->Background->Colour & 0xFFFFFF, dimmed) << "at the start";
    w_->OpenOptions();
    for (const int item : {7, 0, 12}) {
      w_->cbBack->SetItemIndex(item);
      w_->cbBackClick(nullptr);
      if (item == 0) continue;  // no picture: the clear colour shows
      ASSERT_NE(TheEngine->Background, nullptr) << item;
      EXPECT_EQ(TheEngine->Background->Colour & 0xFFFFFF, dimmed) << "item " << item;
    }
    w_->btOptionsCloseClick(nullptr);
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
  }
}

// A small JPEG written to path; its frame header can then be given any size.
std::vector<std::uint8_t> WriteJPEG(const fs::path& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(40, 90, 160));
  std::vector<std::uint8_t> bytes = vcl::EncodeJPEG(image, 80);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bytes;
}

TEST_F(OlderWindowTest, AnAddedBackgroundIsTheUsersCopyAndBadPicturesLeaveNoTrace) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->ok);
  const fs::path program = fs::path(settings::ProgramDir()) / "Textures" / "white1.jpg";
  ASSERT_TRUE(fs::exists(program));
  const auto programSize = fs::file_size(program);
  const std::size_t items = std::size_t(w_->cbBack->Items()->Count());
  ASSERT_EQ(items, Backgrounds.size());

  // Named like a board texture: the copy takes a free name in the user's folder.
  const fs::path mine = home_ / "white1.jpg";
  WriteJPEG(mine, 64, 48);
  w_->DlgOpenPic->FileName = mine.string();
  ASSERT_TRUE(w_->AddBackgroundPicture(mine.string(), true, true));
  EXPECT_EQ(fs::file_size(program), programSize);
  ASSERT_EQ(Backgrounds.size(), items + 1);
  const std::string copy = Backgrounds.back().FileName;
  EXPECT_NE(copy, "white1.jpg");
  EXPECT_TRUE(fs::exists(home_ / "Textures" / copy));
  EXPECT_EQ(w_->cbBack->Items()->Strings(int(items)), copy);
  ASSERT_EQ(w_->BmpBack->Count(), int(items) + 1);
  EXPECT_TRUE(w_->BmpBack->IsValidImage(int(items), 0));
  // A second copy of the same picture does not take the first one's name.
  ASSERT_TRUE(w_->AddBackgroundPicture(mine.string(), true, true));
  EXPECT_NE(Backgrounds.back().FileName, copy);
  EXPECT_TRUE(fs::exists(home_ / "Textures" / copy));

  // Bad files: each gives a message and adds nothing.
  const std::vector<std::uint8_t> good = WriteJPEG(home_ / "good.jpg", 64, 48);
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  std::vector<std::uint8_t> huge = good;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      for (std::size_t k : {i + 5, i + 7}) {
        huge[k] = std::uint8_t(20000 >> 8);
        huge[k + 1] = std::uint8_t(20000 & 0xFF);
      }
      break;
    }
  const std::string text = "not a picture at all\n";
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } bad[] = {{"truncated.jpg", truncated},
             {"text.jpg", std::vector<std::uint8_t>(text.begin(), text.end())},
             {"huge.jpg", huge},
             {"empty.jpg", {}}};
  const auto before = std::distance(fs::directory_iterator(home_ / "Textures"), fs::directory_iterator());
  const std::size_t count = Backgrounds.size();
  for (const auto& b : bad) {
    const fs::path path = home_ / b.name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()),
                                               std::streamsize(b.bytes.size()));
    boxes_.clear();
    EXPECT_FALSE(w_->AddBackgroundPicture(path.string(), true, true)) << b.name;
    EXPECT_EQ(boxes_.size(), 1u) << b.name;
    EXPECT_EQ(Backgrounds.size(), count) << b.name;
    EXPECT_EQ(std::size_t(w_->cbBack->Items()->Count()), count) << b.name;
    EXPECT_EQ(std::size_t(w_->BmpBack->Count()), count) << b.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(home_ / "Textures"), fs::directory_iterator()), before);
}

// Pictures added with "Add..." are listed again at the next start after the program's, and the
// one chosen is the background again. The user's own version of a program picture and a damaged
// file in the same folder are not listed, and nothing there is removed.
TEST_F(OlderWindowTest, AddedBackgroundsAreListedAgainAtTheNextStart) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->ok);
  const int programs = w_->cbBack->Items()->Count();
  ASSERT_EQ(programs, BackgroundCount);
  std::string offered;
  vcl::SetFileDialogHook([&](const vcl::TFileDialogRequest&, std::string& name) {
    name = offered;
    return true;
  });
  for (const char* name : {"zebra.jpg", "apple.jpg"}) {
    offered = (home_ / name).string();
    WriteJPEG(home_ / name, 64, 48);
    w_->bAddBackClick(nullptr);
  }
  vcl::SetFileDialogHook(nullptr);
  ASSERT_EQ(int(Backgrounds.size()), programs + 2);
  EXPECT_EQ(w_->cbBack->ItemIndex(), programs + 1) << "the picture added last is the background";
  const std::string first = Backgrounds[std::size_t(programs)].FileName;
  const std::string second = Backgrounds[std::size_t(programs) + 1].FileName;
  Choose(w_->cbBack, programs);
  const fs::path textures = home_ / "Textures";
  fs::copy_file(fs::path(settings::ProgramDir()) / "Textures" / "white1.jpg", textures / "white1.jpg");
  std::ofstream(textures / "damaged.jpg") << "not a picture";
  auto items = [&] {
    std::vector<std::string> names;
    for (int i = programs; i < w_->cbBack->Items()->Count(); ++i) names.push_back(w_->cbBack->Items()->Strings(i));
    std::sort(names.begin(), names.end());
    return names;
  };
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    Restart();
    EXPECT_EQ(items(), (std::vector<std::string>{second, first}));
    ASSERT_GE(w_->cbBack->ItemIndex(), programs);
    EXPECT_EQ(w_->cbBack->Items()->Strings(w_->cbBack->ItemIndex()), first);
    EXPECT_EQ(Backgrounds[std::size_t(w_->cbBack->ItemIndex())].FileName, first);
  }
  w_->OpenOptions();
  EXPECT_TRUE(w_->BmpBack->IsValidImage(w_->cbBack->ItemIndex(), 0));
  for (const std::string& name : {first, second, std::string("white1.jpg"), std::string("damaged.jpg")})
    EXPECT_TRUE(fs::exists(textures / name)) << name;
  // The chosen picture gone: the plain fill.
  fs::remove(textures / first);
  Restart();
  EXPECT_EQ(w_->cbBack->ItemIndex(), 0);
  EXPECT_EQ(items(), std::vector<std::string>{second});
}

// The user's pictures come in the order they were copied, at the same time by name; what is no
// usable JPEG of the user's own (a program picture's name, a partial copy, other files) stays out.
TEST_F(OlderWindowTest, TheUsersPicturesAreListedInTheOrderTheyWereAdded) {
  const fs::path textures = home_ / "Textures";
  fs::create_directories(textures);
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    int age;  // seconds before now
  } files[] = {{"b.jpg", 30}, {"a.jpeg", 20}, {"c.JPG", 20}, {"white1.jpg", 40}, {"d.jpg.part", 40}};
  for (const auto& f : files) {
    WriteJPEG(textures / f.name, 16, 16);
    fs::last_write_time(textures / f.name, now - std::chrono::seconds(f.age));
  }
  std::ofstream(textures / "notes.txt") << "text";
  std::ofstream(textures / "broken.jpg") << "not a picture";
  EXPECT_EQ(UserBackgroundPictures(), (std::vector<std::string>{"b.jpg", "a.jpeg", "c.JPG"}));
}

TEST_F(OlderWindowTest, ABackgroundAppliedBeforeTheWindowShowsIsPaintedOnTheTwoDPanel) {
  Settings("GrafikMode=0\nBackground=5\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 0);
  w_->Show();
  vcl::Application->ProcessMessages();
  w_->RenderStep();
  vcl::Application->ProcessMessages();
  ASSERT_TRUE(w_->p2D->Picture());
  // A corner far from the board: the sky picture, not the panel's black.
  EXPECT_NE(w_->p2D->Picture()->pixel(4, 4) & 0xFFFFFF, 0u);
}

TEST_F(OlderWindowTest, TheHorrorSetBringsItsScene) {
  Settings("MirrorTisch=1\nMirrorBrett=1\n");
  Open();
  ASSERT_TRUE(w_->ok);
  w_->cbDarstellungFiguren->SetItemIndex(8);
  w_->cbDarstellungFigurenChange(w_->cbDarstellungFiguren);
  EXPECT_FALSE(w_->btMirrorBrett->Pressed());
  EXPECT_FALSE(w_->btMirrorTisch->Pressed());
  EXPECT_EQ(w_->cbBack->ItemIndex(), 20);
  EXPECT_EQ(w_->cbDarstellungTisch->ItemIndex(), 10);
  EXPECT_EQ(w_->cbDarstellungBrett->ItemIndex(), 9);
}

TEST_F(OlderWindowTest, SetUpWithBlackToMoveAndTheTableFollowsItsDesign) {
  Settings("TexTisch=3\nOpponent=2\nLevel=1\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  ASSERT_GE(TableObject, 0);
  auto tableShown = [] { return TheEngine->Objects[std::size_t(TableObject)]->GetVisible(); };
  // Every rebuild ends with the table shown exactly when a table design is chosen.
  SetTableVisible(false);
  w_->RebuildPieces(false, false);
  EXPECT_TRUE(tableShown());
  w_->cbDarstellungTisch->SetItemIndex(0);
  w_->RebuildPieces(true, false);
  EXPECT_FALSE(tableShown());
  w_->cbDarstellungTisch->SetItemIndex(3);

  // Set-up: two kings and a rook, Black to move; Black is the computer and answers at once.
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = true;
  chess::GameStarted = false;
  w_->bSetPos->SetPressed(true);
  w_->bSetPosClick(nullptr);
  ASSERT_TRUE(chess::SetupMode);
  chess::Board[25] = chess::King;
  chess::Board[21] = chess::Rook;
  chess::Board[95] = -chess::King;
  w_->rbSchwarz->SetChecked(true);
  w_->bSetPosOkClick(nullptr);
  EXPECT_FALSE(chess::SetupMode);
  EXPECT_TRUE(tableShown());
  EXPECT_TRUE(chess::TurnDone);
  EXPECT_NE(chess::Board[95], -chess::King) << "the black king has moved";
  EXPECT_EQ(chess::Board[25], chess::King);
}

TEST_F(OlderWindowTest, AHintAskedWhileTheComputerThinksKeepsTheButtonDown) {
  Settings("");
  Open();
  ComputerThinking = true;
  for (const bool clickPressed : {true, false}) {
    w_->btSuggest->SetPressed(clickPressed);
    w_->btSuggestClick(nullptr);
    EXPECT_TRUE(w_->btSuggest->Pressed());
    EXPECT_TRUE(w_->btSuggest->Enabled());
  }
  // The file panel stays closed while the computer thinks, and opens during an awaited animation.
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  EXPECT_FALSE(w_->btFile->Pressed());
  EXPECT_FALSE(w_->pFile->Visible());
  ComputerThinking = false;
  AwaitingAnimation = 1;
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  AwaitingAnimation = 0;
  EXPECT_TRUE(w_->pFile->Visible());
  // Pictures of the position go to the user's "Bilder".
  EXPECT_EQ(fs::path(app::PicturesFolder()), home_ / "Bilder");
}

// Mouse-look with the right button held: the pointer near an edge of the 3D view (or beyond it,
// over the control panel) comes back inside the opposite edge, past the strip that scrolls the
// camera, and the jump counts as no movement; without the button it stays where it is, and a
// look whose release went elsewhere ends at the first move made without it.
TEST_F(OlderWindowTest, MouseLookWrapsThePointerAtTheViewsEdges) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  const int w = w_->pOut->Width(), h = w_->pOut->Height();
  ASSERT_GT(w, 100);
  struct Case {
    vcl::TControl* over;
    int x, y;
    bool right;
    int wantX, wantY;
  };
  const Case cases[] = {
      {w_->pOut, 1, 200, true, w - 9, 200},      {w_->pOut, w - 2, 200, true, 8, 200},
      {w_->pOut, 300, 0, true, 300, h - 9},      {w_->pOut, 300, h - 1, true, 300, 8},
      {w_->pControl, 20, 200, true, 8, 200},     {w_->pOut, 300, 200, true, 300, 200},
      {w_->pOut, 1, 200, false, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over->Name() + " " + std::to_string(c.x) + "," + std::to_string(c.y) + (c.right ? " right" : ""));
    engine::MouseState.Right = c.right;
    engine::MouseState.X = engine::MouseState.PrevX = 150;
    engine::MouseState.Y = engine::MouseState.PrevY = 150;
    w_->FormMouseMove(c.over, c.right ? vcl::TShiftState{vcl::ssRight} : vcl::TShiftState{}, c.x, c.y);
    EXPECT_EQ(engine::MouseState.X, c.wantX);
    EXPECT_EQ(engine::MouseState.Y, c.wantY);
    if (c.wantX != c.x && c.over == w_->pOut) {
      EXPECT_EQ(engine::MouseState.PrevX, c.wantX) << "the jump turned the camera";
    }
  }
  // The release went to another window or a box: the next move, without the button, ends it.
  engine::MouseState.Right = true;
  w_->FormMouseMove(w_->pOut, {}, 1, 200);
  EXPECT_FALSE(engine::MouseState.Right);
  EXPECT_EQ(engine::MouseState.X, 1) << "the pointer wrapped after the look";
}

// What the window does at each frame drawn while the computer thinks; the engine's own frame
// routine runs on as before.
std::function<void()> gDuringSearch;
TEngineEvent gGameFrame = nullptr;
void SearchFrame(TEngine* e) {
  if (gGameFrame) gGameFrame(e);
  if (ComputerThinking && gDuringSearch) gDuringSearch();
}

// "Set position" (the button or F2) is refused while the computer thinks and its button goes up
// again: picking reads set-up mode from it. "New game" ends the search at once: the rest of the
// running iteration is scored on static values, not searched to its depth.
TEST_F(OlderWindowTest, SetUpIsRefusedAndNewGameStopsTheSearchAtOnce) {
  Settings("Level=9\nUseOpenLib=0\n");
  Open();
  app::QuitRequested = false;  // as the main loop starts: a close asked for ends the search
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  w_->pControl->SetEnabled(true);
  w_->bSetPos->SetEnabled(true);
  gGameFrame = TheEngine->OnFrame;
  TheEngine->OnFrame = &SearchFrame;
  // Frames only between the root moves: New game comes at a root move's end, and the rest of
  // the iteration is counted from there.
  SearchPumpInterval = std::chrono::hours(1);
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"button", [&] {
         w_->bSetPos->SetPressed(true);
         w_->bSetPosClick(w_->bSetPos);
       }},
      {"F2", [&] { Down(vcl::VK_F2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chess::NewGame();
    w_->RebuildPieces(true, true);
    bool inFourthIteration = false;
    bool setUpDuringSearch = true;
    uint64_t nodesAtNewGame = 0;
    // At the first frame of the fourth iteration.
    gDuringSearch = [&] {
      if (inFourthIteration || chess::ExtensionLimit != 4 + chess::ExtensionAllowance) return;
      inFourthIteration = true;
      c.act();
      setUpDuringSearch = w_->bSetPos->Pressed() || chess::SetupMode || w_->pSetFigures->Visible();
      nodesAtNewGame = chess::SearchNodes;
      w_->btNeuClick(w_->btNeu);
    };
    chess::SearchNodes = 0;
    EXPECT_TRUE(ComputerMove(false, false));
    gDuringSearch = nullptr;
    ASSERT_TRUE(inFourthIteration) << "the search never reached its fourth iteration";
    EXPECT_FALSE(setUpDuringSearch);
    EXPECT_FALSE(w_->bSetPos->Pressed());
    EXPECT_FALSE(chess::SetupMode);
    // The rest of the iteration: a static value for each root move left (searched on, several
    // hundred nodes).
    EXPECT_LT(chess::SearchNodes - nodesAtNewGame, 100u) << "the iteration went on to its depth";
    // White's player cannot carry a black piece.
    chess::TurnDone = false;
    DropHeldFigure(1);
    int32_t black = -1;
    for (const auto& f : Figures)
      if (f && f->GetColor() == chess::Black && f->IsOnBoard()) black = f->Index;
    ASSERT_GE(black, 0);
    TArrCollisionInfo hits(1);
    uint8_t kind = 0;
    hits[0].Index = Figures[std::size_t(black)]->GetModel(kind);
    hits[0].Kind = kind == FigureModelMD2 ? KindMD2Object : KindObject;
    chess::SideToMove = chess::White;
    chess::PlayerToMove = 0;
    PickFigure(hits);
    EXPECT_EQ(PickState, 0) << "a figure was taken outside the game's rules";
  }
  TheEngine->OnFrame = gGameFrame;
}

// A search from the start position at the given level in 3D, each frame it draws handed to
// gDuringSearch; the search starts from empty killer and principal-variation tables, so two runs
// search the same tree. The result of ComputerMove.
class OlderSearchTest : public OlderWindowTest {
 protected:
  void OpenFor(int level) {
    Settings("Level=" + std::to_string(level) + "\nUseOpenLib=0\n");
    Open();
    app::QuitRequested = false;  // as the main loop starts: a close asked for ends the search
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, 1);
    gGameFrame = TheEngine->OnFrame;
    TheEngine->OnFrame = &SearchFrame;
  }
  void TearDown() override {
    gDuringSearch = nullptr;
    if (TheEngine) TheEngine->OnFrame = gGameFrame;
    OlderWindowTest::TearDown();
  }
  bool Search() {
    chess::NewGame();
    w_->RebuildPieces(true, true);
    for (auto& row : chess::PrincipalVariation) row.fill({});
    for (auto& k : chess::KillerMoves) k.fill({});
    chess::SearchNodes = 0;
    const bool played = ComputerMove(false, false);
    gDuringSearch = nullptr;
    return played;
  }
  // The move played: from and to square.
  static std::pair<int, int> Played() { return {chess::MoveStack[0].From, chess::MoveStack[0].To}; }
};

// Inside a root move's tree the window has its frame every few hundred nodes, and what its
// handlers do there neither shows them the position the search stands on nor changes the
// search: a view switch back and forth at some of those frames (it places the figures from the
// board and recounts the material), and the same move is found with the same nodes as by a
// search whose window waits for the root moves.
TEST_F(OlderSearchTest, InsideARootMovesTreeTheWindowLivesOnTheGamesPosition) {
  OpenFor(5);
  SearchPumpInterval = std::chrono::hours(1);
  // Frames while the search runs (Stop is shown), not those of the move's walk after it.
  int rootFrames = 0;
  gDuringSearch = [&] { rootFrames += w_->Stop1->Visible() ? 1 : 0; };
  ASSERT_TRUE(Search());
  const auto quietMove = Played();
  const uint64_t quietNodes = chess::SearchNodes;

  SearchPumpInterval = std::chrono::milliseconds(0);
  int frames = 0;
  uint64_t lastFrameNodes = 0, widestGap = 0;
  bool sawSearchPosition = false;
  gDuringSearch = [&] {
    if (!w_->Stop1->Visible()) return;
    widestGap = std::max(widestGap, chess::SearchNodes - lastFrameNodes);
    lastFrameNodes = chess::SearchNodes;
    if (chess::Board != chess::InitialBoard || chess::Ply != 0 || chess::EngineSide != chess::White ||
        chess::KingSquare != std::array<int32_t, 2>{25, 95})
      sawSearchPosition = true;
    if (++frames % 25 == 0) {
      for (int i = 0; i < 2; ++i) {
        w_->btGraphicMode->SetPressed(!w_->btGraphicMode->Pressed());
        w_->bGrafikModeClick(w_->btGraphicMode);
      }
    }
  };
  ASSERT_TRUE(Search());
  EXPECT_EQ(Mode3D, 1);
  EXPECT_GT(frames, rootFrames) << "the window waited for the root moves";
  EXPECT_LE(widestGap, SearchPumpNodes) << "nodes searched between two frames";
  EXPECT_FALSE(sawSearchPosition) << "a frame inside the tree showed the search's working position";
  EXPECT_EQ(Played(), quietMove);
  EXPECT_EQ(chess::SearchNodes, quietNodes);
}

// Stop, or New game, pressed while the search is deep inside a root move's tree ends it within a
// few hundred nodes (the subtree left and the root moves left scored on static values), also at
// the deepest level; the best move found so far is played, and New game starts none (a second
// press does).
TEST_F(OlderSearchTest, StopInsideARootMovesTreeEndsTheSearchAtOnce) {
  OpenFor(9);
  struct Case {
    const char* name;
    int level;
    std::function<void()> press;
  };
  const Case cases[] = {
      {"Stop", 9, [&] { w_->Stop1Click(w_->Stop1); }},
      {"Stop", chess::DeepestLevel, [&] { w_->Stop1Click(w_->Stop1); }},
      {"New game", 9, [&] { w_->btNeuClick(w_->btNeu); }},
  };
  for (const Case& c : cases) {
    // Under the sanitizers Stop once, at the deepest level: at level 9 it takes the same path.
    if (korvane::test::UnderSanitizers && &c == &cases[0]) continue;
    SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(c.level));
    chess::Level = c.level;
    // Far into the fourth or a later iteration, well inside one root move's tree.
    constexpr uint64_t PressAt = 40000;
    uint64_t pressedAt = 0;
    gDuringSearch = [&] {
      if (pressedAt || chess::SearchNodes < PressAt) return;
      pressedAt = chess::SearchNodes;
      c.press();
    };
    EXPECT_TRUE(Search());
    ASSERT_GT(pressedAt, 0u) << "the search ended before Stop";
    EXPECT_LT(chess::SearchNodes - PressAt, 1500u) << "the search went on after Stop";
    EXPECT_FALSE(ComputerThinking);
    EXPECT_FALSE(w_->Stop1->Visible());
    EXPECT_TRUE(chess::GameStarted);
    EXPECT_NE(chess::Board, chess::InitialBoard) << "no move was played";
    EXPECT_EQ(chess::EngineSide, chess::Black);
    int moves = 0;
    for (const chess::TBaum* n = w_->Notation->Root->First; n; n = n->Next) ++moves;
    EXPECT_EQ(moves, 1) << "the move list holds the computer's move alone";
  }
}

// While a turn is under way (the computer thinks, a figure walks, a move waits for its
// hand-over) the commands that would change the game or start the computer are refused and say
// so; the options open during a walk, not during a search.
TEST_F(OlderWindowTest, CommandsDuringATurnAreRefusedWithANote) {
  Settings("");
  Open();
  app::QuitRequested = false;
  ASSERT_TRUE(w_->Start3D());
  w_->pControl->SetEnabled(true);
  std::ofstream(fs::path(app::SaveFolder()) / "kept.sav", std::ios::binary) << [] {
    app::TSavedGame g;
    g.PGNText = "1. d4 d5 *";
    g.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
    return app::EncodeSavedGame(g);
  }();
  struct Turn {
    const char* name;
    std::function<void(bool)> set;
    const char* note;
  };
  const Turn turns[] = {
      {"search", [](bool on) { ComputerThinking = on; }, "Please wait until the computer has moved"},
      {"walk", [](bool on) { AwaitingAnimation = on ? 1 : 0; }, "Please wait until the move has ended"},
      {"hand-over", [](bool on) { chess::TurnDone = on; }, "Please wait until the move has ended"},
  };
  struct Command {
    const char* name;
    std::function<void()> act;
    std::function<bool()> refused;
  };
  const Command commands[] = {
      {"New game", [&] { w_->btNeuClick(w_->btNeu); }, [] { return MoveCount() == 1; }},
      {"Set position",
       [&] {
         w_->bSetPos->SetPressed(true);
         w_->bSetPosClick(w_->bSetPos);
       },
       [&] { return !w_->bSetPos->Pressed() && !chess::SetupMode; }},
      {"Load", [&] { EXPECT_FALSE(w_->LoadSavedGame("kept.sav")); }, [] { return MoveCount() == 1; }},
      {"Create network game",
       [&] {
         w_->btNTStart->SetPressed(true);
         w_->btNTStart->OnClick(w_->btNTStart);
       },
       [&] { return !w_->btNTStart->Pressed() && chess::Players[1].IsComputer; }},
  };
  for (const Turn& t : turns) {
    for (const Command& c : commands) {
      SCOPED_TRACE(std::string(c.name) + " during the " + t.name);
      chess::NewGame();
      chess::Players[0].IsComputer = false;
      chess::Players[1].IsComputer = true;
      ASSERT_TRUE(chess::TryMove(35, 55, false, -1));
      ASSERT_EQ(MoveCount(), 1);
      w_->LastNotice.clear();
      t.set(true);
      c.act();
      t.set(false);
      EXPECT_TRUE(c.refused());
      EXPECT_EQ(w_->LastNotice, t.note);
    }
  }
  // The hint after a walk: no search follows that would release its button.
  AwaitingAnimation = 1;
  w_->btSuggest->SetPressed(true);
  w_->btSuggestClick(w_->btSuggest);
  AwaitingAnimation = 0;
  EXPECT_FALSE(w_->btSuggest->Pressed());
  // Options: not during a search (with a note), but during a walk.
  ComputerThinking = true;
  w_->LastNotice.clear();
  w_->bOptionenClick(w_->bOptionen);
  ComputerThinking = false;
  EXPECT_FALSE(w_->pOptionen->Visible());
  EXPECT_EQ(w_->LastNotice, "Please wait until the computer has moved");
}

// With physics on, Home and R stand the figures up on their squares, but not a figure on its
// walk: it goes on from where it is, not from its start square again.
TEST_F(OlderWindowTest, HomeAndRLeaveAWalkingFigureOnItsWay) {
  Settings("UseODEStatic=1\nSetFig=1\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_TRUE(PhysicsOn);
  for (const vcl::Word key : {vcl::Word(vcl::VK_HOME), vcl::Word('R')}) {
    SCOPED_TRACE(key);
    w_->RebuildPieces(false, true);
    TFigur* pawn = FigureAt(FindFigureAt(SquareToCell(35)).Index);
    ASSERT_NE(pawn, nullptr);
    const D3DXVECTOR3 start = pawn->GetPosition();
    pawn->MoveToSquare(SquareToCell(55), -1, 0);
    AwaitingAnimation = 1;
    const auto frameTime = TheEngine->FrameTime;
    TheEngine->FrameTime = 0.05;
    for (int i = 0; i < 5; ++i) pawn->Update();
    TheEngine->FrameTime = frameTime;
    const D3DXVECTOR3 on = pawn->GetPosition();
    ASSERT_GT(std::abs(on.z - start.z) + std::abs(on.x - start.x), 0.0f) << "the pawn did not set out";
    Down(key);
    Up(key);
    AwaitingAnimation = 0;
    EXPECT_EQ(pawn->GetPosition().x, on.x);
    EXPECT_EQ(pawn->GetPosition().z, on.z);
  }
}

// A poll of someone else's, there before the search.
void OuterPoll() {}

// A second search asked for while one runs starts nothing: the running one keeps its thinking
// state, its stop button and its pump, plays its one move, and gives back the poll it found.
TEST_F(OlderSearchTest, ASecondSearchAskedForWhileOneRunsIsRefused) {
  OpenFor(4);
  chess::SearchPoll = &OuterPoll;
  bool asked = false, secondPlayed = true, mateTestAnswer = false, stateKept = false;
  gDuringSearch = [&] {
    if (asked || !w_->Stop1->Visible()) return;
    asked = true;
    secondPlayed = ComputerMove(false, false);
    mateTestAnswer = ComputerMove(true, true);
    stateKept = ComputerThinking && chess::IsThinking() && w_->Stop1->Visible() && chess::SearchPoll != nullptr &&
                chess::SearchPoll != &OuterPoll;
  };
  EXPECT_TRUE(Search());
  EXPECT_EQ(chess::SearchPoll, &OuterPoll);
  chess::SearchPoll = nullptr;
  ASSERT_TRUE(asked);
  EXPECT_FALSE(secondPlayed);
  EXPECT_TRUE(mateTestAnswer) << "a refused mate test announced a mate";
  EXPECT_TRUE(stateKept) << "the refused call changed the running search's state";
  EXPECT_FALSE(ComputerThinking);
  EXPECT_EQ(MoveCount(), 1);
  EXPECT_EQ(chess::EngineSide, chess::Black);
}

// The options panel opened during the player's walk stays open through the computer's search;
// closed there (by its button or Esc) with the computer to move, it starts no second search: the
// running one is the computer's move. The level chosen holds from the turn's end on, and the
// hand-over after the move gives the turn to the player.
TEST_F(OlderSearchTest, OptionsClosedDuringTheSearchStartNoSecondOne) {
  OpenFor(5);
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Close", [&] { w_->btOptionsCloseClick(w_->btOptionsClose); }},
      {"Esc", [&] { Down(vcl::VK_ESCAPE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chess::Level = 5;
    chess::PlayerToMove = 0;
    chess::SideToMove = chess::White;
    chess::Players[0].IsComputer = true;
    chess::Players[1].IsComputer = false;
    AwaitingAnimation = 1;
    w_->bOptionenClick(w_->bOptionen);
    AwaitingAnimation = 0;
    ASSERT_TRUE(w_->pOptionen->Visible());
    w_->cbSchwierigkeit->SetItemIndex(2);
    bool closed = false;
    int levelAfterClose = 0;
    gDuringSearch = [&] {
      if (closed || !w_->Stop1->Visible()) return;
      closed = true;
      c.close();
      levelAfterClose = chess::Level;
    };
    chess::TurnDone = Search();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(w_->pOptionen->Visible());
    EXPECT_EQ(levelAfterClose, 5) << "the running search's level changed";
    EXPECT_EQ(MoveCount(), 1);
    EXPECT_EQ(chess::EngineSide, chess::Black);
    GameTick(TheEngine);
    EXPECT_FALSE(ComputerThinking);
    EXPECT_EQ(chess::Level, 3);
    EXPECT_EQ(chess::PlayerToMove, 1);
    EXPECT_EQ(MoveCount(), 1) << "a second computer move followed the hand-over";
  }
}

// The options closed during the mate test of a human in check, making that side the computer's:
// the test ends as it began (no move of its own), and the computer's move follows at the next
// tick.
TEST_F(OlderSearchTest, AComputerMadeToPlayDuringTheMateTestMovesAfterIt) {
  OpenFor(3);
  chess::NewGame();
  w_->RebuildPieces(true, true);
  chess::Players[0].IsComputer = chess::Players[1].IsComputer = false;
  chess::PlayerToMove = 0;
  chess::SideToMove = chess::White;
  // 1.e4 f6 2.Qh5+: Black to move in check.
  for (const auto& [from, to] : {std::pair{35, 55}, std::pair{86, 76}}) {
    ASSERT_TRUE(chess::TryMove(from, to, false, -1));
    chess::TurnDone = true;
    GameTick(TheEngine);
  }
  AwaitingAnimation = 1;
  w_->bOptionenClick(w_->bOptionen);
  AwaitingAnimation = 0;
  ASSERT_TRUE(w_->pOptionen->Visible());
  w_->cbOptGegner->SetItemIndex(2);
  w_->cbGameMode->SetItemIndex(1);
  bool closed = false;
  gDuringSearch = [&] {
    if (closed) return;
    closed = true;
    w_->btOptionsCloseClick(w_->btOptionsClose);
  };
  ASSERT_TRUE(chess::TryMove(24, 68, false, -1));
  chess::TurnDone = true;
  GameTick(TheEngine);
  ASSERT_TRUE(closed) << "the mate test drew no frame";
  EXPECT_TRUE(chess::Players[1].IsComputer);
  EXPECT_EQ(MoveCount(), 3);
  EXPECT_EQ(chess::EngineSide, chess::Black);
  GameTick(TheEngine);
  EXPECT_EQ(MoveCount(), 4) << "the computer did not move for Black";
  EXPECT_EQ(chess::EngineSide, chess::White);
  EXPECT_EQ(chess::PlayerToMove, 0) << "the turn did not come back to White";
}

// A side change made while the player's figure walks (the computer now plays White, whose move
// walks) waits for the walk: no reply is searched under it, Black becomes the player's at the
// hand-over, and the computer answers Black's move as White.
TEST_F(OlderWindowTest, AnOpponentChangedDuringAWalkTakesTheTurnAfterIt) {
  Settings("Level=1\nUseOpenLib=0\n");
  Open();
  app::QuitRequested = false;
  ASSERT_TRUE(w_->Start3D());
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = true;
  ASSERT_TRUE(chess::TryMove(35, 55, true, -1));
  ASSERT_TRUE(chess::TryMove(35, 55, false, -1));
  AwaitingAnimation = 1;
  w_->bOptionenClick(w_->bOptionen);
  ASSERT_TRUE(w_->pOptionen->Visible());
  w_->cbGameMode->SetItemIndex(0);
  w_->btOptionsCloseClick(w_->btOptionsClose);
  EXPECT_TRUE(chess::Players[0].IsComputer);
  EXPECT_FALSE(chess::Players[1].IsComputer);
  EXPECT_EQ(MoveCount(), 1) << "a reply was searched under the walk";
  GameTick(TheEngine);
  EXPECT_EQ(MoveCount(), 1);
  AwaitingAnimation = 0;
  chess::TurnDone = true;
  GameTick(TheEngine);
  EXPECT_EQ(chess::PlayerToMove, 1);
  EXPECT_EQ(chess::SideToMove, chess::Black);
  EXPECT_EQ(MoveCount(), 1);
  ASSERT_TRUE(chess::TryMove(85, 65, false, -1));
  chess::TurnDone = true;
  GameTick(TheEngine);
  EXPECT_EQ(MoveCount(), 3) << "the computer did not answer as White";
  EXPECT_EQ(chess::EngineSide, chess::Black);
}

// A position brought up from the move list is looked at, not played on: closing the options with
// the computer to move there starts no search, and the rest of the game stays in the list.
TEST_F(OlderWindowTest, AMoveShownFromTheListIsNotPlayedOnByTheComputer) {
  Settings("Level=1\nUseOpenLib=0\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  app::TSavedGame g;
  g.PGNText = "1. e4 e5 2. Qh5 Nc6 *";
  g.Players = {chess::TPlayer{"Anna", false, 1}, chess::TPlayer{"Boris", true, -1}};
  std::ofstream(fs::path(app::SaveFolder()) / "shown.sav", std::ios::binary) << app::EncodeSavedGame(g);
  ASSERT_TRUE(w_->LoadSavedGame("shown.sav"));
  ASSERT_EQ(MoveCount(), 4);
  chess::Notation->MoveBack();  // 2.Qh5: Black, the computer, to move
  ASSERT_EQ(chess::SideToMove, chess::Black);
  w_->bOptionenClick(w_->bOptionen);
  ASSERT_TRUE(w_->pOptionen->Visible());
  w_->cbGameMode->SetItemIndex(1);
  w_->btOptionsCloseClick(w_->btOptionsClose);
  GameTick(TheEngine);
  EXPECT_FALSE(ComputerThinking);
  EXPECT_EQ(chess::SideToMove, chess::Black) << "the computer played on from the move shown";
  std::string text;
  chess::Notation->GetPGNText(text);
  EXPECT_NE(text.find("Qh5 Nc6"), std::string::npos) << text;

  // A position set up from there with the player to move: the 2D board takes the player's move,
  // though the side to move in the position shown was the computer's.
  w_->bSetPos->SetPressed(true);
  w_->bSetPosClick(nullptr);
  ASSERT_TRUE(chess::SetupMode);
  chess::Board[25] = chess::King;
  chess::Board[21] = chess::Rook;
  chess::Board[95] = -chess::King;
  w_->rbWeiss->SetChecked(true);
  w_->bSetPosOkClick(nullptr);
  ASSERT_FALSE(chess::SetupMode) << (boxes_.empty() ? std::string() : boxes_.back());
  EXPECT_EQ(chess::SideToMove, chess::White);
  EXPECT_TRUE(w_->Brett2D->Ziehenmoeglich());
}

TEST_F(OlderWindowTest, ALoadedGameKeepsItsNamesAndADamagedOneChangesNothing) {
  Settings("");
  Open();
  chess::Players[0].Name = "Anna";
  chess::Players[1].Name = "Boris";
  ASSERT_TRUE(app::SaveGame("names", "kept"));
  chess::Players[0].Name = "Other";
  ASSERT_TRUE(w_->LoadSavedGame("names.sav"));
  EXPECT_EQ(chess::Players[0].Name, "Anna");
  EXPECT_EQ(chess::Players[1].Name, "Boris");
  // A file the codec refuses, and one whose start position cannot be set up: the game stays.
  const int moves = MoveCount();
  app::TSavedGame badStart;
  badStart.PGNText = "[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 65536\"]\n\n*";
  for (const auto& [file, bytes] : {std::pair<std::string, std::string>{"damaged.sav", "not a saved game"},
                                    {"badstart.sav", app::EncodeSavedGame(badStart)}}) {
    SCOPED_TRACE(file);
    std::ofstream(fs::path(app::SaveFolder()) / file, std::ios::binary) << bytes;
    boxes_.clear();
    EXPECT_FALSE(w_->LoadSavedGame(file));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(chess::Players[0].Name, "Anna");
    EXPECT_EQ(MoveCount(), moves);
  }
}

// The file panel's delete, refused by the file system: said with the reason, as a failed save
// is; the game and its line stay.
TEST_F(OlderWindowTest, ADeleteThatFailsSaysWhyAndKeepsTheGame) {
  Settings("");
  Open();
  ASSERT_TRUE(app::SaveGame("kept", ""));
  const fs::path file = fs::path(app::SaveFolder()) / "kept.sav";
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  ASSERT_EQ(w_->lbFiles->Count(), 1);
  w_->lbFiles->SetItemIndex(0);
  vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
    boxes_.push_back(r.Text);
    return int(r.Text == "Delete marked game?" ? vcl::mrYes : vcl::mrOk);
  });
  boxes_.clear();
  {
    test::UndeletableFile undeletable(file);
    if (!undeletable.Holds()) GTEST_SKIP() << "no file can be made undeletable here";
    w_->btDeleteClick(nullptr);
  }
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], "Delete marked game?");
  EXPECT_EQ(boxes_[1].rfind("Game could not be deleted\n", 0), 0u) << boxes_[1];
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(w_->lbFiles->Count(), 1);
  EXPECT_TRUE(w_->pFile->Visible());
}

// A game removed behind the program's back: Delete says so, as a delete that fails is said, and
// the list shows the folder as it now is. The same when it goes while the question is open.
TEST_F(OlderWindowTest, DeletingAGameAlreadyGoneSaysSoAndRelists) {
  Settings("");
  Open();
  const fs::path folder = app::SaveFolder();
  for (const char* name : {"gone", "asked", "kept"}) ASSERT_TRUE(app::SaveGame(name, ""));
  w_->btFile->SetPressed(true);
  w_->btFileClick(nullptr);
  ASSERT_EQ(w_->lbFiles->Count(), 3);
  vcl::SetMessageHook([&](const vcl::TMessageRequest& r) {
    boxes_.push_back(r.Text);
    if (r.Text != "Delete marked game?") return int(vcl::mrOk);
    fs::remove(folder / "asked.sav");
    return int(vcl::mrYes);
  });
  for (const auto& [file, boxes] : {std::pair{"gone.sav", 1u}, std::pair{"asked.sav", 2u}}) {
    SCOPED_TRACE(file);
    const int before = w_->lbFiles->Count();
    int line = 0;
    while (line < before && w_->lbFiles->Items()->Strings(line).rfind(file, 0) != 0) ++line;
    ASSERT_LT(line, before);
    w_->lbFiles->SetItemIndex(line);
    fs::remove(folder / "gone.sav");
    boxes_.clear();
    w_->btDeleteClick(nullptr);
    ASSERT_EQ(boxes_.size(), boxes) << "a question only for a game still there";
    const std::string& said = boxes_.back();
    EXPECT_EQ(said.rfind("Game could not be deleted\n", 0), 0u) << said;
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_EQ(w_->lbFiles->Count(), before - 1);
    EXPECT_TRUE(w_->pFile->Visible());
  }
  EXPECT_EQ(w_->lbFiles->Items()->Strings(0).rfind("kept.sav", 0), 0u);
}

// A mate in play ends with its result and mate mark in the move list, and so in the automatic
// save after it; a game saved at its end loads ended: the computer to move does not start, the
// clocks stand.
TEST_F(OlderWindowTest, AnEndedGameIsSavedWithItsResultAndLoadsEnded) {
  Settings("Level=1\nUseOpenLib=0\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  auto write = [](const std::string& name, const std::string& pgn, bool whiteComputer, bool blackComputer) {
    app::TSavedGame g;
    g.PGNText = pgn;
    g.Players = {chess::TPlayer{"Anna", whiteComputer, 1}, chess::TPlayer{"Boris", blackComputer, -1}};
    g.WhiteTime = 0.01;
    g.BlackTime = 0.02;
    std::ofstream(fs::path(app::SaveFolder()) / name, std::ios::binary) << app::EncodeSavedGame(g);
  };
  auto pgn = [] {
    std::string text;
    chess::Notation->GetPGNText(text);
    return text;
  };

  // The player (Black) mates the computer with Qh4: the computer's hand-over ends the game.
  write("start.sav", "1. f3 e5 2. g4 *", true, false);
  ASSERT_TRUE(w_->LoadSavedGame("start.sav"));
  ASSERT_TRUE(chess::TryMove(94, 58, false, 0));
  chess::TurnDone = true;
  GameTick(TheEngine);
  EXPECT_TRUE(chess::GameEnded);
  app::TSavedGame saved;
  std::string problem, bytes;
  {
    std::ifstream in(fs::path(app::SaveFolder()) / "autosave.sav", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_TRUE(app::DecodeSavedGame(bytes, saved, problem)) << problem;
  EXPECT_NE(saved.PGNText.find("[Result \"0-1\"]"), std::string::npos) << saved.PGNText;
  EXPECT_NE(Squeezed(saved.PGNText).find("Qh4# 0-1"), std::string::npos) << saved.PGNText;

  struct Case {
    const char* pgn;
    bool whiteComputer, blackComputer;
    const char* ending;
  } cases[] = {
      {"1. f3 e5 2. g4 Qh4 *", true, false, "Qh4# 0-1"},
      {"1. f3 e5 2. g4 Qh4 *", false, true, "Qh4# 0-1"},
      {"[FEN \"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1\"]\n\n1. Kg6 *", false, true, "Kg6 1/2-1/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pgn) + (c.whiteComputer ? ", White the computer" : ", Black the computer"));
    chess::NewGame();
    write("ended.sav", c.pgn, c.whiteComputer, c.blackComputer);
    ASSERT_TRUE(w_->LoadSavedGame("ended.sav"));
    EXPECT_TRUE(chess::GameEnded);
    EXPECT_NE(Squeezed(pgn()).find(c.ending), std::string::npos) << pgn();
    w_->StartComputerWhenToMove();
    EXPECT_FALSE(chess::IsThinking());
    chess::FreeThinkThread();
    EXPECT_FALSE(chess::GameStarted);
    // A day on the clocks' starts: a running clock would show it.
    chess::WhiteClockStart = chess::BlackClockStart = chess::Now() - 1;
    GameTick(TheEngine);
    EXPECT_EQ(chess::WhiteTime, 0.01);
    EXPECT_EQ(chess::BlackTime, 0.02);
  }
}

// The older build's clock holds at the most a clock counts, so its automatic save loads again.
TEST_F(OlderWindowTest, ARunningClockHoldsAtItsLimit) {
  Settings("");
  Open();
  ASSERT_TRUE(w_->Start3D());
  chess::GameStarted = true;
  chess::SideToMove = chess::White;
  chess::WhiteTime = app::SavedClockMax;
  chess::WhiteClockStart = chess::Now() - app::SavedClockMax - 1;
  GameTick(TheEngine);
  EXPECT_EQ(chess::WhiteTime, app::SavedClockMax);
  chess::GameStarted = false;
}

TEST_F(OlderWindowTest, ATableMirrorTheDeviceRefusesIsToldOnlyWithThePanelOpen) {
  Settings("MirrorTisch=0\nMirrorBrett=0\n");
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 1);
  // The mirror's render target lives in the default pool.
  d3d9::NullConfig().failingPools = d3d9::PoolBit(d3d9::D3DPOOL_DEFAULT);
  for (const bool panel : {false, true}) {
    w_->pOptionen->SetVisible(panel);
    boxes_.clear();
    w_->btMirrorTisch->SetPressed(true);
    w_->bTischClick(nullptr);
    EXPECT_FALSE(w_->btMirrorTisch->Pressed()) << panel;
    EXPECT_EQ(boxes_.size(), panel ? 1u : 0u) << panel;
  }
  EXPECT_EQ(boxes_.front(), "This effect is not supported by your graphics card");
  d3d9::NullConfig().failingPools = 0;
}

// The slow-frames question reads Yes/No as every question of the program does. Esc answers it
// No, which turns it off for good; a box closed without an answer (the run ending, the window
// manager's close) leaves it on, and it is written so at the close.
TEST_F(OlderWindowTest, TheSlowFramesQuestionReadsYesNoAndOnlyAnAnswerTurnsItOff) {
  constexpr vcl::UINT kAct = vcl::WM_APP + 7;
  struct Case {
    const char* name;
    std::function<void(vcl::TForm*)> close;
    const char* written;
  };
  const Case cases[] = {
      {"closed unanswered", [](vcl::TForm* box) { box->SetModalResult(vcl::mrCancel); }, "asklowframerate=1"},
      {"Esc", [](vcl::TForm* box) {
         vcl::Word key = vcl::VK_ESCAPE;
         box->Perform(vcl::WM_KEYDOWN, key, 0);
       }, "asklowframerate=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings("");
    Open();
    ASSERT_TRUE(w_->Start3D());
    AskLowFrameRate = 1;
    w_->btMirrorBrett->SetPressed(true);
    std::vector<std::string> titles;
    int asked = 0;
    // Closes the box from inside its own loop, once it is open.
    widgets::SknMessageBoxHook = [&](widgets::TSknMessageBoxDlg*, vcl::TForm* box) {
      ++asked;
      for (int i = 0; i < box->ComponentCount(); ++i)
        if (auto* button = dynamic_cast<widgets::TSknButton*>(box->Components(i))) titles.push_back(button->Caption());
      vcl::TWndMethod old = box->WindowProc;
      box->WindowProc = [&c, box, old](vcl::TMessage& m) {
        if (m.Msg == kAct) c.close(box);
        else old(m);
      };
      vcl::PostMessage(box->Handle(), kAct, 0, 0);
    };
    for (int i = 0; i < 201; ++i) LowFrameRate(10);
    widgets::SknMessageBoxHook = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(titles, (std::vector<std::string>{"Yes", "No"}));
    app::QuitRequested = true;
    w_->Close();
    w_.reset();
    std::ifstream in(home_ / "korvane.ini");
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& ch : file) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(file.find(c.written), std::string::npos) << file;
  }
}

TEST_F(OlderWindowTest, TheSoundButtonLoopsAndStopsTheDecorationSounds) {
  // The fantasy set's fires crackle in a loop.
  Settings("SetFig=5\nVSound=40\n");
  // Sounds need an output: one rendered on request, never heard.
  sound::SetOutputKind(sound::OutputKind::Loopback);
  Open();
  ASSERT_TRUE(w_->Start3D());
  std::vector<TD3DSound*> sounds;
  for (const TDecoration& d : Decorations)
    if (d.Kind == KindSound && d.Index >= 0) sounds.push_back(TheEngine->Sounds[std::size_t(d.Index)]);
  ASSERT_FALSE(sounds.empty());
  // They play from the start: off stops them, on loops them again.
  for (const bool on : {false, true}) {
    w_->btSoundOn->SetPressed(on);
    w_->btSoundOnClick(nullptr);
    for (TD3DSound* sound : sounds) EXPECT_EQ((sound->IsPlaying() & 4u) != 0, on) << on;
  }
}

// The 2D board's four border strips close round it at every square size the window may choose:
// every pixel of the ring round the board lies on a strip, none on the board, and each strip is
// as thick as its picture scaled to its length (40 at the square size 65).
TEST(OlderBoardFrame, TheStripsCloseTheFrameAtEverySquareSize) {
  auto inside = [](const app::TBounds& b, int x, int y) {
    return x >= b.Left && x < b.Left + b.Width && y >= b.Top && y < b.Top + b.Height;
  };
  for (int square = 45; square <= 80; square += 5) {
    const app::TBoardLayout l = PlanBoardFrame(square, 1114, 1024);
    const app::TBounds strips[4] = {l.Left, l.Top, l.Right, l.Bottom};
    EXPECT_EQ(l.Board.Width, 8 * square);
    EXPECT_EQ(l.Board.Left, (1114 - 8 * square) / 2) << square;
    const int outerLeft = l.Left.Left, outerTop = l.Top.Top;
    const int outerRight = l.Right.Left + l.Right.Width, outerBottom = l.Bottom.Top + l.Bottom.Height;
    int gaps = 0, onBoard = 0;
    for (int y = outerTop; y < outerBottom; ++y)
      for (int x = outerLeft; x < outerRight; ++x) {
        int covering = 0;
        for (const app::TBounds& s : strips) covering += inside(s, x, y) ? 1 : 0;
        if (inside(l.Board, x, y)) onBoard += covering;
        else if (covering == 0) ++gaps;
      }
    EXPECT_EQ(gaps, 0) << "square " << square;
    EXPECT_EQ(onBoard, 0) << "square " << square;
    for (const app::TBounds& s : strips) EXPECT_GT(std::min(s.Width, s.Height), 0) << square;
    if (square == 65) {
      for (const app::TBounds& s : strips) EXPECT_EQ(std::min(s.Width, s.Height), 40);
    }
  }
}

// At the start position in the start view a press on the upper part of a front figure (White's
// first rank, where nothing stands before it) takes that figure: the press on the 3D view
// reaches the pick ray at the pixel where the figure is drawn.
TEST_F(OlderWindowTest, APressOnAFrontFiguresTopTakesThatFigure) {
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_TRUE(Mode3D);
  D3DVIEWPORT8 viewport{};
  TheEngine->GetViewport(viewport);
  D3DXMATRIX view(TheEngine->View), projection(TheEngine->Projection), both;
  d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
  int pressed = 0;
  for (const auto& f : Figures) {
    if (!f || f->GetColor() != chess::White || f->GetSquare().Y != 8) continue;
    uint8_t kind = 0;
    const int32_t object = f->GetModel(kind);
    ASSERT_TRUE(kind == FigureModelX && object >= 0) << "the start set's figures are .x objects";
    const TD3DObject* model = TheEngine->Objects[std::size_t(object)];
    const std::string square{char('a' + f->GetSquare().X), '1'};
    // High on the figure, across its middle.
    const D3DXVECTOR3 low = model->WorldMin, high = model->WorldMax;
    const D3DXVECTOR3 top((low.x + high.x) / 2, low.y + 0.85f * (high.y - low.y), (low.z + high.z) / 2);
    D3DXVECTOR3 clip;
    d3dx8::D3DXVec3TransformCoord(&clip, &top, &both);
    const int x = int(std::lround((clip.x + 1) / 2 * float(viewport.Width)));
    const int y = int(std::lround((1 - clip.y) / 2 * float(viewport.Height)));
    w_->FormMouseDown(w_->pOut, vcl::mbLeft, {}, x, y);
    w_->FormMouseUp(w_->pOut, vcl::mbLeft, {}, x, y);
    EXPECT_EQ(PickedFigure, f->Index) << square << " pressed at " << x << "," << y;
    DropHeldFigure(1);
    ++pressed;
  }
  EXPECT_EQ(pressed, 8);
}

// The figure whose model the pick ray under panel point (x, y) meets first; -1 for anything else.
int32_t FigureUnder(int x, int y) {
  TEngine& e = *TheEngine;
  engine::TMouseState mouse;
  mouse.X = x;
  mouse.Y = y;
  D3DXVECTOR3 start, end, hitPoint, hitData;
  e.MouseToRay(mouse, start, end);
  constexpr uint32_t PickKinds = (1u << KindObject) | (1u << KindMD2Object) | (1u << KindTerrain);
  TArrCollisionInfo hits;
  e.RayCast(PickKinds, start, end, hits, hitPoint, hitData, 10000.0f, 1, -1, uint8_t(KindCount + 1));
  if (hits.empty() || (hits.front().Kind != KindObject && hits.front().Kind != KindMD2Object)) return -1;
  for (const auto& f : Figures)
    if (f && ((hits.front().Kind == KindObject && hits.front().Index == f->ObjectIndex) ||
              (hits.front().Kind == KindMD2Object && hits.front().Index == f->MD2Index)))
      return f->Index;
  return -1;
}

// In the start view of the default settings every White rank-2 pawn shows its head over the
// piece in front of it: down the middle of its model from its top, several rows of pixels take
// it before any other figure.
TEST_F(OlderWindowTest, EveryRankTwoPawnShowsItsHeadInTheStartView) {
  Open();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_TRUE(Mode3D);
  D3DVIEWPORT8 viewport{};
  TheEngine->GetViewport(viewport);
  D3DXMATRIX view(TheEngine->View), projection(TheEngine->Projection), both;
  d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
  int pawns = 0;
  for (const auto& f : Figures) {
    if (!f || f->GetColor() != chess::White || f->GetSquare().Y != 7) continue;
    const TD3DObject* model = TheEngine->Objects[std::size_t(f->ObjectIndex)];
    const std::string square{char('a' + f->GetSquare().X), '2'};
    const D3DXVECTOR3 low = model->WorldMin, high = model->WorldMax;
    const D3DXVECTOR3 top((low.x + high.x) / 2, low.y + 0.97f * (high.y - low.y), (low.z + high.z) / 2);
    D3DXVECTOR3 clip;
    d3dx8::D3DXVec3TransformCoord(&clip, &top, &both);
    const int x = int(std::lround((clip.x + 1) / 2 * float(viewport.Width)));
    const int y = int(std::lround((1 - clip.y) / 2 * float(viewport.Height)));
    int rows = 0;
    for (int row = 0; row < 8; ++row) {
      const int32_t taken = FigureUnder(x, y + row);
      if (taken == f->Index) ++rows;
      else if (taken >= 0) break;
    }
    EXPECT_GE(rows, 4) << square << " shows too little of its head at " << x << "," << y;
    ++pawns;
  }
  EXPECT_EQ(pawns, 8);
}

// The 2D board without a device, at the start: a black piece shows a dark body on a light and on
// a dark square, darker than the dark squares round it, and a white piece a light body on both;
// a body as light as the board's dark metal would show a black piece as its light lines only.
TEST_F(OlderWindowTest, BothSidesPiecesShowSolidOnBothSquareColours) {
  // The applied choices outlive an earlier test's window; this one's board gets its strip anew.
  AppliedPieceSetItem = AppliedMaterial = -1;
  OpenWithoutDevice();
  ASSERT_TRUE(w_->Start3D());
  ASSERT_EQ(Mode3D, 0);
  chess::TBrett& board = *w_->Brett2D;
  board.Redraw();
  ASSERT_FALSE(board.Flipped());
  const QImage image = board.Picture()->Bitmap()->ToImage();
  const int g = board.Groesse();
  ASSERT_GE(image.width(), 8 * g);
  // The mean luma of a small box at (fx, fy) of the square (file, rank), in parts of the square.
  auto luma = [&](int file, int rank, double fx, double fy) {
    const int x0 = file * g + int(fx * g), y0 = (7 - rank) * g + int(fy * g);
    double sum = 0;
    for (int y = y0 - 2; y <= y0 + 2; ++y)
      for (int x = x0 - 2; x <= x0 + 2; ++x) {
        const QRgb c = image.pixel(x, y);
        sum += 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
      }
    return sum / 25;
  };
  // Pawns: a7 and b2 stand on dark squares, b7 and a2 on light ones; a5 is an empty dark square.
  const double darkSquare = luma(0, 4, 0.5, 0.5), lightSquare = luma(1, 4, 0.5, 0.5);
  ASSERT_GT(lightSquare - darkSquare, 60);
  const double pawnFoot = 50.0 / 64;
  for (int file : {0, 1}) {
    SCOPED_TRACE(file == 0 ? "a-file" : "b-file");
    const double black = luma(file, 6, 0.5, pawnFoot), white = luma(file, 1, 0.5, pawnFoot);
    EXPECT_LT(black, darkSquare - 15) << "dark square " << darkSquare;
    EXPECT_GT(white, darkSquare + 60) << "dark square " << darkSquare;
    EXPECT_GT(white - black, 100);
  }
}

}  // namespace
}  // namespace korvane::d3d8
