#include "app/main_window.h"

#include <chrono>
#include <cstdio>

#include "app/game_files.h"
#include "app/input_rules.h"
#include "app/network_game.h"
#include "app/net_inbox.h"
#include "app/options_panel.h"
#include "app/registry_settings.h"
#include "app/shell_forms.h"
#include "app/test_probe.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/turn.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "engine/utilities.h"
#include "game3d/board_design.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "platform/settings/paths.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/message_box.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using engine::TEngine;
using engine::TheEngine;
using game3d::TButton;
using game3d::TCombo;
using game3d::TSlider;

namespace {

TFMain* Window = nullptr;

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

// The scene's view of the main window: its sliders, toggles, lists and panels.
class TMainHost : public game3d::IGameHost {
 public:
  explicit TMainHost(TFMain& w) : w_(w) {}
  int32_t SliderValue(TSlider s) override { return Slider(s)->UserValue(); }
  int32_t SliderMax(TSlider s) override { return Slider(s)->MaxValue(); }
  void SetSliderValue(TSlider s, int32_t v) override { Slider(s)->SetUserValue(v); }
  bool IsButtonDown(TButton b) override { return Button(b)->Pressed(); }
  void SetButtonPressed(TButton b, bool down) override { Button(b)->SetPressed(down); }
  int32_t ComboIndex(TCombo c) override { return Combo(c)->ItemIndex(); }
  void SetComboIndex(TCombo c, int32_t index) override { Combo(c)->SetItemIndex(index); }
  void SetSetupButtonPressed(int32_t index, bool down) override {
    if (index >= 0 && index < 12) w_.SetupButtons[std::size_t(index)]->SetPressed(down);
  }
  void SetOutputCursor(int32_t cursor) override { w_.pOut->SetCursor(vcl::TCursor(cursor)); }
  int32_t ControlPanelWidth() override { return w_.pControl->Width(); }
  void SetControlPanelWidth(int32_t width) override { w_.pControl->SetWidth(width); }
  chess::TBrett* Board2D() override { return w_.Brett2D; }
  void LayoutBoard2D() override { w_.LayoutBoard2D(); }
  bool NoPanelOpen() override { return w_.NoPanelOpen(); }
  void MirrorBoardClick() override { game3d::UpdateBoardMirror(); }
  void ReflectionsClick() override { w_.btReflexionClick(nullptr); }
  // The promotion dialog's answer (0: closed without a choice).
  int8_t PromotionChoice(bool white) override { return chess::WandleUm(white); }
  // The scene asks one question, the slow-frames one: a warning.
  int32_t MessageBox(const std::string& text, int32_t buttons) override {
    return w_.SceneMessageBox(text, vcl::mtWarning, vcl::TMsgDlgButtons(buttons));
  }

 private:
  widgets::TSknProgress* Slider(TSlider s) {
    switch (s) {
      case TSlider::AnimSpeed: return w_.pgAnimSpeed;
      case TSlider::LiftHeight: return w_.pgZughoehe;
      case TSlider::FigureSize: return w_.pgFigureSize;
      default: return w_.pgBrightness;
    }
  }
  widgets::TSknBaseGraphicButton* Button(TButton b) {
    switch (b) {
      case TButton::AnimMD2: return w_.btAnimMD2;
      case TButton::Shadows: return w_.btSchatten;
      case TButton::MirrorBoard: return w_.btMirrorBrett;
      case TButton::Reflections: return w_.btReflexion;
      case TButton::Multisampling: return w_.btMultisampling;
      case TButton::Coordinates: return w_.btSchrift;
      case TButton::SoundOn: return w_.btSoundOn;
      case TButton::SetupMode: return w_.bSetPos;
      default: return w_.btSuggest;
    }
  }
  vcl::TCustomComboBox* Combo(TCombo c) {
    switch (c) {
      case TCombo::Environment: return w_.cbBack;
      case TCombo::ShadowQuality: return w_.cbSchatten;
      case TCombo::BoardDesign: return w_.cbDarstellungBrett;
      case TCombo::PieceMaterial: return w_.cbDarstellungFigurenTex;
      case TCombo::WhitePieceSet: return w_.cbFigurenSatzW;
      default: return w_.cbFigurenSatzS;
    }
  }
  TFMain& w_;
};

}  // namespace

