// The options panel on the null device: the slider rule, opening and closing the panel, the
// sliders under the mouse, the controls that act at once and SyncOptions.
#include <QCoreApplication>
#include <QPixmap>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/net_link.h"
#include "app/options_panel.h"
#include "chess/book.h"
#include "chess/hooks.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "effects/text3d.h"
#include "null_main_window.h"
#include "platform/vcl/graphics.h"
#include "scene/light.h"
#include "scene/terrain.h"
#include "widgets/combo_boxes.h"
#include "widgets/labels.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {
namespace {

// Checks how a slider turns a pixel into a value, and how the options panel passes settings
// between its controls and the game's globals. The fixture builds on the null-device window,
// collects message box texts and stops any search at the end. Most panel tests follow one path:
// set globals, open the panel, change controls, then call a handler or close the panel and read
// the globals back. Opening fills controls from the game, so a test sets its globals before
// opening and its controls after. The last tests measure captions and the panel's place in the
// window.
TEST(SliderValueAt, RoundsTheWholeValueWithHalvesToEven) {
  struct Case {
    int x, width, min, max, value;
  };
  // The minimum is added before rounding. For x 7, 7 * 10 / 140 is 0.5, plus 1 makes 1.5, which
  // goes to 2; rounding 0.5 first would give 0 + 1 = 1. For x 280 the value is 2 * 50 = 100, so a
  // caller that wants a bounded value has to clamp it. A width of 0 gives the minimum instead of a
  // division by zero.
  const Case cases[] = {
      {0, 140, 0, 50, 0},       {140, 140, 0, 50, 50},   // the volume sliders' ends
      {0, 140, 1, 11, 1},       {140, 140, 1, 11, 11},   // move speed
      {139, 140, 1, 11, 11},                             // 10.93 + 1 rounds up to the end
      {7, 140, 1, 11, 2},                                // 1.5 goes to 2
      {21, 140, 1, 11, 2},                               // 2.5 goes to 2
      {35, 140, 1, 11, 4},                               // 3.5 goes to 4
      {1, 4, 0, 2, 0},          {3, 4, 0, 2, 2},         // 0.5 and 1.5
      {10, 20, 8, 14, 11},                               // the size slider's middle
      {280, 140, 0, 50, 100},                            // beyond the edge: not clamped here
      {50, 0, 8, 14, 8},                                 // no width
  };
  for (const Case& c : cases)
    EXPECT_EQ(SliderValueAt(c.x, c.width, c.min, c.max), c.value)
        << "x " << c.x << " width " << c.width << " range " << c.min << ".." << c.max;
}

class OptionsPanel : public NullMainWindow {
 protected:
  void SetUp() override {
    NullMainWindow::SetUp();
    // A skip in the base SetUp ends that method alone, so this one must stop by itself when there
    // is no window.
    if (!w_) return;
    // Replaces the base fixture's hook: the answer is still OK, but the text is kept for the test.
    // The base TearDown removes it while messages_ still exists.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      messages_.push_back(r.Text);
      return int(vcl::mrOk);
    });
  }
  void TearDown() override {
    // A search that a test has started is ended before the base class destroys the window.
    chess::StopThinking();
    chess::Shell.IsNetworkGame = [] { return false; };
    NullMainWindow::TearDown();
  }
  void Open() {
    // The qualified call goes past RecordingMain's override, which would record the click and open
    // nothing.
    w_->TFMain::bOptionenClick(w_.get());
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(w_->pOptionen->Visible());
  }
  // A press (and release) of the left button X pixels into a slider.
  void ClickSlider(widgets::TSknProgress* slider, int x) {
    QWidget* panel = w_->pOptionen->Widget();
    // The event goes to the panel, so the slider's own place in the panel is added to x; the
    // height is the slider's middle.
    const QPoint at(slider->Left() + x, slider->Top() + slider->Height() / 2);
    Mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, at);
    Mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, at);
  }
  std::vector<std::string> messages_;
};

