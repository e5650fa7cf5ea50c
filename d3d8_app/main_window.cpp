#include "d3d8_app/main_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/input_rules.h"
#include "app/net_inbox.h"
#include "app/network_game.h"
#include "app/options_panel.h"
#include "app/position_picture.h"
#include "app/shell_forms.h"
#include "app/test_probe.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/turn.h"
#include "d3d8/board_design.h"
#include "d3d8/computer_move.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/game_text.h"
#include "d3d8/globals.h"
#include "d3d8/md2_object.h"
#include "d3d8/move_animation.h"
#include "d3d8/new_game.h"
#include "d3d8/physics.h"
#include "d3d8/picking.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/scene_services.h"
#include "d3d8/sprite.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xobject.h"
#include "d3d8_app/backgrounds.h"
#include "engine/input_state.h"
#include "platform/settings/paths.h"
#include "platform/vcl/header_control.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/fill_object.h"
#include "widgets/graphic_button.h"
#include "widgets/labels.h"
#include "widgets/lists.h"
#include "widgets/message_box.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/radio_button.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {

using app::FHelp;
using app::FSplash;

// The game's view of the main window: its sliders, toggles, lists and panels.
class TWindowHost : public IGameHost {
 public:
  explicit TWindowHost(TFMain& w) : w_(w) {}
  int32_t SliderValue(TSlider s) override { return Slider(s)->UserValue(); }
  int32_t SliderMax(TSlider s) override { return Slider(s)->MaxValue(); }
  void SetSliderValue(TSlider s, int32_t v) override { Slider(s)->SetUserValue(v); }
  bool IsButtonDown(TButton b) override { return Button(b)->Pressed(); }
  void SetButtonPressed(TButton b, bool down) override { Button(b)->SetPressed(down); }
  int32_t ComboIndex(TCombo c) override { return Combo(c)->ItemIndex(); }
  void SetComboIndex(TCombo c, int32_t index) override { Combo(c)->SetItemIndex(index); }
  void SetSetupButtonPressed(int32_t code, bool down) override {
    for (auto* b : w_.SetupButtons)
      if (b && b->Tag() == code) b->SetPressed(down);
  }
  void ReleaseSetupButtons() override {
    for (auto* b : w_.SetupButtons)
      if (b) b->SetPressed(false);
  }
  void SetOutputCursor(int32_t cursor) override { w_.pOut->SetCursor(vcl::TCursor(cursor)); }
  int32_t ControlPanelWidth() override { return w_.pControl->Width(); }
  void SetControlPanelWidth(int32_t width) override { w_.pControl->SetWidth(width); }
  chess::TBrett* Board2D() override { return w_.Brett2D; }
  bool NoPanelOpen() override { return w_.NoPanelOpen(); }
  int32_t MessageBox(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons) override {
    return w_.SceneMessageBox(text, type, buttons);
  }
  void btMirrorBrettClick() override { w_.btMirrorBrettClick(nullptr); }
  void ApplyBackground() override { w_.ApplyBackground(); }

 private:
  widgets::TSknProgress* Slider(TSlider s) {
    switch (s) {
      case TSlider::pgAnimSpeed: return w_.pgAnimSpeed;
      case TSlider::pgZughoehe: return w_.pgZughoehe;
      case TSlider::pgFigureSize: return w_.pgFigureSize;
      default: return w_.pgBrightness;
    }
  }
  widgets::TSknBaseGraphicButton* Button(TButton b) {
    switch (b) {
      case TButton::btAnimMD2: return w_.btAnimMD2;
      case TButton::btSchatten: return w_.btSchatten;
      case TButton::btMirrorBrett: return w_.btMirrorBrett;
      case TButton::btMirrorTisch: return w_.btMirrorTisch;
      case TButton::btLampeTop: return w_.btLampeTop;
      case TButton::btLampeSide: return w_.btLampeSide;
      case TButton::btReflexion: return w_.btReflexion;
      case TButton::btSchrift: return w_.btSchrift;
      case TButton::btSoundOn: return w_.btSoundOn;
      case TButton::btUseODE: return w_.btUseODE;
      case TButton::bSetPos: return w_.bSetPos;
      case TButton::btGraphicMode: return w_.btGraphicMode;
      default: return w_.btSuggest;
    }
  }
  vcl::TCustomComboBox* Combo(TCombo c) {
    switch (c) {
      case TCombo::cbDarstellungTisch: return w_.cbDarstellungTisch;
      case TCombo::cbDarstellungBrett: return w_.cbDarstellungBrett;
      case TCombo::cbDarstellungFiguren: return w_.cbDarstellungFiguren;
      case TCombo::cbDarstellungFigurenTex: return w_.cbDarstellungFigurenTex;
      default: return w_.cbBack;
    }
  }
  TFMain& w_;
};