TFMain::TFMain(vcl::TComponent* AOwner) : TMainWindow(AOwner) {
  Window = this;
  FMain = this;
  for (int i = 0; i < 10; ++i) cbBack->Items()->Add("Environment " + std::to_string(i));
  host_ = std::make_unique<TMainHost>(*this);
  game3d::SetGameHost(host_.get());
  InstallHooks();
  Stop1->OnClick = [this](TObject* s) { Stop1Click(s); };
  LayoutOptionsPanel();
  DoCreate();
  InstallTestProbe(this);
}

TFMain::~TFMain() {
  chess::ClearHooks();
  game3d::SetGameHost(nullptr);
  if (Window == this) Window = nullptr;
}

void TFMain::InstallHooks() {
  InstallControlHooks();
  game3d::InstallSceneHooks();

  chess::SceneHooks& s = chess::Scene;
  s.UseOpenLib = [] { return game3d::UseOpenLib != 0; };
  s.Lernmodus = [] { return game3d::TeachingMode != 0; };
  s.UseAutoSave = [] { return game3d::UseAutoSave != 0; };
  s.SetUseAutoSave = [](bool on) { game3d::UseAutoSave = on ? 1 : 0; };
  // Any figure's walk is inside its move: also one the game does not wait on (the computer's
  // castling rook), until the hand-over that waits for it.
  chess::Turn.WalkAwaited = [] { return game3d::WaitFlag != 0 || game3d::AnyFigureWalking(); };

  InstallSaveGame();
  // SendMove is the network link's (set with the link); WandleUm is the promotion
  // dialog's (the shared part binds it with the board's events).
}

// ---- The seam

void TFMain::CheckStartup() { engine::CheckStartup(); }

std::vector<std::string> TFMain::FindMusicFiles() {
  engine::TStrArray names;
  engine::FindFiles(settings::ProgramDir() + "/Midi/*.mid", names);
  return std::vector<std::string>(names.begin(), names.end());
}

void TFMain::CreateBitmaps() {
  if (!game3d::PieceBitmap) game3d::PieceBitmap = new vcl::TBitmap;
  if (!game3d::CheckIconWhite) game3d::CheckIconWhite = new vcl::TBitmap;
  if (!game3d::CheckIconBlack) game3d::CheckIconBlack = new vcl::TBitmap;
}

void TFMain::FreeBitmaps() {
  delete game3d::PieceBitmap;
  game3d::PieceBitmap = nullptr;
  delete game3d::CheckIconWhite;
  game3d::CheckIconWhite = nullptr;
  delete game3d::CheckIconBlack;
  game3d::CheckIconBlack = nullptr;
}

void TFMain::LoadBorderPictures(int set) {
  const std::string n = std::to_string(set);
  if (!engine::LoadPicture(ImgBorderl->Picture()->Bitmap(), "Borderl" + n + ".jpg", false, 0xFF0000))
    std::fprintf(stderr, "korvane: picture Borderl%s.jpg missing\n", n.c_str());
  if (!engine::LoadPicture(ImgBorderu->Picture()->Bitmap(), "Borderu" + n + ".jpg", false, 0xFF0000))
    std::fprintf(stderr, "korvane: picture Borderu%s.jpg missing\n", n.c_str());
  ImgBorderl->Invalidate();
  ImgBorderu->Invalidate();
}

// ---- Keyboard and mouse

void TFMain::AppMessage(vcl::TMsg& Msg, bool&) {
  if (Msg.message == vcl::WM_KEYDOWN)
    HandleKeyDown(vcl::Word(Msg.wParam));
  else if (Msg.message == vcl::WM_KEYUP)
    HandleKeyUp(vcl::Word(Msg.wParam));
}

