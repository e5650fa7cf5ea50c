#include "app/main_window_base.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

#include "app/board_layout.h"
#include "app/net_inbox.h"
#include "app/net_link.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/message_wait.h"
#include "platform/vcl/sysutils.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/form_fill.h"
#include "widgets/labels.h"
#include "widgets/message_box.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"
#include "widgets/sysinfo.h"

namespace korvane::app {

using namespace korvane::widgets;

bool QuitRequested = false;
unsigned long FramesDrawn = 0;
bool StartFailed = false;
vcl::HWND MainWindowHandle = nullptr;
std::atomic<bool> CloseSignalled{false};
TMainWindow* FMain = nullptr;
std::string SplashVersion = VersionText;
std::string PeerNewGameText = "New game was started!";

namespace {

extern "C" void OnCloseSignal(int) { CloseSignalled.store(true); }

TSkn3DEffectButton* Command(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top,
                            const std::string& caption) {
  auto* b = new TSkn3DEffectButton(owner);
  b->SetParent(parent);
  b->SetBounds(left, top, 135, 40);
  b->SetCaption(caption);
  return b;
}

vcl::TComboBox* List(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top, int width) {
  auto* c = new vcl::TComboBox(owner);
  c->SetParent(parent);
  c->SetBounds(left, top, width, 22);
  c->SetStyle(vcl::csDropDownList);
  return c;
}

TSknLabel* Label(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top, int width,
                 const std::string& caption) {
  auto* l = new TSknLabel(owner);
  l->SetParent(parent);
  l->SetBounds(left, top, width, 18);
  l->SetCaption(caption);
  return l;
}

TSknProgress* Slider(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top, int min, int max) {
  auto* p = new TSknProgress(owner);
  p->SetParent(parent);
  p->SetBounds(left, top, 140, 14);
  p->SetMinValue(min);
  p->SetMaxValue(max);
  return p;
}

TSknPanelFill* Panel(vcl::TComponent* owner, vcl::TWinControl* parent) {
  auto* p = new TSknPanelFill(owner);
  p->SetParent(parent);
  return p;
}

}  // namespace

// A toggle: a speed button latched alone in its own group.
TSknSpeedButton* Toggle(vcl::TComponent* owner, vcl::TWinControl* parent, int group, int left, int top,
                        const std::string& caption) {
  auto* b = new TSknSpeedButton(owner);
  b->SetParent(parent);
  b->SetBounds(left, top, 70, 22);
  b->SetGroupIndex(group);
  b->SetAllowAllUp(true);
  b->SetCaption(caption);
  return b;
}

void InstallCloseSignals() {
  struct sigaction action {};
  action.sa_handler = &OnCloseSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

TMainWindow::TMainWindow(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  // Each main window is a run of its own (tests make several in one process): no close asked yet.
  chess::ResetTurnState();
  BuildControls();
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
  OnClose = [this](TObject* s, vcl::TCloseAction& action) { FormClose(s, action); };
}

TMainWindow::~TMainWindow() {
  if (FMain == this) FMain = nullptr;
  // The game no longer reaches this window's move list or sends its reports here.
  if (chess::Notation == Notation) chess::Notation = nullptr;
  if (chess::ThinkWindow == Handle()) chess::ThinkWindow = nullptr;
}

// ---- The form

void TMainWindow::BuildControls() {
  SetColor(vcl::clBlack);
  SetBounds(0, 0, 1024, 768);
  FormFill = new TSknFormFill(this);
  SysInfo = new TSknSysInfo(this);
  MsgBoxDlg = new TSknMessageBoxDlg(this);
  DlgSavePic = new vcl::TSaveDialog(this);
  DlgOpenPic = new vcl::TOpenDialog(this);

  pControl = Panel(this, this);
  pControl->SetAlign(vcl::alRight);
  pControl->SetWidth(ControlPanelWidth);
  pControl->SetColor(vcl::RGB(40, 44, 52));

  pOut = new vcl::TPanel(this);
  pOut->SetParent(this);
  pOut->SetAlign(vcl::alClient);
  pOut->SetBevelOuter(vcl::bvNone);
  pOut->SetColor(vcl::clBlack);
  pOut->Font()->SetColor(0x0080FFFF);
  pOut->Font()->SetStyle(vcl::TFontStyles{vcl::fsBold});

  p2D = Panel(this, this);
  p2D->SetAlign(vcl::alClient);
  p2D->SetColor(vcl::clBlack);
  p2D->SetVisible(false);
  ImgBorderO = new vcl::TImage(this);
  ImgBorderl = new vcl::TImage(this);
  ImgBorderR = new vcl::TImage(this);
  ImgBorderu = new vcl::TImage(this);
  for (vcl::TImage* strip : {ImgBorderO, ImgBorderl, ImgBorderR, ImgBorderu}) {
    strip->SetParent(p2D);
    strip->SetStretch(true);
  }
  // The top and right strips keep their plain pictures; the left and bottom ones carry the
  // coordinates and change with the board's side.
  LoadResourcePicture(ImgBorderO->Picture()->Bitmap(), "Bordero.bmp");
  LoadResourcePicture(ImgBorderR->Picture()->Bitmap(), "Borderr.bmp");
  Brett2D = new chess::TBrett(this);
  Brett2D->SetParent(p2D);
  Brett2D->SetGroesse(65);
  Brett2D->SetVisible(false);

  // The control panel, top to bottom.
  lbTWeiss = Label(this, pControl, 10, 8, 146, "");
  lbTSchwarz = Label(this, pControl, 10, 28, 146, "");
  btNotation = new TSknSpeedButton(this);
  btSavePic = new TSknSpeedButton(this);
  Stop1 = new TSknSpeedButton(this);
  btHelp = new TSknSpeedButton(this);
  int left = 10;
  const std::pair<TSknSpeedButton*, const char*> small[] = {{btNotation, "PGN"}, {btSavePic, "Pic"}, {btHelp, "?"}};
  for (const auto& [button, caption] : small) {
    button->SetParent(pControl);
    button->SetBounds(left, 50, 44, 22);
    button->SetCaption(caption);
    left += 50;
  }
  // Help answers while the options or file panel disables the column: it opens that panel's page.
  btHelp->SetExemptFromParentDisable(true);
  Stop1->SetParent(pControl);
  Stop1->SetBounds(btSavePic->Left(), 50, 44, 22);
  Stop1->SetCaption("Stop");
  Stop1->SetVisible(false);

  Notation = new chess::TNotation(this);
  Notation->SetParent(pControl);
  Notation->SetBounds(8, 80, 150, 200);
  Notation->SetEnglish(true);

  const int commandLeft = (ControlPanelWidth - 135) / 2;
  btNeu = Command(this, pControl, commandLeft, 295, "New game");
  bSetPos = Command(this, pControl, commandLeft, 335, "Set position");
  bOptionen = Command(this, pControl, commandLeft, 375, "Options");
  btFile = Command(this, pControl, commandLeft, 415, "Files");
  btSuggest = Command(this, pControl, commandLeft, 455, "Hint");
  bExit = Command(this, pControl, commandLeft, 700, "Exit");
  // Set-up, the file panel and the hint stay pressed while their mode lasts: toggles, each
  // alone in its group.
  int commandGroup = 30;
  for (TSkn3DEffectButton* toggle : {bSetPos, btFile, btSuggest}) {
    toggle->SetGroupIndex(commandGroup++);
    toggle->SetAllowAllUp(true);
  }
  bExit->OnClick = [this](TObject* s) { bExitClick(s); };

  pSetFigures = Panel(this, pControl);
  pSetFigures->SetBounds(0, 0, ControlPanelWidth, 600);
  pSetFigures->SetVisible(false);
  static const char* const setupNames[12] = {"bSetWB", "bSetWT", "bSetWL", "bSetWS", "bSetWD", "bSetWK",
                                             "bSetSB", "bSetST", "bSetSL", "bSetSS", "bSetSD", "bSetSK"};
  for (int i = 0; i < 12; ++i) {
    auto* b = new TSknSpeedButton(this);
    b->SetName(setupNames[i]);
    b->SetParent(pSetFigures);
    b->SetGroupIndex(20);
    b->SetAllowAllUp(true);
    SetupButtons[std::size_t(i)] = b;
  }
  BuildSetupPanel();

  BuildOptionsPanel();
  BuildFilePanel();
  BuildChatPanel();
  // The panels that open over the 3D view stand above its native window, on their stretched
  // background picture, dark as the control column: their labels are written light on it.
  for (TSknPanelFill* panel : {pOptionen, pFile, pNachricht}) {
    panel->SetAboveHostedWindows(true);
    SetPanelBackground(panel->FillObject());
    for (int i = 0; i < panel->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TSknLabel*>(panel->Controls(i))) label->Font()->SetColor(PanelCaptionColour);
  }
  NameControls();
  BindInputHandlers();
  BindGameCommands();
  BindBoardEvents();
}

// The mouse handlers on the controls they serve: presses on the window, the 3D view and the file
// panel; releases wherever a drag may end; moves over the view and the control panel.
void TMainWindow::BindInputHandlers() {
  auto down = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) { FormMouseDown(s, b, sh, x, y); };
  auto up = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) { FormMouseUp(s, b, sh, x, y); };
  auto move = [this](TObject* s, vcl::TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
  auto panelMove = [this](TObject* s, vcl::TShiftState sh, int x, int y) { pControlMouseMove(s, sh, x, y); };
  auto wheel = [this](TObject* s, vcl::TShiftState sh, int d, vcl::TPoint p, bool& h) { FormMouseWheel(s, sh, d, p, h); };
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{this, pOut, pFile}) c->OnMouseDown = down;
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{this, pOut}) {
    c->OnMouseMove = move;
    c->OnMouseWheel = wheel;
  }
  OnCanResize = [this](TObject* s, int& w, int& h, bool& r) { FormCanResize(s, w, h, r); };
  // Releases: the window, the view, the control panel with its buttons, and the options and file
  // panels with everything on them.
  OnMouseUp = up;
  pOut->OnMouseUp = up;
  std::function<void(vcl::TWinControl*)> releaseAll = [&](vcl::TWinControl* parent) {
    parent->OnMouseUp = up;
    for (int i = 0; i < parent->ControlCount(); ++i) {
      vcl::TControl* child = parent->Controls(i);
      child->OnMouseUp = up;
      if (auto* w = dynamic_cast<vcl::TWinControl*>(child)) releaseAll(w);
    }
  };
  for (vcl::TWinControl* panel : std::initializer_list<vcl::TWinControl*>{pControl, pOptionen, pFile}) releaseAll(panel);
  pControl->OnMouseMove = panelMove;
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{btNotation, btSavePic, Stop1, btHelp, btNeu, bSetPos,
                                                                 bOptionen, btFile, btSuggest, bExit})
    c->OnMouseMove = panelMove;
  for (TSknSpeedButton* b : SetupButtons) b->OnMouseMove = panelMove;
}