namespace {

vcl::TComboBox* List(TFMain* owner, vcl::TWinControl* parent, int left, int top, int width) {
  auto* c = new vcl::TComboBox(owner);
  c->SetParent(parent);
  c->SetBounds(left, top, width, 22);
  c->SetStyle(vcl::csDropDownList);
  return c;
}

widgets::TSknLabel* Label(TFMain* owner, vcl::TWinControl* parent, int left, int top, const std::string& caption) {
  auto* l = new widgets::TSknLabel(owner);
  l->SetParent(parent);
  l->SetBounds(left, top, 150, 18);
  l->SetCaption(caption);
  return l;
}

widgets::TSknRadioButton* Radio(TFMain* owner, vcl::TWinControl* parent, int left, int top, const std::string& caption) {
  auto* r = new widgets::TSknRadioButton(owner);
  r->SetParent(parent);
  r->SetBounds(left, top, 70, 18);
  r->SetCaption(caption);
  return r;
}

void FillList(vcl::TCustomComboBox* box, const std::vector<std::string>& items) {
  box->Items()->Clear();
  for (const std::string& item : items) box->Items()->Add(item);
}

template <std::size_t N>
std::vector<std::string> Items(const std::array<const char*, N>& items) {
  return std::vector<std::string>(items.begin(), items.end());
}

// The automatic save is on: the stored option, off for the rest of the run once a save failed
// (the close writes the stored option back as read).
bool AutoSaveOn = true;

}  // namespace

app::TBoardLayout PlanBoardFrame(int Square, int AreaWidth, int AreaHeight) {
  app::TBoardLayout l;
  const int board = 8 * Square;
  l.Square = Square;
  // Each strip's length closes its corner; its thickness keeps its picture's proportions.
  const int bottom = board * 40 / 520;
  const int right = (board + bottom) * 40 / 560;
  const int top = (board + right) * 40 / 560;
  const int left = (top + board + bottom) * 40 / 600;
  l.Frame = bottom;
  l.Board = {(AreaWidth - board) / 2, (AreaHeight - board) / 2, board, board};
  const int x = l.Board.Left, y = l.Board.Top;
  l.Left = {x - left, y - top, left, top + board + bottom};
  l.Top = {x, y - top, board + right, top};
  l.Right = {x + board, y, right, board + bottom};
  l.Bottom = {x, y + board, board, bottom};
  return l;
}

TFMain::TFMain(vcl::TComponent* AOwner) : TMainWindow(AOwner) {
  app::FMain = this;
  app::SplashVersion = "Version 2.9";
  app::PicturesFolderName = "Bilder";
  app::PeerNewGameText = "New game started!";
  BuildOwnControls();
  InstallOptionHandlers();
  host_ = std::make_unique<TWindowHost>(*this);
  SetGameHost(host_.get());
  InstallControlHooks();
  InstallSceneHooks();
  // The automatic save after each move and the opening book, as the options say.
  chess::Scene.UseAutoSave = [] { return AutoSaveOn; };
  chess::Scene.SetUseAutoSave = [](bool on) { AutoSaveOn = on; };
  // This build's search runs in the GUI thread; its walks are awaited there too.
  chess::Turn.OwnSearchRunning = [] { return ComputerThinking; };
  chess::Turn.WalkAwaited = [] { return AwaitingAnimation != 0; };
  // A move entered on the 2D board keeps the move list closed until its hand-over, as a move
  // picked in 3D does (the shared drop begins the move under way, its chooser included).
  Brett2D->OnMoveTry = [this](TObject* s, bool& legal) {
    Board2DMoveTry(s, legal);
    if (legal && chess::TurnDone && !chess::SetupMode) chess::SetNotationEnabled(false);
  };
  chess::Scene.UseOpenLib = [] { return app::FMain && app::FMain->btOpenLib && app::FMain->btOpenLib->Pressed(); };
  app::InstallSaveGame();
  // The game's routines the engine calls; the scene hands them to the engine when it is built.
  GameCallbacks = TGameCallbacks{&d3d8::GameTick, &PickFigure, &CameraMovedCallback, &CameraTurnedCallback,
                                 &CameraCommand, &ClearFigures, &MirrorPassCallback, &LowFrameRate};
  Stop1->OnClick = [this](TObject* s) { Stop1Click(s); };
  DoCreate();
  app::InstallTestProbe(this);
}

TFMain::~TFMain() {
  chess::ClearHooks();
  SetGameHost(nullptr);
}