void TFMain::HandleKeyDown(vcl::Word key) {
  using namespace vcl;
  uint8_t* keys = engine::KeyStates;
  if (chess::Players[0].IsComputer && chess::Players[1].IsComputer) {
    // The first key of autoplay hands the side not to move to the player, and does nothing else,
    // whatever has the keyboard: also the key that answers an announcement's box.
    if (chess::SideToMove == chess::White)
      chess::Players[1].IsComputer = false;
    else
      chess::Players[0].IsComputer = false;
    return;
  }
  // While an edit box, a question or the help window has the keyboard, the keys meant for them
  // run no command here (typing a blank must not hide the control panel, Enter answering a
  // question must not toggle it, F1 must not start a game in the middle of a promotion).
  if (!KeyActs(KeyScopeNow(FHelp), key)) return;
  if (CommandKey(key)) return;
  // A camera key: its entry set, the opposite one cleared, the right-button turn ended (not by
  // Page Down and Y).
  if (const int entry = CameraKeyEntry(key); entry >= 0) {
    if (pNachricht->Visible() || pOptionen->Visible()) return;
    keys[entry] = 1;
    keys[entry ^ 1] = 0;
    if (entry != 5) engine::MouseState.Right = false;
    return;
  }
  switch (key) {
    case VK_TAB:
      // The move list is stepped only before the game starts, and never under a search or a walk
      // (the reply would be added at the stepped cursor, the walk end on the stepped board).
      if (!chess::GameStarted && !RefuseWhileBusy()) {
        if (keys[12])
          Notation->MoveBack();
        else
          Notation->MoveForward();
      }
      break;
    case VK_SHIFT: keys[12] = 1; break;
    case VK_HOME:
      for (int i = 0; i < engine::KeyCount; ++i) keys[i] = 0;
      engine::MouseState.Right = false;
      chess::ResetCamera();
      if (game3d::PhysicsOn && !AnimationAwaited()) game3d::RealignFigures(true);
      break;
    case 'R':
      // Not under a walk: the walking figure would be put back on its square (the hand-over
      // realigns them all anyway).
      if (game3d::PhysicsOn && !AnimationAwaited()) game3d::RealignFigures(true);
      break;
    default: break;
  }
}

void TFMain::ToggleControlPanelView() { game3d::ToggleControlPanel(); }

void TFMain::HandleKeyUp(vcl::Word key) {
  if (key == vcl::VK_SHIFT) engine::KeyStates[12] = 0;
  if (const int entry = CameraKeyEntry(key); entry >= 0) engine::KeyStates[entry] = 0;
}

void TFMain::SetMouseButton(vcl::TMouseButton Button, bool Down) {
  if (Button == vcl::mbLeft) engine::MouseState.Left = Down;
  else if (Button == vcl::mbRight) engine::MouseState.Right = Down;
}

void TFMain::SetMouseWheel(int Delta) { engine::MouseState.Wheel = Delta; }

void TFMain::FormMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TMainWindow::FormMouseDown(Sender, Button, Shift, X, Y);
  // The engine casts the ray at the mouse and hands the hits to the game's pick; it does nothing
  // without a device or while a pick runs.
  // With a panel open its controls are live: the view takes no move (as the 2D board).
  if (EngineReady() && NoPanelOpen()) TheEngine->PickAtMouse();
}

void TFMain::FormMouseMove(TObject* Sender, vcl::TShiftState, int X, int Y) {
  if (!game3d::Mode3D) return;
  auto* source = dynamic_cast<vcl::TControl*>(Sender);
  const vcl::TPoint p = source && source != this ? ScreenToClient(source->ClientToScreen(vcl::TPoint{X, Y}))
                                                 : vcl::TPoint{X, Y};
  vcl::TPoint q = p;
  engine::TMouseState& mouse = engine::MouseState;
  const bool wrapped = mouse.Right && WrapPointer(p, pOut->Width(), pOut->Height(), q);
  mouse.PrevX = mouse.X;
  mouse.PrevY = mouse.Y;
  mouse.X = q.X;
  mouse.Y = q.Y;
  if (wrapped) {
    // The jump adds no movement: the camera turns on from where the pointer now stands.
    mouse.PrevX = q.X;
    mouse.PrevY = q.Y;
    const vcl::TPoint screen = ClientToScreen(q);
    vcl::SetCursorPos(screen.X, screen.Y);
  }
  if (EngineReady()) {
    engine::D3DXVECTOR3 nearPoint, farPoint;
    TheEngine->MouseToRay(mouse, nearPoint, farPoint);
    // The game carries a held piece along the ray.
    game3d::DragFigure(nearPoint, farPoint);
  }
}

void TFMain::FormResize(TObject* Sender) {
  TMainWindow::FormResize(Sender);
  // An open options panel stays whole in the middle of the window, however small it became.
  if (pOptionen && pOptionen->Visible()) CentreOptionsPanel();
  if (!EngineReady() || QuitRequested) return;
  if (game3d::Mode3D)
    TheEngine->Resize();
  else
    game3d::ResizePending = 1;
}

void TFMain::WindowModeChanged() {
  if (game3d::Mode3D) {
    if (EngineReady()) TheEngine->Resize();
  } else {
    game3d::ResizePending = 1;
  }
  // The switch is made from the options panel: it stays in the middle of the new window.
  if (pOptionen->Visible()) CentreOptionsPanel();
}