TEST_F(OptionsPanel, OpeningFillsThePanelFromTheGame) {
  // The globals are set before opening, because opening is what copies them into the controls.
  chess::Level = 3;
  game3d::PieceSize = 1.2f;
  game3d::VSound = 20;
  game3d::VMusic = 30;
  game3d::PhysicsOn = 1;
  game3d::Figures[0]->SetPosition(engine::D3DXVECTOR3{40, 3, 40});  // knocked off its square
  Open();
  // Levels count from 1 and the box's items from 0, so level 3 is item 2.
  EXPECT_EQ(w_->cbSchwierigkeit->ItemIndex(), 2);
  EXPECT_EQ(w_->cbBack->ItemIndex(), game3d::Environment);
  // The size slider counts in tenths: a piece size of 1.2 stands at 12.
  EXPECT_EQ(w_->pgFigureSize->UserValue(), 12);
  EXPECT_EQ(w_->pgVolumeSnd->UserValue(), 20);
  EXPECT_EQ(w_->pgVolumeMusic->UserValue(), 30);
  EXPECT_FALSE(w_->pControl->Enabled());
  // Physics rests while the panel is open; the button keeps the choice; the piece is back.
  EXPECT_EQ(game3d::PhysicsOn, 0);
  EXPECT_TRUE(w_->btUseODE->Pressed());
  // The piece was put at x 40 above, so an x within 20 of the middle shows that opening moved it.
  EXPECT_LT(std::abs(game3d::Figures[0]->GetPosition().x), 20.0f);
  // Centred left of the control panel.
  EXPECT_EQ(w_->pOptionen->Left(),
            std::max(0, (w_->ClientWidth() - w_->pControl->Width() - w_->pOptionen->Width()) / 2));
  EXPECT_EQ(w_->pOptionen->Top(), std::max(0, (w_->ClientHeight() - w_->pOptionen->Height()) / 2));
}

TEST_F(OptionsPanel, OpeningInASmallWindowPutsThePanelAtTheCorner) {
  // The window is smaller than the panel, so centring would give negative places; they are held at
  // 0.
  w_->SetBounds(0, 0, 300, 200);
  Open();
  EXPECT_EQ(w_->pOptionen->Left(), 0);
  EXPECT_EQ(w_->pOptionen->Top(), 0);
}

TEST_F(OptionsPanel, OpeningShowsTheComputersColour) {
  struct Case {
    bool white, black;
    int mode;  // expected; -1 unchanged
  };
  // The mode names the computer's side: 0 for White, 1 for Black, 2 for both. With no computer
  // player there is no mode to show, and the box keeps its item.
  for (const Case c : {Case{true, true, 2}, Case{false, true, 1}, Case{true, false, 0}, Case{false, false, -1}}) {
    w_->cbGameMode->SetItemIndex(1);
    // The case without a computer starts from item 2 and expects 2 again, which shows that opening
    // left the box alone.
    if (c.mode < 0) w_->cbGameMode->SetItemIndex(2);
    chess::Players[0].IsComputer = c.white;
    chess::Players[1].IsComputer = c.black;
    w_->OpenOptions();
    EXPECT_EQ(w_->cbGameMode->ItemIndex(), c.mode < 0 ? 2 : c.mode) << c.white << c.black;
    // The panel is hidden directly and not closed by its button, since closing would set the
    // players from the box.
    w_->pOptionen->SetVisible(false);
  }
}

TEST_F(OptionsPanel, OpeningIsRefusedWhileAnAnimationIsAwaited) {
  game3d::WaitFlag = 1;
  w_->TFMain::bOptionenClick(w_.get());
  // The flag is a global, so it is lowered as soon as the refused click has returned.
  game3d::WaitFlag = 0;
  EXPECT_FALSE(w_->pOptionen->Visible());
  EXPECT_TRUE(w_->pControl->Enabled());
}