void TMainWindow::BuildOptionsPanel() {
  pOptionen = Panel(this, this);
  pOptionen->SetBounds(40, 40, 420, 420);
  pOptionen->SetVisible(false);
  lbVersion = Label(this, pOptionen, 10, 395, 200, "");
  cbOptGegner = List(this, pOptionen, 10, 10, 130);
  cbSchwierigkeit = List(this, pOptionen, 150, 10, 50);
  cbGameMode = List(this, pOptionen, 210, 10, 100);
  cbDarstellungBrett = List(this, pOptionen, 10, 40, 130);
  cbDarstellungFigurenTex = List(this, pOptionen, 150, 40, 130);
  cbFigurenSatzW = List(this, pOptionen, 10, 70, 190);
  cbFigurenSatzS = List(this, pOptionen, 210, 70, 190);
  cbSchatten = List(this, pOptionen, 10, 100, 130);
  cbMusik = List(this, pOptionen, 150, 100, 130);
  cbEnvMap = List(this, pOptionen, 290, 100, 100);
  cbBack = new TSknImageComboBox(this);
  cbBack->SetParent(pOptionen);
  cbBack->SetBounds(10, 130, 190, 22);
  int group = 1;
  auto toggle = [this, &group](int left, int top, const char* caption) {
    return Toggle(this, pOptionen, group++, left, top, caption);
  };
  btMirrorBrett = toggle(10, 170, "Mirror");
  btReflexion = toggle(85, 170, "Reflex");
  btSchatten = toggle(160, 170, "Shadows");
  btAnimMD2 = toggle(235, 170, "Animate");
  btSchrift = toggle(10, 200, "Coords");
  btOpenLib = toggle(85, 200, "Library");
  btOLib = toggle(85, 200, "Library");
  btUseODE = toggle(160, 200, "Physics");
  btLern = toggle(235, 200, "Teach");
  btWindowed = toggle(10, 230, "Window");
  btMultisampling = toggle(85, 230, "Smooth");
  btSoundOn = toggle(160, 230, "Sound");
  btMusikOn = toggle(235, 230, "Music");
  btNTStart = toggle(10, 260, "Create");
  pgAnimSpeed = Slider(this, pOptionen, 10, 300, 1, 11);
  pgZughoehe = Slider(this, pOptionen, 160, 300, 0, 10);
  pgFigureSize = Slider(this, pOptionen, 10, 330, 8, 14);
  pgBrightness = Slider(this, pOptionen, 160, 330, 0, 200);
  pgVolumeSnd = Slider(this, pOptionen, 10, 360, 0, 50);
  pgVolumeMusic = Slider(this, pOptionen, 160, 360, 0, 50);
  BuildOptionsShared();
}