void TFMain::ShowAutoplayHint() {
  if (chess::Players[0].IsComputer && chess::Players[1].IsComputer)
    ShowGameText("<Press a key to stop Autoplay Mode>", 14, pOut->Height() / 2, 0x0080FFFF);
}

void TFMain::PlayClickSound() { game3d::PlaySoundFx(game3d::ButtonSound, true, false); }

void TFMain::ReadSettings() {
  const TLiveSettings live = ReadRegistrySettings();
  cbOptGegner->SetItemIndex(live.OpponentItem);
  chess::SetOpponentStrength(uint8_t(live.OpponentStrength));
  chess::Level = live.Level;
  ShowLevel(*cbSchwierigkeit, live.Level);
  game3d::PieceSize = live.PieceSize;
  pgFigureSize->SetUserValue(live.SizeSlider);
  pgZughoehe->SetUserValue(live.LiftSlider);
  game3d::VMusic = live.VMusic;
  game3d::VSound = live.VSound;
  pgVolumeMusic->SetUserValue(live.VMusic);
  pgVolumeSnd->SetUserValue(live.VSound);
  game3d::SoundOn = live.SoundOn;
  btSoundOn->SetPressed(live.SoundOn);
  game3d::MusicOn = 0;
  btMusikOn->SetPressed(false);
  game3d::Animated = live.Animated;
  btAnimMD2->SetPressed(live.Animated);
  pgAnimSpeed->SetUserValue(live.AnimSpeed);
  Brett2D->SetAnimation(live.AnimSpeed);
  game3d::ShowCoordinates = live.ShowCoordinates;
  btSchrift->SetPressed(live.ShowCoordinates);
  // The 2D board's frame carries its coordinates.
  for (vcl::TImage* strip : {ImgBorderl, ImgBorderO, ImgBorderR, ImgBorderu}) strip->SetVisible(live.ShowCoordinates);
  game3d::UseOpenLib = live.UseOpenLib;
  btOpenLib->SetPressed(live.UseOpenLib);
  btMultisampling->SetPressed(live.UseMultiSampling);
  game3d::UseODEStatic = live.UseODEStatic;
  game3d::UseODEAnim = live.UseODEAnim;
  btUseODE->SetPressed(live.UseODEStatic);
  game3d::UseAutoSave = live.UseAutoSave;
  autoSaveChosen_ = live.UseAutoSave;
  game3d::TeachingMode = live.TeachingMode;
  btLern->SetPressed(live.TeachingMode);
  btWindowed->SetPressed(live.Windowed);
  pgBrightness->SetUserValue(live.Brightness);
  btMirrorBrett->SetPressed(live.MirrorBoard);
  game3d::ReflectionsOn = live.ReflectionsOn;
  btReflexion->SetPressed(live.ReflectionsOn);
  btSchatten->SetPressed(live.Shadows);
  cbSchatten->SetItemIndex(live.ShadowQuality);
  game3d::AskLowFrameRate = live.AskLowFrameRate;
  game3d::DesignIndex = live.DesignIndex;
  game3d::WhitePieceSet = live.WhitePieceSet;
  game3d::BlackPieceSet = live.BlackPieceSet;
  game3d::MaterialIndex = live.MaterialIndex;
  game3d::Environment = live.Environment;
  cbBack->SetItemIndex(live.Environment);
  game3d::Mode3D = live.Mode3D;
  // Every start: music off, the computer plays Black.
  cbGameMode->SetItemIndex(1);
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = true;
}