void TFMain::BuildOwnControls() {
  // The other build's controls that this one has not.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{btWeiss, btSchwarz, btWindowed, cbFigurenSatzW,
                                                                cbFigurenSatzS, cbSchatten, lbVersion})
    c->SetVisible(false);
  btMultiSampling = btMultisampling;
  btMultiSampling->SetName("btMultiSampling");
  btGraphicMode = app::Toggle(this, pOptionen, 80, 310, 170, "3D");
  btGraphicMode->SetName("btGraphicMode");
  btGraphicMode->OnClick = [this](TObject* s) { bGrafikModeClick(s); };
  btMirrorTisch = app::Toggle(this, pOptionen, 81, 310, 200, "Table");
  btMirrorTisch->SetName("btMirrorTisch");
  // The light from above or the side spot: one group, one of them always down.
  btLampeTop = app::Toggle(this, pOptionen, 82, 160, 290, "Top");
  btLampeTop->SetName("btLampeTop");
  btLampeTop->SetAllowAllUp(false);
  btLampeSide = app::Toggle(this, pOptionen, 82, 235, 290, "Side");
  btLampeSide->SetName("btLampeSide");
  btLampeSide->SetAllowAllUp(false);
  cbDarstellungTisch = List(this, pOptionen, 290, 40, 120);
  cbDarstellungTisch->SetName("cbDarstellungTisch");
  cbDarstellungFiguren = List(this, pOptionen, 10, 70, 190);
  cbDarstellungFiguren->SetName("cbDarstellungFiguren");
  lbTable = Label(this, pOptionen, 290, 22, "Table");
  lbTable->SetName("lbTable");
  lbLight = Label(this, pOptionen, 10, 292, "Lighsource (3D) ......");
  lbLight->SetName("lbLight");
  lbShadows = Label(this, pOptionen, 10, 322, "Shadows (3D) ..................... ");
  lbShadows->SetName("lbShadows");
  // The side to move of a set-up position, where the other build has its two buttons.
  rbWeiss = Radio(this, pSetFigures, btWeiss->Left(), btWeiss->Top(), "White");
  rbWeiss->SetName("rbWeiss");
  rbWeiss->SetChecked(true);
  rbWeiss->OnClick = [this](TObject* s) { rbWeissClick(s); };
  rbSchwarz = Radio(this, pSetFigures, btSchwarz->Left(), btSchwarz->Top(), "Black");
  rbSchwarz->SetName("rbSchwarz");
  rbSchwarz->OnClick = [this](TObject* s) { rbSchwarzClick(s); };
  pControl->OnMouseEnter = [this](TObject* s) { pControlMouseEnter(s); };
  BmpBack = new widgets::TSknBitmapList(this);
  BmpBack->SetName("BmpBack");
}

// ---- Create, show, resize, close

void TFMain::FormCreate(TObject* Sender) {
  TMainWindow::FormCreate(Sender);
  if (!ok) return;
  // The shared part filled its lists before it read the settings: the record read then is
  // applied to this build's lists now.
  FillList(cbOptGegner, {"<none>", "Rookie", "Amateur", "Profi", "Master"});
  FillList(cbDarstellungBrett, Items(BoardSkinItems));
  std::vector<std::string> tables{"<none>"};
  for (const char* item : TableSkinItems) tables.emplace_back(item);
  FillList(cbDarstellungTisch, tables);
  FillList(cbDarstellungFiguren, Items(PieceSetItems));
  FillList(cbDarstellungFigurenTex, Items(PieceMaterialItems));
  // The program's pictures show themselves; entry 0 is none; the user's carry their names.
  cbBack->Items()->Clear();
  for (std::size_t i = 0; i < Backgrounds.size(); ++i)
    cbBack->Items()->Add(i == 0 ? "<none>" : i < std::size_t(BackgroundCount) ? " " : Backgrounds[i].FileName);
  ApplyStoredSettings();
  // Game mode "Black": the human plays White against the computer.
  cbGameMode->SetItemIndex(1);
  chess::Players[0].IsComputer = false;
  chess::Players[1].IsComputer = true;

  // The set-up buttons in the order of this form, each placing the piece of its tag.
  static constexpr int order[12] = {4, 5, 1, 3, 2, 0, 10, 11, 7, 9, 8, 6};
  std::array<widgets::TSknSpeedButton*, 12> shared = SetupButtons;
  for (int i = 0; i < 12; ++i) SetupButtons[std::size_t(i)] = shared[std::size_t(order[i])];

  // The 2D board: the square shrinks in steps of 5 until eight fit beside the control panel,
  // the border strips sized from it; all placed once, centred in the window.
  const int room = vcl::Screen->Width() - app::ControlPanelWidth - 50;
  int size = Brett2D->Groesse() > 0 ? Brett2D->Groesse() : 80;
  while (8 * size > room && size >= 50) size -= 5;
  Brett2D->SetGroesse(size);
  const app::TBoardLayout frame = PlanBoardFrame(size, Width() - app::ControlPanelWidth, Height());
  const auto place = [](vcl::TControl* c, const app::TBounds& b) { c->SetBounds(b.Left, b.Top, b.Width, b.Height); };
  place(Brett2D, frame.Board);
  place(ImgBorderl, frame.Left);
  place(ImgBorderO, frame.Top);
  place(ImgBorderR, frame.Right);
  place(ImgBorderu, frame.Bottom);
  bExit->SetTop(pControl->Height() - bExit->Height() - 8);

  // The game list's fifth column.
  if (HeaderControl && HeaderControl->Sections()->Count() > 4) HeaderControl->Sections()->Items(4)->SetText("Event");
}

void TFMain::ReadSettings() {
  // The pictures the user added before follow the program's, so that the stored choice finds
  // its picture again.
  for (const std::string& name : UserBackgroundPictures()) {
    const auto listed = [&](const TBackgroundEntry& e) { return e.FileName == name; };
    if (std::none_of(Backgrounds.begin(), Backgrounds.end(), listed))
      Backgrounds.push_back(TBackgroundEntry{name, true});
  }
  // Into the record only: the lists are filled with this build's texts afterwards.
  Stored = ReadOlderSettings(int(Backgrounds.size()));
  // A picture of the user's is found by its name; one that is gone gives the plain fill.
  if (!Stored.BackgroundFile.empty()) {
    const auto chosen = [&](const TBackgroundEntry& e) { return e.FileName == Stored.BackgroundFile; };
    const std::size_t first = std::min(std::size_t(BackgroundCount), Backgrounds.size());
    const auto at = std::find_if(Backgrounds.begin() + std::ptrdiff_t(first), Backgrounds.end(), chosen);
    Stored.Background = at == Backgrounds.end() ? 0 : int(at - Backgrounds.begin());
  }
  AutoSaveOn = Stored.UseAutoSave;
}