void TMainWindow::BuildChatPanel() {
  pNachricht = Panel(this, this);
  pNachricht->SetBounds(40, 480, 420, 120);
  pNachricht->SetVisible(false);
  lbSendMsg = Label(this, pNachricht, 10, 10, 200, "");
  BuildNetworkControls();
}

// Every control carries its name as the game's form has it (the test probe lists them by name).
void TMainWindow::NameControls() {
  const std::pair<vcl::TComponent*, const char*> named[] = {
      {pOut, "pOut"},
      {p2D, "p2D"},
      {Brett2D, "Brett2D"},
      {ImgBorderO, "ImgBorderO"},
      {ImgBorderl, "ImgBorderl"},
      {ImgBorderR, "ImgBorderR"},
      {ImgBorderu, "ImgBorderu"},
      {pControl, "pControl"},
      {lbTWeiss, "lbTWeiss"},
      {lbTSchwarz, "lbTSchwarz"},
      {btNotation, "btNotation"},
      {btSavePic, "btSavePic"},
      {Stop1, "Stop1"},
      {btHelp, "btHelp"},
      {Notation, "Notation"},
      {btNeu, "btNeu"},
      {bSetPos, "bSetPos"},
      {bOptionen, "bOptionen"},
      {btFile, "btFile"},
      {btSuggest, "btSuggest"},
      {bExit, "bExit"},
      {pSetFigures, "pSetFigures"},
      {pOptionen, "pOptionen"},
      {lbVersion, "lbVersion"},
      {cbOptGegner, "cbOptGegner"},
      {cbSchwierigkeit, "cbSchwierigkeit"},
      {cbGameMode, "cbGameMode"},
      {cbDarstellungBrett, "cbDarstellungBrett"},
      {cbFigurenSatzW, "cbFigurenSatzW"},
      {cbFigurenSatzS, "cbFigurenSatzS"},
      {cbDarstellungFigurenTex, "cbDarstellungFigurenTex"},
      {cbSchatten, "cbSchatten"},
      {cbMusik, "cbMusik"},
      {cbEnvMap, "cbEnvMap"},
      {cbBack, "cbBack"},
      {btMirrorBrett, "btMirrorBrett"},
      {btReflexion, "btReflexion"},
      {btSchatten, "btSchatten"},
      {btAnimMD2, "btAnimMD2"},
      {btSchrift, "btSchrift"},
      {btOpenLib, "btOpenLib"},
      {btOLib, "btOLib"},
      {btUseODE, "btUseODE"},
      {btLern, "btLern"},
      {btWindowed, "btWindowed"},
      {btMultisampling, "btMultisampling"},
      {btSoundOn, "btSoundOn"},
      {btMusikOn, "btMusikOn"},
      {btNTStart, "btNTStart"},
      {lbNetwork, "lbNetwork"},
      {btNTConnect, "btNTConnect"},
      {lbIP, "lbIP"},
      {edIPAdresse, "edIPAdresse"},
      {lbNetworkgame, "lbNetworkgame"},
      {btOptionsClose, "btOptionsClose"},
      {pgAnimSpeed, "pgAnimSpeed"},
      {pgZughoehe, "pgZughoehe"},
      {pgFigureSize, "pgFigureSize"},
      {pgBrightness, "pgBrightness"},
      {pgVolumeSnd, "pgVolumeSnd"},
      {pgVolumeMusic, "pgVolumeMusic"},
      {pFile, "pFile"},
      {btLoad, "btLoad"},
      {btDelete, "btDelete"},
      {btSave, "btSave"},
      {Label1, "Label1"},
      {Label3, "Label3"},
      {Panel1, "Panel1"},
      {pNachricht, "pNachricht"},
      {lbSendMsg, "lbSendMsg"},
      {FormFill, "FormFill"},
      {MsgBoxDlg, "MsgBoxDlg"},
      {SysInfo, "SysInfo"},
      {DlgSavePic, "DlgSavePic"},
      {DlgOpenPic, "DlgOpenPic"}};
  for (const auto& [component, name] : named)
    if (component) component->SetName(name);
}