TEST_F(OptionsPanel, ClosingSetsThePlayers) {
  struct Case {
    const char* name;
    int opponent, mode;
    bool network;
    bool white, black;
    int opponentAfter;
  };
  // Opponent 0 means that no computer plays, whatever the mode. In a network game the chosen
  // opponent 4 is dropped as well: neither side is a computer and the box goes back to 0.
  const Case cases[] = {
      {"none", 0, 1, false, false, false, 0},
      {"Master with White", 4, 0, false, true, false, 4},
      {"Rookie with Black", 1, 1, false, false, true, 1},
      {"Autoplay", 2, 2, false, true, true, 2},
      {"network", 4, 2, true, false, false, 0},
  };
  chess::SetupMode = true;  // no search starts: the next opening is not refused
  for (const Case& c : cases) {
    // The plus signs turn both lambdas into plain function pointers; two lambdas have different
    // types, which the conditional operator could not join.
    chess::Shell.IsNetworkGame = c.network ? +[] { return true; } : +[] { return false; };
    Open();
    // Both boxes are set after opening, since opening sets the game mode from the players and
    // would overwrite an earlier choice.
    w_->cbOptGegner->SetItemIndex(c.opponent);
    w_->cbGameMode->SetItemIndex(c.mode);
    w_->btOptionsCloseClick(w_.get());
    EXPECT_EQ(chess::Players[0].IsComputer, c.white) << c.name;
    EXPECT_EQ(chess::Players[1].IsComputer, c.black) << c.name;
    EXPECT_EQ(w_->cbOptGegner->ItemIndex(), c.opponentAfter) << c.name;
    EXPECT_FALSE(w_->pOptionen->Visible()) << c.name;
    EXPECT_TRUE(w_->pControl->Enabled()) << c.name;
    // White at the bottom of the 2D board unless the computer plays White.
    EXPECT_EQ(w_->Brett2D->Flipped(), c.mode == 0) << c.name;
  }
}

TEST_F(OptionsPanel, ClosingWithTheComputerToMoveStartsItsSearch) {
  game3d::UseOpenLib = 0;
  Open();
  // With opponent 0 neither player would be a computer and closing would have no search to start.
  w_->cbOptGegner->SetItemIndex(1);
  w_->cbGameMode->SetItemIndex(0);  // the computer plays White, who is to move
  // The search depends on whose turn it is: with Black to move, a computer playing White would
  // have to wait.
  ASSERT_EQ(chess::SideToMove, chess::White);
  w_->btOptionsCloseClick(w_.get());
  EXPECT_TRUE(chess::IsThinking());
  EXPECT_FALSE(w_->Brett2D->Ziehenmoeglich());
}

TEST_F(OptionsPanel, ClosingTakesOverTheSettingsOfTheClose) {
  struct Case {
    uint8_t whiteSet;
    bool animations, physics;
    bool toStatic;  // the choice is remembered for static sets, else for animated ones
  };
  // Among these cases the choice goes to the animated flag just for set 6 with animations on. Set
  // 6 with animations off counts as static, and so does set 2 even with them on.
  for (const Case c : {Case{2, true, true, true}, Case{6, true, true, false}, Case{6, false, true, true},
                       Case{2, true, false, true}}) {
    game3d::WhitePieceSet = c.whiteSet;
    // Both flags start as the opposite of the choice, so after closing the one that equals it is
    // the one that was written. For set 6 with animations and physics on, both start at 0 and
    // UseODEAnim alone becomes 1.
    game3d::UseODEStatic = !c.physics;
    game3d::UseODEAnim = !c.physics;
    Open();
    w_->btAnimMD2->SetPressed(c.animations);
    w_->btUseODE->SetPressed(c.physics);
    w_->btOptionsCloseClick(w_.get());
    EXPECT_EQ(game3d::PhysicsOn, c.physics);
    EXPECT_EQ(game3d::UseODEStatic == c.physics, c.toStatic) << int(c.whiteSet) << c.animations;
    EXPECT_EQ(game3d::UseODEAnim == c.physics, !c.toStatic) << int(c.whiteSet) << c.animations;
  }
  // The loop leaves physics chosen and a set of its last case; the second half starts from a
  // static set with no physics world.
  game3d::WhitePieceSet = 2;
  game3d::PhysicsOn = 0;
  game3d::DestroyPhysics();

  Open();
  w_->cbSchwierigkeit->SetItemIndex(6);
  w_->pgVolumeSnd->SetUserValue(0);
  w_->btSoundOn->SetPressed(true);
  w_->pgAnimSpeed->SetUserValue(8);
  w_->btLern->SetPressed(false);
  engine::TD3DTerrain* board = engine::TheEngine->Terrains[std::size_t(game3d::BoardTerrain)];
  // A cell is marked by hand so that the check after closing can show the mark being removed.
  board->MarkCell(engine::TPos{3, 3});
  w_->btOptionsCloseClick(w_.get());
  // Item 6 is level 7, the reverse of the step by one made when the panel opens.
  EXPECT_EQ(chess::Level, 7);
  EXPECT_EQ(game3d::VSound, 0);
  EXPECT_EQ(game3d::SoundOn, 0);  // no sound at volume 0
  EXPECT_EQ(game3d::TeachingMode, 0);
  EXPECT_FALSE(board->Cells[3][3].Marked);
  EXPECT_EQ(w_->Brett2D->Animation(), 8);
  // The one speed setting of 8 reaches the pieces differently: a piece of a static set gets 8, any
  // other gets 2. The test asks each figure for its own set, as the two sides may differ.
  for (const auto& figure : game3d::Figures)
    EXPECT_FLOAT_EQ(figure->MoveSpeed, chess::IsStaticPieceSet(figure->GetPieceSet()) ? 8.0f : 2.0f);
  EXPECT_FALSE(engine::MouseState.Left);
}