void TFMain::ApplyStoredSettings() {
  const TOlderSettings& v = Stored;
  Mode3D = v.GrafikMode ? 1 : 0;
  btGraphicMode->SetPressed(v.GrafikMode);
  cbOptGegner->SetItemIndex(v.OpponentItem);
  chess::SetOpponentStrength(uint8_t(v.OpponentItem - 1));
  chess::Level = v.Level;
  app::ShowLevel(*cbSchwierigkeit, v.Level);
  PieceSize = float(v.Scale) / 100.0f;
  pgZughoehe->SetUserValue(v.Zughoehe);
  VSound = v.VSound;
  pgVolumeSnd->SetUserValue(v.VSound);
  pgVolumeMusic->SetUserValue(v.VMusic);
  SoundOn = v.SoundOn ? 1 : 0;
  btSoundOn->SetPressed(v.SoundOn);
  Animated = v.Animated ? 1 : 0;
  btAnimMD2->SetPressed(v.Animated);
  pgAnimSpeed->SetUserValue(v.AnimSpeed);
  Brett2D->SetAnimation(v.AnimSpeed);
  ShowCoordinates = v.ShowKO ? 1 : 0;
  btSchrift->SetPressed(v.ShowKO);
  for (vcl::TControl* strip : std::initializer_list<vcl::TControl*>{ImgBorderl, ImgBorderR, ImgBorderO, ImgBorderu})
    strip->SetVisible(v.ShowKO);
  btOpenLib->SetPressed(v.UseOpenLib);
  UseMultiSampling = v.UseMultiSampling ? 1 : 0;
  btMultiSampling->SetPressed(v.UseMultiSampling);
  UseODEStatic = v.UseODEStatic ? 1 : 0;
  UseODEAnim = v.UseODEAnim ? 1 : 0;
  TeachingMode = v.Lernmodus ? 1 : 0;
  btLern->SetPressed(v.Lernmodus);
  (v.LichtSpot ? btLampeSide : btLampeTop)->SetPressed(true);
  pgBrightness->SetUserValue(v.Helligkeit);
  btMirrorTisch->SetPressed(v.MirrorTisch);
  btMirrorBrett->SetPressed(v.MirrorBrett);
  btReflexion->SetPressed(v.Reflections);
  btSchatten->SetPressed(v.Schatten);
  AskLowFrameRate = v.AskLowFrameRate ? 1 : 0;
  cbDarstellungTisch->SetItemIndex(v.TexTisch);
  cbDarstellungBrett->SetItemIndex(v.TexBrett);
  cbDarstellungFiguren->SetItemIndex(v.SetFig);
  cbDarstellungFigurenTex->SetItemIndex(v.TexFig);
  cbBack->SetItemIndex(v.Background);
}

void TFMain::WriteSettings() {
  TOlderSettings& v = Stored;
  v.GrafikMode = Mode3D != 0;
  // During or after a network game the list shows "<none>": the choice kept from before it.
  v.OpponentItem = StoredOpponent();
  v.OpponentStrength = chess::OpponentStrength;
  v.Level = chess::Level;
  v.Scale = int(PieceSize * 100.0f + 0.5f);
  v.Zughoehe = pgZughoehe->UserValue();
  v.VSound = VSound;
  v.VMusic = int8_t(pgVolumeMusic->UserValue());
  v.MusicOn = btMusikOn->Pressed();
  v.Animated = Animated != 0;
  v.AnimSpeed = pgAnimSpeed->UserValue();
  v.ShowKO = ShowCoordinates != 0;
  v.UseOpenLib = btOpenLib->Pressed();
  // UseAutoSave stays as read: a failed save stops this run's saves, not the next run's.
  v.UseMultiSampling = UseMultiSampling != 0;
  v.UseODEStatic = UseODEStatic != 0;
  v.UseODEAnim = UseODEAnim != 0;
  v.Lernmodus = TeachingMode != 0;
  v.LichtSpot = btLampeSide->Pressed();
  v.Helligkeit = pgBrightness->UserValue();
  v.MirrorTisch = btMirrorTisch->Pressed();
  v.MirrorBrett = btMirrorBrett->Pressed();
  v.Reflections = btReflexion->Pressed();
  v.Schatten = btSchatten->Pressed();
  v.AskLowFrameRate = AskLowFrameRate != 0;
  v.TexTisch = cbDarstellungTisch->ItemIndex();
  v.TexBrett = cbDarstellungBrett->ItemIndex();
  v.SetFig = cbDarstellungFiguren->ItemIndex();
  v.TexFig = cbDarstellungFigurenTex->ItemIndex();
  v.Background = cbBack->ItemIndex();
  const bool users = v.Background >= BackgroundCount && std::size_t(v.Background) < Backgrounds.size();
  v.BackgroundFile = users ? Backgrounds[std::size_t(v.Background)].FileName : "";
  WriteOlderSettings(v);
}