// ---- Create handler

int TMainWindow::ColorDepth() { return SysInfo->ColorDepth(); }
int TMainWindow::ScreenHeight() { return SysInfo->ScreenHeight(); }

void TMainWindow::CreateThinkThread() {
  chess::ThinkWindow = Handle();
  if (!chess::ThinkThread) chess::ThinkThread = new chess::TThinkThread(Handle());
}

void TMainWindow::FreeThinkThread() { chess::FreeThinkThread(); }

void TMainWindow::FormCreate(TObject*) {
  CheckStartup();
  // Cursors 1 to 3: pointing, grabbing and busy hands; a missing one leaves the default (the
  // loader logs it).
  for (int i = 1; i <= 3; ++i) vcl::Screen->LoadCursorResource(i, "hand" + std::to_string(i) + ".cur");
  Hide();
  ok = true;
  QuitRequested = true;
  lbVersion->SetCaption(VersionText);
  const int depth = ColorDepth();
  if (depth < 16) {
    const std::string name = depth == 1 ? "2 colors" : depth == 4 ? "16 colors" : depth == 8 ? "256 colors" : "";
    vcl::MessageDlg("The game needs a color depth of at least 16-bit (High Color), your windows is currently "
                    "adjusted to only " + std::to_string(depth) + "-bit (" + name +
                        ")! Please increase the color depth and start again",
                    vcl::mtInformation, vcl::mbOK);
    ok = false;
  }
  if (!ok) {
    SetWindowState(vcl::wsMinimized);
    vcl::Application->Terminate();
    return;
  }
  SetCaption(ProgramCaption);

  auto fill = [](vcl::TComboBox* box, std::initializer_list<const char*> items) {
    box->Items()->Clear();
    for (const char* item : items) box->Items()->Add(item);
  };
  fill(cbOptGegner, {"<none>", "Rookie", "Amateur", "Advanced", "Master"});
  fill(cbSchwierigkeit, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  fill(cbGameMode, {"White", "Black", "Autoplay"});
  fill(cbDarstellungBrett, {"Classic", "Wood", "Metal", "Marble", "Stone", "Leather", "Dungeon", "Medieval",
                            "Science Fiction", "Horror"});
  fill(cbFigurenSatzW, {"Classical I", "Classical II", "Classical III", "Classical IV", "Egypt",
                        "Fantasy I(animiated)", "Fantasy II(animated)", "Medieval (animiated)",
                        "Science Fiction (animated)", "Horror I(animiated)", "Horror II(animiated)"});
  fill(cbFigurenSatzS, {"Classical I", "Classical II", "Classical III", "Classical IV", "Egypt",
                        "Fantasy I(animiated)", "Fantasy II(animated)", "Medieval (animiated)",
                        "Science Fiction (animated)", "Horror I(animiated)", "Horror II(animated)"});
  fill(cbDarstellungFigurenTex, {"Classical", "Modern", "Wood", "Old Wood", "Iron", "Modern Iron", "Silver",
                                 "Gold", "Marble", "Golden Marble", "Stone", "Old Stone", "Colored Stone",
                                 "Colored Glass", "Colored Glass", "Antik"});
  fill(cbSchatten, {"Low quality", "middle quality", "High quality"});

  Brett2D->SetClickMove(false);
  Brett2D->SetHighlightColor(SquareHighlightColor);
  // SetupButtons is filled in the form, white then black.
  btOLib->SetVisible(false);
  cbEnvMap->SetVisible(false);
  SetBorderStyle(vcl::bsNone);

  cbMusik->Items()->Clear();
  for (const std::string& name : FindMusicFiles()) cbMusik->Items()->Add(name);
  if (cbMusik->Items()->Count() > 0) cbMusik->SetItemIndex(0);

  SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
  pOut->SetCursor(vcl::crHandPoint);
  ReadSettings();
  CreateBitmaps();
  NetworkStatusText = "Not started";
  lbSendMsg->SetCaption("Send message");
  lbTWeiss->SetCaption(vcl::FormatDateTime("hh:nn:ss", 0));
  lbTSchwarz->SetCaption(vcl::FormatDateTime("hh:nn:ss", 0));

  Notation->SetHeight(ScreenHeight() >= 600 ? 200 : 100);
  pSetFigures->SetHeight(pControl->Height() - 15);
  btNeu->SetTop(Notation->Top() + Notation->Height() + 15);
  vcl::TControl* previous = btNeu;
  for (vcl::TControl* button : std::initializer_list<vcl::TControl*>{bSetPos, bOptionen, btFile, btSuggest}) {
    button->SetTop(previous->Top() + previous->Height());
    previous = button;
  }
  NetLock = new vcl::TCriticalSection;
  CreateNetLink();
  SelectStoredDesigns();

  btMirrorBrett->SetHint("Switches reflective board surface on/off");
  btReflexion->SetHint("Switches reflections on pieces on/off");
  btSchatten->SetHint("Shadows on/off");
  btAnimMD2->SetHint("Switches animations on/off");
  btSchrift->SetHint("Show/Hide board coordinates");
  btOpenLib->SetHint("Allow/Forbid Computer player to use the opening library");
  btUseODE->SetHint("Switches physics on/off");
  btLern->SetHint("Mark possible fields and threatened pieces");
  CreateThinkThread();

  btLoad->SetCaption("Load game");
  btDelete->SetCaption("Delete game");
  btSave->SetCaption("Save game");
  Label1->SetCaption("Name");
  Label3->SetCaption("Comment");
  Panel1->SetCaption("Double click on list entry to open a game");
}

// ---- Show, resize, layout

void TMainWindow::FormShow(TObject*) {
  if (FSplash) {
    FSplash->Show();
    FSplash->Repaint();
    vcl::PostMessage(FSplash->Handle(), vcl::WM_USER + 1, 0, 0);
  }
  MainWindowHandle = Handle();
  bExit->SetTop(pControl->Height() - bExit->Height() - 8);
  LayoutBoard2D();
}

void TMainWindow::FormResize(TObject*) {
  ClearMouseButtons(true);
  LayoutBoard2D();
  PlaceExitButton();
}

void TMainWindow::PlaceExitButton() {
  bExit->SetTop(pControl->Height() - bExit->Height() - 8);
  if (bExit->Top() < btSuggest->Top() + btSuggest->Height() + 5)
    bExit->SetTop(btSuggest->Top() + btSuggest->Height() + 5);
}

void TMainWindow::LayoutBoard2D() {
  vcl::TControl* panel = p2D->Visible() ? static_cast<vcl::TControl*>(p2D) : pOut;
  const TBoardLayout l = PlanBoardLayout(panel->Width(), panel->Height(), Height());
  Brett2D->SetGroesse(l.Square);
  auto place = [](vcl::TControl* c, const TBounds& b) { c->SetBounds(b.Left, b.Top, b.Width, b.Height); };
  place(Brett2D, l.Board);
  place(ImgBorderl, l.Left);
  place(ImgBorderO, l.Top);
  place(ImgBorderR, l.Right);
  place(ImgBorderu, l.Bottom);
}

void TMainWindow::SetWindowMode() {
  if (btWindowed->Pressed()) {
    SetBorderStyle(vcl::bsSizeable);
    SetBorderIcons(vcl::biSystemMenu | vcl::biMinimize | vcl::biMaximize);
    // A running full-screen window keeps its client area at the screen's corner, and the frame
    // it gains is not known yet: the new title bar would lie above the screen, out of reach.
    // Such a window is placed below a title bar's room inside the work area, so that its bar
    // lies in the work area whether the window manager takes the place as the frame's or the
    // client area's. A window that already leaves that room keeps its place and state.
    const int fx = vcl::GetSystemMetrics(vcl::SM_CXFRAME), fy = vcl::GetSystemMetrics(vcl::SM_CYFRAME);
    const int caption = vcl::GetSystemMetrics(vcl::SM_CYCAPTION);
    if (Showing() && (Top() < vcl::Screen->WorkAreaTop() + caption + fy || Left() < vcl::Screen->WorkAreaLeft())) {
      SetWindowState(vcl::wsNormal);
      SetBounds(vcl::Screen->WorkAreaLeft() + fx, vcl::Screen->WorkAreaTop() + caption + fy,
                vcl::Screen->WorkAreaWidth() - 2 * fx, vcl::Screen->WorkAreaHeight() - caption - 2 * fy);
    }
  } else {
    // Borderless at (0, 0) with the screen's size, maximised where a window manager keeps one.
    SetBorderStyle(vcl::bsNone);
    SetBorderIcons(0);
    SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    SetWindowState(vcl::wsMaximized);
  }
  PlaceExitButton();
  LayoutBoard2D();
  WindowModeChanged();
}

void TMainWindow::FormCanResize(TObject*, int&, int&, bool& Resize) {
  ClearMouseButtons(true);
  Resize = true;
}

void TMainWindow::ClearMouseButtons(bool wheelToo) {
  SetMouseButton(vcl::mbLeft, false);
  SetMouseButton(vcl::mbRight, false);
  if (wheelToo) SetMouseWheel(0);
}

void TMainWindow::FormMouseDown(TObject*, vcl::TMouseButton Button, vcl::TShiftState, int, int) {
  SetMouseButton(Button, true);
}

void TMainWindow::FormMouseUp(TObject*, vcl::TMouseButton Button, vcl::TShiftState, int, int) {
  if (Button != vcl::mbMiddle) SetMouseButton(Button, false);
}

void TMainWindow::FormMouseWheel(TObject*, vcl::TShiftState, int WheelDelta, vcl::TPoint, bool& Handled) {
  SetMouseWheel(WheelDelta);
  Handled = true;
}

void TMainWindow::pControlMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y) {
  FormMouseMove(Sender, Shift, X, Y);
}