TEST_F(OptionsPanel, SlidersFollowTheMouse) {
  game3d::VMusic = 0;
  Open();
  // The last pixel of a slider is its right end.
  ClickSlider(w_->pgVolumeMusic, w_->pgVolumeMusic->Width() - 1);
  EXPECT_EQ(game3d::VMusic, 50);
  ClickSlider(w_->pgVolumeMusic, 0);
  EXPECT_EQ(game3d::VMusic, 0);
  ClickSlider(w_->pgAnimSpeed, 0);
  EXPECT_EQ(w_->pgAnimSpeed->UserValue(), 1);
  ClickSlider(w_->pgAnimSpeed, w_->pgAnimSpeed->Width() - 1);
  EXPECT_EQ(w_->pgAnimSpeed->UserValue(), 11);

  // The size slider sizes the pieces at once.
  ClickSlider(w_->pgFigureSize, 0);
  // The slider's lowest value is 8 tenths, hence 0.8; the figure's own size also carries the
  // environment's scale.
  EXPECT_FLOAT_EQ(game3d::PieceSize, 0.8f);
  EXPECT_FLOAT_EQ(game3d::Figures[0]->Size, 0.8f * game3d::EnvironmentScale);

  // The sound slider turns sound on with its volume.
  w_->btSoundOn->SetPressed(false);
  // Both the button and the flag are off before the click, so the checks below show that the
  // slider itself turned them on.
  game3d::SoundOn = 0;
  // Half the width on a range of 0 to 50 gives 25; for an odd width the pixel lies just under the
  // middle and still rounds to 25.
  ClickSlider(w_->pgVolumeSnd, w_->pgVolumeSnd->Width() / 2);
  EXPECT_EQ(game3d::VSound, 25);
  EXPECT_TRUE(w_->btSoundOn->Pressed());
  EXPECT_EQ(game3d::SoundOn, 1);

  // Brightness: the light goes down with the slider.
  engine::TD3DLight* light = engine::TheEngine->Lights.at(0);
  ClickSlider(w_->pgBrightness, w_->pgBrightness->Width() - 1);
  // The light at the right end serves as the measure, so the test needs no fixed brightness; a
  // quarter of the way must give less than half of it.
  const float bright = light->Light.Diffuse.r;
  ClickSlider(w_->pgBrightness, w_->pgBrightness->Width() / 4);
  EXPECT_LT(light->Light.Diffuse.r, bright * 0.5f);

  // A move beyond the end while the button is held clamps; without the button nothing moves.
  QWidget* panel = w_->pOptionen->Widget();
  const int y = w_->pgZughoehe->Top() + 5;
  Mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(w_->pgZughoehe->Left() + 1, y));
  EXPECT_EQ(w_->pgZughoehe->UserValue(), 0);
  // Three widths from the left edge would read 30 on a range of 0 to 10. SliderValueAt does not
  // clamp, so the mouse handling has to stop the value at 10.
  MoveTo(panel, QPoint(w_->pgZughoehe->Left() + 3 * w_->pgZughoehe->Width(), y), Qt::LeftButton);
  EXPECT_EQ(w_->pgZughoehe->UserValue(), 10);
  // The release is at the left edge, where a press would give 0; the value is still 10 at the end,
  // so a release does not set it.
  Mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(w_->pgZughoehe->Left(), y));
  EXPECT_FALSE(engine::MouseState.Left);
  MoveTo(panel, QPoint(w_->pgZughoehe->Left() + 2, y));
  EXPECT_EQ(w_->pgZughoehe->UserValue(), 10);
}