void TFMain::FormShow(TObject*) {
  if (FSplash) {
    FSplash->Show();
    FSplash->Repaint();
    vcl::PostMessage(FSplash->Handle(), vcl::WM_USER + 1, 0, 0);
  }
  app::MainWindowHandle = Handle();
}

// Nothing is laid out again but the exit button: it keeps to the control panel's foot, so a
// window made smaller leaves it on the screen (below the hint button at the least).
void TFMain::FormResize(TObject*) {
  PlaceExitButton();
  if (pOptionen->Visible()) CentreOptionsPanel();
}

void TFMain::FormClose(TObject* Sender, vcl::TCloseAction& Action) {
  TMainWindow::FormClose(Sender, Action);
  if (closing_) return;
  closing_ = true;
  // The physics library stays open: the game's physics unit opens it once for the process and
  // would not open it again after a close.
  Backgrounds.clear();
}

void TFMain::CheckStartup() { d3d8::CheckStartup(); }

std::vector<std::string> TFMain::FindMusicFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(settings::ProgramDir()) / "Midi";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".mid") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void TFMain::CreateBitmaps() {
  if (!PieceBitmap2D) PieceBitmap2D = new vcl::TBitmap;
}

void TFMain::FreeBitmaps() {
  delete PieceBitmap2D;
  PieceBitmap2D = nullptr;
}

void TFMain::LoadBorderPictures(int set) {
  const std::string n = std::to_string(set);
  for (auto [image, name] : {std::pair{ImgBorderl, "Borderl"}, std::pair{ImgBorderu, "Borderu"}}) {
    vcl::TBitmap* bitmap = image->Picture()->Bitmap();
    if (!LoadPicture(bitmap, name + n + ".jpg"))
      std::fprintf(stderr, "korvane: picture %s%s.jpg missing\n", name, n.c_str());
    image->Invalidate();
  }
}

void TFMain::PlayClickSound() { PlaySoundFx(SndButton, true, false); }

void TFMain::DestroyPhysics() { d3d8::DestroyPhysics(); }

void TFMain::FreeEngine() {
  if (!TheEngine) return;
  if (TheEngine->Initialized) Shutdown3D();
  TheEngine->StopLog();
  delete TheEngine;
  TheEngine = nullptr;
}

void TFMain::Shutdown3D() {
  SceneReady = 0;
  SetCursor(vcl::crDefault);
  if (TheEngine && TheEngine->Initialized) TheEngine->Cleanup();
}

// ---- 3D start and the loop's steps

bool TFMain::Start3D() {
  TheEngine = new TEngine;
  TheEngine->AdapterIndex = 0;
  chess::PlayerToMove = 0;
  engine::MouseState.X = vcl::Screen->Width() / 2;
  engine::MouseState.Y = vcl::Screen->Height() / 2;
  chess::Players[0] = chess::TPlayer{"White", false, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", true, chess::Black};
  // The stored choice holds from the device's first states on.
  TheEngine->MultisamplingOn = UseMultiSampling;
  TheEngine->Init(pOut);
  const bool device = TheEngine->Initialized != 0;
  ReflectionsOn = btReflexion->Pressed() && device && (TheEngine->Caps.TextureCaps & 0x800) != 0;
  btReflexion->SetPressed(ReflectionsOn != 0);
  TheEngine->ShadowsOn = btSchatten->Pressed();
  ApplyBackground();
  LoadBorderPictures(1);
  if (!device) {
    Mode3D = 0;
    btGraphicMode->SetPressed(false);
    pOut->SetCaption(app::No3DCaption);
  }
  pOut->SetVisible(Mode3D != 0);
  p2D->SetVisible(Mode3D == 0);
  Brett2D->SetVisible(Mode3D == 0);
  if (!CreateGameObjects()) {
    Close();
    return false;
  }
  ApplyLighting();
  NewGame();
  // The shared new game puts every figure aside; the start position stands on the board again.
  RebuildFigures();
  RefreshBoard2D();
  if (device) TheEngine->StartLog();
  app::ResetNetInbox();
  if (app::NetworkGame) SetNetworkMode(true);
  return true;
}

bool TFMain::RenderStep() {
  if (viewSwitchOwed_ && !ViewSwitchWaits()) {
    viewSwitchOwed_ = false;
    if ((Mode3D != 0) != btGraphicMode->Pressed()) SwitchView();
  }
  if (Mode3D && TheEngine && TheEngine->Initialized) {
    TheEngine->Render();
    return true;
  }
  GameTick();
  if (Background2DUnpainted && p2D->Showing()) {
    Background2DUnpainted = false;
    p2D->Refresh();
  }
  if (!Board2DHoldsPiece()) Brett2D->DrawBoard(false);
  return false;
}

void TFMain::PhysicsStep() {
  if (PhysicsOn) UpdateODEWorld();
}

void TFMain::GameTick() { d3d8::GameTick(TheEngine); }

int32_t TFMain::ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour, int32_t) {
  LastNotice = Text;
  return d3d8::ShowGameText(Text, Size, Top, Colour, 0);
}

std::string TFMain::GameTextFontName() const { return d3d8::GameTextFont; }

bool TFMain::Scene3DShown() const { return Mode3D && EngineReady(); }