bool TMainWindow::NoPanelOpen() {
  return !pOptionen->Visible() && !pFile->Visible() && !(FHelp && FHelp->Visible());
}

void TMainWindow::ShowChatPanel() {
  // Centred in the window's client area beside the control column, as the options panel is, so
  // that it stays in view in a window smaller than the screen.
  const int left = (ClientWidth() - pControl->Width() - pNachricht->Width()) / 2;
  const int top = (ClientHeight() - pNachricht->Height()) / 2;
  pNachricht->SetBounds(std::max(0, left), std::max(0, top), pNachricht->Width(), pNachricht->Height());
  pNachricht->SetVisible(true);
  pNachricht->BringToFront();
  edNachricht->SetFocus();
}

void TMainWindow::btOptionsCloseClick(TObject*) {
  pOptionen->SetVisible(false);
  pControl->SetEnabled(true);
}

void TMainWindow::CloseFilePanel() {
  pFile->SetVisible(false);
  btFile->SetPressed(false);
  pControl->SetEnabled(true);
  ClearMouseButtons(false);
}

// ---- Ending

int TMainWindow::Ask(const std::string& text) {
  MsgBoxDlg->SetCaptionTitle("");
  MsgBoxDlg->ButtonTitles()->Clear();
  MsgBoxDlg->ButtonTitles()->Add("Yes");
  MsgBoxDlg->ButtonTitles()->Add("No");
  return MsgBoxDlg->MessageDlg(text, vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0);
}