TEST_F(OptionsPanel, PieceSetsShareAStaticSetOnly) {
  Open();
  w_->cbFigurenSatzW->SetItemIndex(5);
  // The handler is called through the box's OnChange, so the test also covers that the box is
  // connected to it.
  w_->cbFigurenSatzW->OnChange(w_->cbFigurenSatzW);
  EXPECT_EQ(w_->cbFigurenSatzS->ItemIndex(), 5);  // White's animated set joins Black's static one
  w_->cbFigurenSatzS->SetItemIndex(7);
  w_->cbFigurenSatzS->OnChange(w_->cbFigurenSatzS);
  EXPECT_EQ(w_->cbFigurenSatzW->ItemIndex(), 5);  // two animated sets coexist
  EXPECT_EQ(game3d::WhitePieceSet, 5);
  EXPECT_EQ(game3d::BlackPieceSet, 7);
  // Sets 5 and 7 are both animated. The material box is free again below, once White's static set
  // 1 has drawn Black to the same set.
  EXPECT_FALSE(w_->cbDarstellungFigurenTex->Enabled());  // no static set: no material
  w_->cbFigurenSatzW->SetItemIndex(1);
  w_->cbFigurenSatzW->OnChange(w_->cbFigurenSatzW);
  EXPECT_EQ(w_->cbFigurenSatzS->ItemIndex(), 1);
  EXPECT_EQ(game3d::BlackPieceSet, 1);
  EXPECT_TRUE(w_->cbDarstellungFigurenTex->Enabled());
}

TEST_F(OptionsPanel, BoardDesignsBringTheirMirror) {
  Open();
  // Design 2 comes first so that its mirror exists when design 1 has to remove it.
  for (int design : {2, 1}) {
    w_->cbDarstellungBrett->SetItemIndex(design);
    w_->cbDarstellungBrett->OnChange(w_->cbDarstellungBrett);
    EXPECT_EQ(game3d::DesignIndex, design);
    EXPECT_EQ(w_->btMirrorBrett->Pressed(), design == 2) << w_->cbDarstellungBrett->Text();
    EXPECT_EQ(engine::TheEngine->Mirror != nullptr, design == 2);
  }
}

TEST_F(OptionsPanel, ReflectionsNeedCubeTextures) {
  // Just the cube map bit is cleared; the cast keeps the complement in the unsigned type of the
  // caps word, and the other bits stay.
  engine::TheEngine->DeviceCaps.TextureCaps &= ~d3d9::DWORD(d3d9::D3DPTEXTURECAPS_CUBEMAP);
  w_->btReflexion->SetPressed(true);
  // The handler reads the button's state, so the button is pressed first; the refusal shows as the
  // button coming up again.
  w_->btReflexionClick(w_.get());  // panel hidden: no message
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(w_->btReflexion->Pressed());
  Open();
  w_->btReflexion->SetPressed(true);
  w_->btReflexionClick(w_.get());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "This effect is not supported by your graphics card");
  EXPECT_FALSE(w_->btReflexion->Pressed());
  EXPECT_EQ(game3d::ReflectionsOn, 0);
  EXPECT_EQ(game3d::MaterialIndex, w_->cbDarstellungFigurenTex->ItemIndex());  // applied again

  // With the bit back the same click succeeds, and the count of messages below stays at 1.
  engine::TheEngine->DeviceCaps.TextureCaps |= d3d9::D3DPTEXTURECAPS_CUBEMAP;
  w_->btReflexion->SetPressed(true);
  w_->btReflexionClick(w_.get());
  EXPECT_EQ(game3d::ReflectionsOn, 1);
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(OptionsPanel, EffectButtonsActAtOnce) {
  Open();
  // SetPressed alone gives the state; the click handler called after it carries the state to the
  // engine, so the order of the two matters.
  w_->btSchatten->SetPressed(true);
  w_->btSchattenClick(w_.get());
  EXPECT_TRUE(engine::TheEngine->ShadowsOn);
  EXPECT_TRUE(w_->cbSchatten->Enabled());
  w_->btSchatten->SetPressed(false);
  w_->btSchattenClick(w_.get());
  EXPECT_FALSE(engine::TheEngine->ShadowsOn);
  EXPECT_FALSE(w_->cbSchatten->Enabled());

  for (bool on : {true, false}) {
    w_->btMultisampling->SetPressed(on);
    w_->btMultisamplingClick(w_.get());
    // 7 is neither expected value, so a call that left the variable untouched would fail the
    // check.
    d3d9::DWORD state = 7;
    engine::TheEngine->Device->GetRenderState(d3d9::D3DRS_MULTISAMPLEANTIALIAS, &state);
    EXPECT_EQ(state, on ? 1u : 0u);
  }

  // Without texts the loops below would check nothing and still pass.
  ASSERT_FALSE(engine::TheEngine->Texts3D.empty());
  w_->btSchrift->SetPressed(false);
  w_->btSchriftClick(w_.get());
  EXPECT_EQ(game3d::ShowCoordinates, 0);
  for (engine::TD2DText* text : engine::TheEngine->Texts3D) EXPECT_FALSE(text->Visible);
  // The border strips of the 2D board go together with the 3D texts, under the one button.
  for (vcl::TImage* strip : {w_->ImgBorderl, w_->ImgBorderO, w_->ImgBorderR, w_->ImgBorderu})
    EXPECT_FALSE(strip->Visible());
  w_->btSchrift->SetPressed(true);
  w_->btSchriftClick(w_.get());
  for (engine::TD2DText* text : engine::TheEngine->Texts3D) EXPECT_TRUE(text->Visible);

  w_->btAnimMD2->SetPressed(false);
  w_->btAnimMD2Click(w_.get());
  EXPECT_EQ(game3d::Animated, 0);
}