void TFMain::PlaceGameTextTop(int32_t Index, int32_t Top) {
  if (!TheEngine || Index < 0 || std::size_t(Index) >= TheEngine->Sprites.size()) return;
  auto* text = dynamic_cast<TScreenText*>(TheEngine->Sprites[std::size_t(Index)]);
  if (text) text->SetPosition(text->Position.x, float(Top) + float(text->BitmapHeight) / 2);
}

void TFMain::PlaceStartView() { d3d8::PlaceStartView(chess::OwnSide()); }

void TFMain::NewGame() { chess::NewGame(); }

void TFMain::StartComputerSearch() { OweComputerMove(); }

bool TFMain::AnimationAwaited() { return AwaitingAnimation != 0; }

void TFMain::Stop1Click(TObject*) { RequestStop(); }

bool TFMain::RefuseDuringTurn() {
  if (!TurnUnderWay()) return false;
  ShowBusyNote(ComputerThinking);
  return true;
}

void TFMain::ShowHelp(int page) {
  TMainWindow::ShowHelp(page);
  LowFrameRateCount = 0;
}

void TFMain::ShowAutoplayHint() {
  if (chess::Players[0].IsComputer && chess::Players[1].IsComputer)
    d3d8::ShowGameText("<Press a key to stop Autoplay Mode>", 14, pOut->Height() / 2, 0x0080FFFF, 0);
}

void TFMain::ApplyBackground() {
  const int item = cbBack->ItemIndex();
  const bool known = item > 0 && std::size_t(item) < Backgrounds.size();
  if (TheEngine && TheEngine->Initialized) {
    TheEngine->SetBackgroundPicture(known ? Backgrounds[std::size_t(item)].FileName : "",
                                    known && Backgrounds[std::size_t(item)].Tile ? 1 : 0);
    // The new picture is made at full strength: the lamp's brightness dims it as it dims the
    // old one. Before the scene exists the 3D start's lighting does that.
    if (SceneReady) ApplyLighting();
  }
  // The 2D panel: the picture tiled or stretched, a plain brush for none or one that cannot be
  // read.
  widgets::TSknFillObject* fill = p2D->FillObject();
  vcl::TBitmap* picture = nullptr;
  if (known && LoadPicture(picture, Backgrounds[std::size_t(item)].FileName) && picture) {
    fill->SetBitmap(picture);
    fill->SetTileMode(Backgrounds[std::size_t(item)].Tile ? widgets::tmTile : widgets::tmStretch);
    fill->SetStyle(widgets::sfBitmap);
  } else {
    fill->SetStyle(widgets::sfBrush);
  }
  delete picture;
  // A panel not on the screen yet paints nothing: it is painted once the 2D loop shows it.
  if (p2D->Showing())
    p2D->Refresh();
  else
    Background2DUnpainted = true;
}

// ---- Mouse

void TFMain::SetMouseButton(vcl::TMouseButton Button, bool Down) {
  if (Button == vcl::mbLeft) engine::MouseState.Left = Down;
  else if (Button == vcl::mbRight) engine::MouseState.Right = Down;
}

void TFMain::SetMouseWheel(int Delta) { engine::MouseState.Wheel = Delta; }

void TFMain::FormMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) {
  TMainWindow::FormMouseDown(Sender, Button, Shift, X, Y);
  d3d8::FormMouseDown(Button == vcl::mbLeft ? 1 : Button == vcl::mbRight ? 2 : 3, X, Y);
}

void TFMain::FormMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y) {
  auto* source = dynamic_cast<vcl::TControl*>(Sender);
  vcl::TPoint p = source && source != this && source != pOut
                      ? pOut->ScreenToClient(source->ClientToScreen(vcl::TPoint{X, Y}))
                      : vcl::TPoint{X, Y};
  engine::TMouseState& mouse = engine::MouseState;
  // A look whose release went elsewhere (outside the window, or to a box opened meanwhile) ends
  // with the first move made without the button.
  if (!Shift.Contains(vcl::ssRight)) mouse.Right = false;
  if (mouse.Right && Mode3D && pOut->Visible()) {
    // Mouse-look: near an edge of the view the pointer comes back inside the opposite one, so
    // the camera can turn on. The jump itself adds no movement.
    const engine::TPos q = WrapPointer(engine::TPos{p.X, p.Y}, pOut->Width(), pOut->Height());
    if (q.X != p.X || q.Y != p.Y) {
      p = vcl::TPoint{q.X, q.Y};
      mouse.PrevX = p.X;
      mouse.PrevY = p.Y;
      const vcl::TPoint screen = pOut->ClientToScreen(p);
      vcl::SetCursorPos(screen.X, screen.Y);
    }
  }
  d3d8::FormMouseMove(p.X, p.Y, mouse.Right);
}

void TFMain::pControlMouseEnter(TObject*) { HideCursorSprite(); }

void TFMain::pControlMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y) {
  HideCursorSprite();
  FormMouseMove(Sender, Shift, X, Y);
}

// ---- The view switch

void TFMain::bGrafikModeClick(TObject*) {
  PlayClickSound();
  // The figures of a move under way walk, fight and fall where the board does not say yet, and
  // the switch places them from the board: it waits for the move's end (a search alone moves no
  // figure). Clicked back meanwhile, nothing is left to do.
  viewSwitchOwed_ = ViewSwitchWaits() && (Mode3D != 0) != btGraphicMode->Pressed();
  if (!viewSwitchOwed_ && (Mode3D != 0) != btGraphicMode->Pressed()) SwitchView();
  SyncOptions();
}