int TMainWindow::SceneMessageBox(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons) {
  widgets::TSknMessageBoxDlg* box = MsgBoxDlg;
  box->SetCaptionTitle("");
  box->ButtonTitles()->Clear();
  box->ButtonTitles()->Add("Yes");
  box->ButtonTitles()->Add("No");
  if (buttons == vcl::mbYesNo)
    box->OnCustomize = [](TObject* sender) {
      auto* form = dynamic_cast<vcl::TForm*>(sender);
      if (!form) return;
      form->OnKeyDown = [form](TObject*, vcl::Word& key, vcl::TShiftState) {
        if (key == vcl::VK_ESCAPE) form->SetModalResult(vcl::mrNo);
      };
    };
  const int answer = box->MessageDlg(text, type, buttons, 0);
  box->OnCustomize = nullptr;
  return answer;
}

void TMainWindow::bExitClick(TObject*) {
  PlayClickSound();
  // The game is saved with its players as they played: the key that answers the question hands a
  // side of Autoplay to the player, and Autoplay ends below; neither reaches the save.
  const std::array<chess::TPlayer, 2> asPlayed = chess::Players;
  // Only Yes quits: Esc and the box's own close answer Cancel, which keeps the game too.
  if (Ask("Quit Korvane?") != vcl::mrYes) return;
  if (btNTStart->Pressed()) {
    btNTStart->SetPressed(false);
    chess::ResetDragAndWait();
  }
  if (chess::Players[0].IsComputer && chess::Players[1].IsComputer) {
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = false;
  }
  EndRun(asPlayed);
}