TEST_F(OptionsPanel, OpponentProposesItsLevel) {
  for (int opponent : {1, 4}) {
    // The panel is not opened here: the handler works on the boxes whether they are seen or not.
    w_->cbOptGegner->SetItemIndex(opponent);
    w_->cbOptGegnerChange(w_.get());
    EXPECT_EQ(w_->cbSchwierigkeit->ItemIndex(), opponent);  // Rookie level 2, Master level 5
    EXPECT_TRUE(w_->cbSchwierigkeit->Enabled());
    EXPECT_TRUE(w_->cbGameMode->Enabled());
  }
  w_->cbOptGegner->SetItemIndex(0);
  // Without an opponent, level and side have no meaning, so both boxes are disabled.
  w_->cbOptGegnerChange(w_.get());
  EXPECT_FALSE(w_->cbSchwierigkeit->Enabled());
  EXPECT_FALSE(w_->cbGameMode->Enabled());
}

TEST_F(OptionsPanel, SyncOptionsDisablesThreeDControlsOnTheTwoDBoard) {
  std::vector<vcl::TControl*> threeD{w_->btMirrorBrett, w_->cbSchatten,  w_->btSchatten,
                                     w_->btReflexion,   w_->btAnimMD2,   w_->btMultisampling,
                                     w_->pgAnimSpeed,   w_->pgBrightness, w_->btUseODE};
  // The 3D mode comes last, so the test leaves Mode3D at 1, as the fixture's start has set it.
  for (uint8_t mode : {0, 1}) {
    game3d::Mode3D = mode;
    w_->SyncOptions();
    for (vcl::TControl* c : threeD) EXPECT_EQ(c->Enabled(), mode == 1) << c->Name();
    // The coordinates button serves both boards and stays enabled in either mode.
    EXPECT_TRUE(w_->btSchrift->Enabled());
  }
}

TEST_F(OptionsPanel, TheRowsCarryTheirCaptionsInTwoColumns) {
  std::vector<std::string> captions;
  int columns[2] = {0, 0};
  const int middle = w_->pOptionen->Width() / 2;
  for (widgets::TSknLabel* l : w_->OptionLabels) {
    captions.push_back(l->Caption());
    // A label belongs to the left column when its left edge lies before the panel's middle; its
    // width plays no part.
    ++columns[l->Left() < middle ? 0 : 1];
    EXPECT_EQ(l->Parent(), w_->pOptionen);
  }
  // The comparison is exact and in the order of OptionLabels, so the leading dots count too, and
  // so does the space at the end of the Animations caption.
  const std::vector<std::string> expected = {
      "Computer opponent", "Level", "Opponent plays", "Board", "Set of pieces", "Material", "Uplift (3D)",
      "Size (3D)", "Board reflection (3D) ..........", "Piece reflection (3D) ..........", "Shadows",
      "Multisampling (3D)..............", "Animations (3D) .................. ",
      "Sound effects ......................", "Music ....", "Window mode ....................", "Brightness",
      "Board coordinates .....", "Teaching mode ..........", "Openings library .........",
      "Physics engine ...........", "Speed of move"};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(columns[0], 11);
  EXPECT_EQ(columns[1], 11);
  EXPECT_EQ(w_->lbVersion->Caption(), "Version 3.02");
  EXPECT_EQ(w_->btNTStart->Caption(), "Create");
  EXPECT_EQ(w_->btNTConnect->Caption(), "Connect");
  EXPECT_EQ(w_->lbIP->Caption(), "IP");
  EXPECT_EQ(w_->cbBack->Hint(), "Choose an environment");
  // Every control lies inside the panel.
  for (int i = 0; i < w_->pOptionen->ControlCount(); ++i) {
    vcl::TControl* c = w_->pOptionen->Controls(i);
    // Hidden controls may lie anywhere; those that are shown must end within the panel's right and
    // bottom edges.
    if (!c->Visible()) continue;
    EXPECT_LE(c->Left() + c->Width(), w_->pOptionen->Width()) << c->Name();
    EXPECT_LE(c->Top() + c->Height(), w_->pOptionen->Height()) << c->Name();
  }
}