void TFMain::WriteSettings() {
  TLiveSettings live;
  live.OpponentItem = StoredOpponent();
  live.OpponentStrength = chess::OpponentStrength;
  live.Level = chess::Level;
  live.PieceSize = game3d::PieceSize;
  live.SizeSlider = pgFigureSize->UserValue();
  live.LiftSlider = pgZughoehe->UserValue();
  live.VMusic = game3d::VMusic;
  live.VSound = game3d::VSound;
  live.SoundOn = btSoundOn->Pressed();
  live.MusicOn = game3d::MusicOn;
  live.Animated = game3d::Animated;
  live.AnimSpeed = pgAnimSpeed->UserValue();
  live.ShowCoordinates = game3d::ShowCoordinates;
  live.UseOpenLib = game3d::UseOpenLib;
  live.UseMultiSampling = btMultisampling->Pressed();
  live.UseODEStatic = game3d::UseODEStatic;
  live.UseODEAnim = game3d::UseODEAnim;
  live.UseAutoSave = autoSaveChosen_;
  live.TeachingMode = game3d::TeachingMode;
  live.Windowed = btWindowed->Pressed();
  live.Brightness = pgBrightness->UserValue();
  live.MirrorBoard = btMirrorBrett->Pressed();
  live.ReflectionsOn = game3d::ReflectionsOn;
  live.Shadows = btSchatten->Pressed();
  live.ShadowQuality = cbSchatten->ItemIndex();
  live.AskLowFrameRate = game3d::AskLowFrameRate;
  live.DesignIndex = game3d::DesignIndex;
  live.WhitePieceSet = game3d::WhitePieceSet;
  live.BlackPieceSet = game3d::BlackPieceSet;
  live.MaterialIndex = game3d::MaterialIndex;
  live.Environment = game3d::Environment;
  live.Mode3D = game3d::Mode3D;
  WriteRegistrySettings(live);
}

void TFMain::SelectStoredDesigns() {
  cbDarstellungBrett->SetItemIndex(game3d::DesignIndex);
  cbFigurenSatzW->SetItemIndex(game3d::WhitePieceSet);
  cbFigurenSatzS->SetItemIndex(game3d::BlackPieceSet);
  cbDarstellungFigurenTex->SetItemIndex(game3d::MaterialIndex);
}

bool TFMain::Start3D() {
  TheEngine = new TEngine;
  TheEngine->AdapterIndex = 0;
  TheEngine->OnInit = [](TEngine*) { chess::InstallEngineCallbacks(); };
  chess::PlayerToMove = 0;
  engine::MouseState.X = vcl::Screen->Width() / 2;
  engine::MouseState.Y = vcl::Screen->Height() / 2;
  chess::Players[0] = chess::TPlayer{"White", false, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", true, chess::Black};
  TheEngine->Init(pOut);
  // The engine's start clears the mouse record; left at (0, 0) it would stand at the window's
  // edge and orbit the camera until the player moves the mouse.
  engine::MouseState.X = vcl::Screen->Width() / 2;
  engine::MouseState.Y = vcl::Screen->Height() / 2;
  game3d::ReflectionsOn = btReflexion->Pressed() && TheEngine->Initialized &&
                          (TheEngine->DeviceCaps.TextureCaps & d3d9::D3DPTEXTURECAPS_CUBEMAP) != 0;
  btReflexion->SetPressed(game3d::ReflectionsOn != 0);
  TheEngine->ShadowsOn = btSchatten->Pressed();
  LoadBorderPictures(1);
  const bool was2D = game3d::Mode3D == 0;
  game3d::Mode3D = 1;
  if (!game3d::CreateGameObjects()) {
    Close();
    return false;
  }
  if (was2D) game3d::Mode3D = 0;
  if (!TheEngine->Initialized) {
    game3d::Mode3D = 0;
    pOut->SetCaption(No3DCaption);
  }
  const bool view3D = game3d::Mode3D != 0;
  pOut->SetVisible(view3D);
  p2D->SetVisible(!view3D);
  Brett2D->SetVisible(!view3D);
  LayoutBoard2D();
  game3d::ApplyLighting();
  if (btWindowed->Pressed()) SetWindowMode();
  RefreshBoard2D();
  ResetNetInbox();
  return true;
}

void TFMain::Shutdown3D() {
  game3d::SceneActive = 0;
  SetCursor(vcl::crDefault);
  if (EngineReady()) TheEngine->Cleanup();
}

bool TFMain::RenderStep() {
  if (game3d::Mode3D && EngineReady()) {
    TheEngine->Render();
    return true;
  }
  GameTick();
  // Only the squares whose piece changed are drawn: a full redraw in every pass kept most of a
  // core busy while the game only waited for the player.
  if (!Board2DHoldsPiece()) Brett2D->DrawBoard(false);
  return false;
}

void TFMain::PhysicsStep() {
  if (game3d::PhysicsOn) game3d::UpdateODEWorld();
}

void TFMain::DestroyPhysics() { game3d::DestroyPhysics(); }

void TFMain::FreeEngine() {
  if (!TheEngine) return;
  if (TheEngine->Initialized) Shutdown3D();
  delete TheEngine;
  TheEngine = nullptr;
}

}  // namespace korvane::app