void TMainWindow::FormCloseQuery(TObject*, bool& CanClose) {
  const bool ending = QuitRequested;
  EndRun();
  if (ending) {
    CanClose = !Starting;
    ClosePending = Starting;
    return;
  }
  CanClose = false;
}

void TMainWindow::EndRun(const std::array<chess::TPlayer, 2>& players) {
  if (!chess::CloseRequested()) {
    closeAsked_ = true;
    closeDuringTurn_ = chess::TurnBusy();
    playersAtClose_ = players;
  }
  chess::RequestClose();
  QuitRequested = true;
  // The thread's search ends at its next check; its report then plays nothing. The older build's
  // own search in this thread sees the close when it takes its messages.
  chess::StopThinking();
}

void TMainWindow::SaveShownGame() {
  // A run closed before its main loop showed a game (during the start), or outside a turn with
  // nothing played or replaced since, leaves the last save as it was. Otherwise the game on the
  // board is saved whatever brought it there: a turn the close cut short, a new game, a load, a
  // set-up position or Autoplay's game (`chess` saves at none of Autoplay's hand-overs, and the
  // draw it declares ends the game without one).
  if (!gameShown_ || (!closeDuringTurn_ && chess::GameChangeCount() == changesWhenShown_)) return;
  gameShown_ = false;
  // Saved as the hand-over saves: not in a network game (the peer holds the game) nor in set-up.
  // The save takes the side and player to move from the moves, so a hand-over the close cut off
  // needs nothing more; the players go back to how they played when the close was asked for.
  if (chess::IsNetworkGame() || chess::SetupMode || !chess::UseAutoSave()) return;
  if (closeAsked_) chess::Players = playersAtClose_;
  if (!chess::SaveGame("autosave", "")) chess::SetUseAutoSave(false);
}

void TMainWindow::FormClose(TObject*, vcl::TCloseAction&) {
  // The teardown runs once, however often the window is closed.
  if (closed_) return;
  closed_ = true;
  // The search's thread ends first: the game's position is then the game's own again.
  FreeThinkThread();
  SaveShownGame();
  FreeNetLink();
  DestroyPhysics();
  FreeEngine();
  delete NetLock;
  NetLock = nullptr;
  WriteSettings();
  FreeBitmaps();
}

// ---- Main loop

void TMainWindow::MainLoop() {
  QuitRequested = false;
  delete FSplash;
  FSplash = nullptr;
  // A signal that comes while a question, box or dialog runs its own loop is taken there too:
  // the run is to end, and every modal window closes as cancelled, so nothing waits for an
  // answer; so does any the cancelled one's caller opens before the main loop is reached again.
  auto* signalWatch = new vcl::TTimer(this);
  signalWatch->SetInterval(50);
  signalWatch->OnTimer = [this, ending = false](TObject*) mutable {
    if (CloseSignalled.exchange(false)) {
      bool can = false;
      FormCloseQuery(this, can);
      ending = true;
    }
    if (ending) vcl::CancelModalWindows();
  };
  signalWatch->SetEnabled(true);
  // The start has ended: the game on the board is the one the run began with.
  NoteGameShown();
  for (;;) {
    vcl::Application->ProcessMessages();
    if (!MainLoopPass()) break;
  }
  Close();
}

void TMainWindow::NoteGameShown() {
  if (gameShown_) return;
  gameShown_ = true;
  changesWhenShown_ = chess::GameChangeCount();
}

bool TMainWindow::MainLoopPass() {
  NoteGameShown();
  if (CloseSignalled.exchange(false)) {
    bool can = false;
    FormCloseQuery(this, can);
  }
  HandleNetInbox();
  if (RenderStep()) {
    ++FramesDrawn;
  } else {
    // Nothing was drawn: rest until a message comes, at most 10 ms.
    vcl::WaitForMessages(10);
  }
  PhysicsStep();
  // The pass may have ended a turn (a hand-over) or begun one.
  FollowTurn();
  return !QuitRequested;
}

// ---- Shared defaults of the seam

void TMainWindow::GameTick() { chess::GameTick(); }

int32_t TMainWindow::ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour,
                                  int32_t Duration) {
  LastNotice = Text;
  return chess::ShowGameText(Text, Size, Top, Colour, vcl::clBlack, Duration, nullptr);
}