// A small screen's window (800 x 600), the window mode's 900 x 700 and the usual 1024 x 768: every
// control of the panel lies inside the window, and every caption's words inside its label (only
// the dots that lead to the control may be cut).
TEST_F(OptionsPanel, ThePanelAndItsCaptionsFitASmallWindow) {
  vcl::TWinControl* panel = w_->pOptionen;
  // Guards the loop below, which would pass on a panel without controls.
  ASSERT_GT(panel->ControlCount(), 10);
  vcl::TBitmap measure;
  std::filesystem::create_directories(KORVANE_ARTIFACTS);
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{900, 700}, std::pair{1024, 768}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    // The panel is hidden before the resize and opened after it, so its place is worked out anew
    // for each size.
    panel->SetVisible(false);
    w_->SetBounds(0, 0, width, height);
    ASSERT_EQ(w_->ClientWidth(), width);
    w_->OpenOptions();
    for (int i = 0; i < panel->ControlCount(); ++i) {
      vcl::TControl* c = panel->Controls(i);
      if (!c->Visible()) continue;
      // A control's place is relative to the panel, so the panel's own place is added before
      // comparing with the window.
      const int left = panel->Left() + c->Left(), top = panel->Top() + c->Top();
      EXPECT_TRUE(left >= 0 && top >= 0 && left + c->Width() <= w_->ClientWidth() &&
                  top + c->Height() <= w_->ClientHeight())
          << c->Name() << " at " << left << "," << top << " " << c->Width() << "x" << c->Height();
      if (auto* label = dynamic_cast<widgets::TSknLabel*>(c)) {
        std::string words = label->Caption();
        // Cuts the dots and spaces at the end: "Music ...." becomes "Music". A caption made of
        // nothing else becomes empty, since npos + 1 is 0.
        words.erase(words.find_last_not_of(". ") + 1);
        // The width depends on the font, so the measuring canvas takes over the label's font
        // first.
        measure.Canvas()->Font()->Assign(*label->Font());
        EXPECT_LE(measure.Canvas()->TextWidth(words), c->Width()) << '"' << words << '"';
      }
    }
    // The picture is for looking at; the test does not depend on whether it could be saved.
    w_->Widget()->grab().save(QString(KORVANE_ARTIFACTS) + "/options_" + QString::fromStdString(size) + ".png");
  }
}

// A window made smaller while the panel is open takes the panel along: it stays whole inside.
TEST_F(OptionsPanel, AnOpenPanelStaysInsideAWindowMadeSmaller) {
  vcl::TWinControl* panel = w_->pOptionen;
  w_->SetBounds(0, 0, 1024, 768);
  w_->OpenOptions();
  ASSERT_TRUE(panel->Visible());
  // The panel stays open and OpenOptions is not called again, so the resize itself must move it.
  w_->SetBounds(0, 0, 800, 600);
  // Lets events still queued by the resize be handled before the places are read.
  QCoreApplication::processEvents();
  ASSERT_EQ(w_->ClientWidth(), 800);
  EXPECT_GE(panel->Left(), 0);
  EXPECT_GE(panel->Top(), 0);
  EXPECT_LE(panel->Left() + panel->Width(), w_->ClientWidth());
  EXPECT_LE(panel->Top() + panel->Height(), w_->ClientHeight());
}

}  // namespace
}  // namespace korvane::app