bool TFMain::ViewSwitchWaits() const {
  return AwaitingAnimation || FigureWaitRunning() || (TurnUnderWay() && !ComputerThinking);
}

void TFMain::SwitchView() {
  if (Mode3D) {
    Brett2D->SetVisible(true);
    p2D->SetVisible(true);
    pOut->SetVisible(false);
    Mode3D = 0;
    Background2DUnpainted = true;
    RebuildPieces(true, false);
  } else {
    Brett2D->SetVisible(false);
    pOut->SetVisible(true);
    p2D->SetVisible(false);
    Mode3D = 1;
    if (bSetPos->Pressed()) Brett2D->GetStellung(chess::Board);
    RebuildPieces(false, true);
    if (ResizePending && TheEngine && TheEngine->Initialized) {
      TheEngine->Resize();
      ResizePending = 0;
    }
  }
  MarkThreatenedFigures(int8_t(chess::SideToMove));
}

// ---- Keys

void TFMain::AppMessage(vcl::TMsg& Msg, bool&) {
  if (Msg.message == vcl::WM_KEYDOWN)
    HandleKeyDown(vcl::Word(Msg.wParam));
  else if (Msg.message == vcl::WM_KEYUP)
    HandleKeyUp(vcl::Word(Msg.wParam));
}

void TFMain::HandleKeyDown(vcl::Word key) {
  using namespace vcl;
  if (chess::Players[0].IsComputer && chess::Players[1].IsComputer) {
    // The first key of autoplay hands the side not to move to the player, and does nothing else.
    chess::Players[chess::SideToMove == chess::White ? 1 : 0].IsComputer = false;
    return;
  }
  // While an edit box, a question or the help window has the keyboard, its keys run no command.
  if (!app::KeyActs(app::KeyScopeNow(FHelp), key)) return;
  if (CommandKey(key)) return;
  // A camera key sets its own entry only: the opposite one stays as its key left it.
  if (const int entry = CameraKeyEntry(key); entry >= 0) {
    if (!pNachricht->Visible() && !pOptionen->Visible()) KeyStates[entry] = 1;
    return;
  }
  switch (key) {
    case VK_TAB:
      // The computer's first search and the first move's walk and hand-over come before the
      // game counts as started: the move list stays then.
      if (!chess::GameStarted && !RefuseDuringTurn()) {
        if (KeyStates[8])
          Notation->MoveBack();
        else
          Notation->MoveForward();
      }
      break;
    case VK_SHIFT: KeyStates[8] = 1; break;
    case VK_HOME:
      for (int entry : {0, 1, 2, 3, 4, 5, 8}) KeyStates[entry] = 0;
      PlaceStartView();
      if (PhysicsOn && !AwaitingAnimation) RealignFigures(true);
      break;
    case 'R':
      // Not under a walk: the walking figure would be put back on its square (the hand-over
      // realigns them all anyway).
      if (PhysicsOn && !AwaitingAnimation) RealignFigures(true);
      break;
    default: break;
  }
}

void TFMain::ToggleControlPanelView() { d3d8::ToggleControlPanel(); }

void TFMain::HandleKeyUp(vcl::Word key) {
  if (key == vcl::VK_SHIFT) KeyStates[8] = 0;
  if (const int entry = CameraKeyEntry(key); entry >= 0) KeyStates[entry] = 0;
}

// ---- The test probe's 3D lines