std::string TMainWindow::GameTextFontName() const { return chess::GameTextFont; }

void TMainWindow::AppMessage(vcl::TMsg&, bool&) {}

// ---- Keys both builds read alike

int TMainWindow::CameraKeyEntry(vcl::Word key) {
  using namespace vcl;
  switch (key) {
    case VK_UP: return 0;
    case VK_DOWN: return 1;
    case VK_LEFT: return 2;
    case VK_RIGHT: return 3;
    case VK_PRIOR:
    case 'A': return 4;
    case VK_NEXT:
    case 'Y': return 5;
    default: return -1;
  }
}

bool TMainWindow::CommandKey(vcl::Word key) {
  using namespace vcl;
  switch (key) {
    case VK_ESCAPE: EscapeKey(); return true;
    case VK_RETURN:
    case VK_SPACE: ToggleControlPanelView(); return true;
    case 'N':
    case VK_F6: ShowChatPanel(); return true;
    case VK_F1:
      if (pControl->Enabled() && btNeu->Enabled()) btNeuClick(this);
      return true;
    case VK_F2:
      if (pControl->Enabled() && bSetPos->Enabled() && !bSetPos->Pressed()) {
        bSetPos->SetPressed(true);
        bSetPosClick(this);
      }
      return true;
    case VK_F3:
      if (pControl->Enabled() && bOptionen->Enabled()) bOptionenClick(this);
      return true;
    case VK_F4:
      if (pControl->Enabled() && btFile->Enabled()) {
        btFile->SetPressed(true);
        btFileClick(this);
      }
      return true;
    case VK_F5:
      if (pControl->Enabled() && btSuggest->Enabled() && !chess::SetupMode) {
        btSuggest->SetPressed(true);
        btSuggestClick(this);
      }
      return true;
    default: return false;
  }
}

void TMainWindow::EscapeKey() {
  if (FHelp && FHelp->Visible())
    FHelp->bCloseClick(this);
  else if (btFile->Pressed())
    CloseFilePanel();
  else if (pNachricht->Visible())
    pNachricht->SetVisible(false);
  else if (pOptionen->Visible())
    btOptionsCloseClick(this);
  else
    ToggleControlPanelView();
}

void TMainWindow::NewGame() { chess::NewGame(); }

void TMainWindow::OrientBoard2D(bool humanWhite) {
  if (Brett2D->Flipped() == humanWhite) {
    Brett2D->Flip();
    LoadBorderPictures(humanWhite ? 1 : 2);
  }
}

void TMainWindow::PlaceStartView() { chess::ResetCamera(); }

bool TMainWindow::Scene3DShown() const { return chess::Is3DMode() && chess::EngineReady(); }

void TMainWindow::FaceOwnSide(bool Always) {
  const int8_t side = chess::OwnSide();
  if (!Always && side == FacedSide) return;
  FacedSide = side;
  OrientBoard2D(side == chess::White);
  if (Scene3DShown()) PlaceStartView();
}

void TMainWindow::RefreshBoard2D() { Brett2D->Redraw(); }

bool TMainWindow::Board2DHoldsPiece() { return Brett2D->PieceInHand != 0 || Brett2D->DragPiece != 0; }

void TMainWindow::WMThinkDone() { chess::ComputerMoveDone(); }

namespace {
// Posted to the main window: see whether the computer is to move now.
constexpr vcl::UINT WM_COMPUTERTURN = vcl::WM_USER + 0x105;
}  // namespace

void TMainWindow::AskComputerTurn() { vcl::PostMessage(Handle(), WM_COMPUTERTURN, 0, 0); }

void TMainWindow::StartComputerWhenToMove() {
  // Nothing while anything else owns the game: a turn under way (a search, a walk, a hand-over,
  // a close), an ended game, set-up, or a panel whose closing hands the game back itself.
  if (GameBusy() || chess::GameEnded || chess::SetupMode) return;
  // The end of a line whose side to move has no move: the game ends there.
  if (Notation->AtLineEnd() && JudgeGamePosition()) return;
  if (pOptionen->Visible() || pFile->Visible()) return;
  if (!chess::Players[std::size_t(chess::PlayerToMove)].IsComputer) return;
  // Only at the end of the game's main line: an earlier position brought up from the move list
  // is looked at, not played on (the player's own move there starts the new line).
  if (!Notation->AtMainLineEnd()) return;
  RefreshBoard2D();
  StartComputerSearch();
}

void TMainWindow::StartComputerSearch() { chess::StartThinking(false, false, false); }

bool TMainWindow::JudgeGamePosition() { return chess::EndIfNoMoveLeft(); }

void TMainWindow::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == chess::WM_THINKDONE) {
    WMThinkDone();
    return;
  }
  if (Message.Msg == WM_COMPUTERTURN) {
    StartComputerWhenToMove();
    return;
  }
  vcl::TForm::Dispatch(Message);
}

}  // namespace korvane::app