namespace {

// A world point in the panel as the engine's picking sees it (the inverse of its mouse ray
// through view and projection); false behind the eye.
bool ProbePanelPoint(const TEngine& e, const D3DXVECTOR3& world, vcl::TPoint& at) {
  D3DVIEWPORT8 viewport{};
  e.GetViewport(viewport);
  D3DXMATRIX view(e.View), projection(e.Projection), both;
  d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
  const float w = world.x * both._14 + world.y * both._24 + world.z * both._34 + both._44;
  if (w <= 0) return false;
  D3DXVECTOR3 clip;
  d3dx8::D3DXVec3TransformCoord(&clip, &world, &both);
  at = vcl::TPoint{int(std::lround((clip.x + 1.0f) / 2.0f * float(viewport.Width))),
                   int(std::lround((1.0f - clip.y) / 2.0f * float(viewport.Height)))};
  return true;
}

template <typename T>
const T* ProbeSlot(const std::vector<T*>& list, int32_t index) {
  return IsValidIndex(list, index) ? list[std::size_t(index)] : nullptr;
}

// Where a click takes the figure, in the panel: a point up the middle of its model's box (three
// quarters up where nothing stands before it) whose pick ray meets the figure before anything
// else, as the game's picking takes it; false when no such point is found.
bool FigureClickPoint(TEngine& e, const TFigur& f, vcl::TPoint& at) {
  D3DXVECTOR3 low, high;
  if (const TD3DMD2File* md2 = ProbeSlot(e.MD2Objects, f.MD2Index)) {
    low = md2->WorldMin;
    high = md2->WorldMax;
  } else if (const TD3DObject* obj = ProbeSlot(e.Objects, f.ObjectIndex)) {
    low = obj->WorldMin;
    high = obj->WorldMax;
  } else {
    return false;
  }
  if (!(high.y > low.y)) return false;
  constexpr uint32_t PickKinds = (1u << KindObject) | (1u << KindMD2Object) | (1u << KindTerrain);
  for (const float up : {0.75f, 0.6f, 0.9f, 0.45f, 0.3f, 0.15f}) {
    const D3DXVECTOR3 point((low.x + high.x) / 2, low.y + up * (high.y - low.y), (low.z + high.z) / 2);
    if (!ProbePanelPoint(e, point, at)) continue;
    engine::TMouseState mouse;
    mouse.X = at.X;
    mouse.Y = at.Y;
    D3DXVECTOR3 start, end, hitPoint, hitData;
    if (e.PickRayMode == 1)
      e.MouseToRayInverse(mouse, start, end);
    else
      e.MouseToRay(mouse, start, end);
    TArrCollisionInfo hits;
    e.RayCast(PickKinds, start, end, hits, hitPoint, hitData, 10000.0f, 1, -1, uint8_t(KindCount + 1));
    if (hits.empty()) continue;
    const TCollisionInfo& h = hits.front();
    if ((h.Kind == KindObject && h.Index == f.ObjectIndex) || (h.Kind == KindMD2Object && h.Index == f.MD2Index))
      return true;
  }
  return false;
}

// Whether the camera moves or is about to: speed left from a command (it coasts on until it
// has none), a move key held, or a wheel step or mouse-look motion that the next frame takes.
bool CameraMoving(const TEngine& e) {
  if (e.MoveSpeed > 0 || e.TurnSpeed > 0 || e.MoveCommand != 0 || MouseState.Wheel != 0) return true;
  for (int key = 0; key < 6; ++key)
    if (KeyStates[key]) return true;
  return (KeyStates[8] || MouseState.Right) &&
         (std::abs(MouseState.X - MouseState.PrevX) > 1 || std::abs(MouseState.Y - MouseState.PrevY) > 1);
}

}  // namespace

void TFMain::WriteProbe3D(std::ostream& out, bool figureTops) {
  out << "Mode3D=" << int(Mode3D) << "\n";
  TEngine* e = TheEngine;
  if (!e || !e->Initialized) return;
  out << "Objects=";
  for (int kind = 0; kind < KindCount; ++kind) {
    int live = 0;
    for (int32_t i = 0; i < e->SlotCount(uint8_t(kind)); ++i) live += e->SlotUsed(uint8_t(kind), i) ? 1 : 0;
    out << (kind ? " " : "") << kind << "=" << live;
  }
  out << "\n";
  out << "CameraMoving=" << int(CameraMoving(*e)) << "\n";
  // The game's last screen text (a check, the game's end) while it is made.
  if (IsValidIndex(e->Sprites, LastGameText))
    if (const auto* text = dynamic_cast<const TScreenText*>(e->Sprites[std::size_t(LastGameText)]))
      out << "GameText=" << text->Text << "\n";
  if (!Mode3D) return;
  // Where the 3D view last saw the pointer: input sent before it has been taken.
  const vcl::TPoint pointer = pOut->ClientToScreen(vcl::TPoint{MouseState.X, MouseState.Y});
  out << "Pointer=" << pointer.X << "," << pointer.Y << "\n";
  // Where each square's cell centre is on the screen, from the board terrain.
  if (const TD3DTerrain* terrain = BoardTerrain())
    for (int rank = 1; rank <= 8; ++rank)
      for (int file = 0; file < 8; ++file) {
        vcl::TPoint at;
        if (!ProbePanelPoint(*e, terrain->GetCellPoint(SquareToCell(rank * 10 + 11 + file), 1), at)) continue;
        at = pOut->ClientToScreen(at);
        out << "cell " << char('a' + file) << rank << " " << at.X << "," << at.Y << "\n";
      }
  for (const auto& f : Figures) {
    if (!f || !f->IsOnBoard()) continue;
    const engine::TPos cell = f->GetSquare();
    if (cell.X < 0 || cell.Y < 1) continue;
    // This build's cells count rows from 1 at rank 8; the code is its kind (1 ... 6) signed by
    // the colour; up: the model's up axis's y part; top: where a click takes it.
    out << "figure " << char('a' + cell.X) << 9 - cell.Y << " " << int(f->GetKind()) * f->GetColor()
        << " up=" << f->RotationMatrix._22;
    vcl::TPoint at;
    if (figureTops && FigureClickPoint(*e, *f, at)) {
      at = pOut->ClientToScreen(at);
      out << " top=" << at.X << "," << at.Y;
    }
    out << "\n";
  }
  // The figures put aside (captured, or spare after a set-up), but the one in the hand: the code
  // as above, where the figure stands on the screen (its foot), its up, and whether it is drawn.
  for (const auto& f : Figures) {
    if (!f || f->IsOnBoard() || f->Index == PickedFigure) continue;
    vcl::TPoint at;
    if (!ProbePanelPoint(*e, f->GetPosition(), at)) continue;
    at = pOut->ClientToScreen(at);
    out << "aside " << int(f->GetKind()) * f->GetColor() << " " << at.X << "," << at.Y
        << " up=" << f->RotationMatrix._22 << " shown=" << int(f->IsVisible()) << "\n";
  }
}

}  // namespace korvane::d3d8
