// game-viewer: the game's 3D scene as the program starts it, in a window of its own until the
// main window exists: the 3D panel over a hidden 2D board (shown in environment 0), the default
// host, the scene built by CreateGameObjects and a loop that renders and steps the physics.
// Keys: 0 to 9 the environment, D the next board design, M the next piece material, W and B
// the next piece set of White and Black, S shadows, R the mirrored board, F piece reflections,
// L and K brighter and darker, C the coordinates, P the pieces put back on their squares, G the
// computer against itself on and off (level 1); the camera on the engine's keys (arrows, A / Y,
// Page Up / Down) and the mouse.
// The human plays by mouse (`--human white|black|both`, default White) against the computer
// (`--level N`, default 1): a left click takes up one of his pieces, the piece follows the mouse
// (static sets), a second click tries the move. E switches set-up mode: F1 ... F6 take a White
// pawn, rook, bishop, knight, queen or king from beside the board into the hand, F7 ... F12 a
// Black one; a click drops it on a free square, a click on a piece takes it up, a click off the
// board puts the held piece aside. Leaving set-up mode plays on from the position on the board.
// `--autoplay N` plays N plies of the computer against itself at level 1 (from `--fen` when
// given), prints one line "autoplay plies=P captures=C aside=A timeouts=T misplaced=M" and exits.
// `--shot FILE.png` saves the last of N frames (`--frames`, default 60) and exits: the 3D view,
// or the 2D board in environment 0; with `--autoplay` the frames follow its last ply (a mate's
// kings, say). `--counts` prints the filled entries of each kind's list
// at the end.
#include <malloc.h>

#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/think.h"
#include "effects/text3d.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "game3d/autoplay.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"
#include "tools/cli/shot.h"

using namespace korvane;
using namespace korvane::engine;
using game3d::TButton;

namespace {

class ViewerForm : public vcl::TForm {
 public:
  explicit ViewerForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Game viewer");
    SetBounds(40, 40, 800, 600);
    SetClientWidth(800);
    SetClientHeight(600);
    board_ = new chess::TBrett(this);
    board_->SetParent(this);
    board_->SetBounds(120, 20, 560, 560);
    board_->SetGroesse(70);  // squares of 70 pixels
    board_->Hide();
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetAlign(vcl::alClient);
    panel_->OnResize = [](vcl::TObject*) {
      if (TheEngine && TheEngine->Initialized) TheEngine->Resize();
    };
    OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
  }
  // The search's report: the computer's move is played.
  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg == chess::WM_THINKDONE) {
      chess::ComputerMoveDone();
      return;
    }
    vcl::TForm::Dispatch(m);
  }
  vcl::TPanel* Panel() const { return panel_; }
  chess::TBrett* Board2D() const { return board_; }

 private:
  vcl::TPanel* panel_ = nullptr;
  chess::TBrett* board_ = nullptr;
};

ViewerForm* gForm = nullptr;
bool gSelfPlay = false;
// The colours the human plays by mouse: bit 0 White, bit 1 Black.
int gHuman = 1;
long gLevel = 1;

// The players as chosen: the human's colours by mouse, the others the computer's (all of them
// while the computer plays itself). With Start the computer starts when it is to move.
void SetPlayers(bool start = true) {
  const bool whiteHuman = !gSelfPlay && (gHuman & 1), blackHuman = !gSelfPlay && (gHuman & 2);
  chess::Players[0] = chess::TPlayer{"White", !whiteHuman, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", !blackHuman, chess::Black};
  chess::Level = int32_t(gLevel);
  if (!start || game3d::Host().IsButtonDown(TButton::SetupMode)) return;
  if (chess::Players[std::size_t(chess::PlayerToMove & 1)].IsComputer && !chess::IsThinking() && !chess::TurnDone &&
      !chess::GameEnded)
    chess::StartThinking(false, false, false);
}

// The computer plays both sides from the position on the board, or stops after the move under
// way and the human plays on.
void ToggleSelfPlay() {
  gSelfPlay = !gSelfPlay;
  SetPlayers();
}

// Set-up mode on or off. Off: a piece still in the hand goes aside, the position on the board is
// the game's, and the side to move plays on.
void ToggleSetup() {
  game3d::TDefaultHost& host = game3d::DefaultHost();
  if (chess::IsThinking()) return;
  const bool on = !host.IsButtonDown(TButton::SetupMode);
  if (!on) {
    if (game3d::PickState == 1) {
      game3d::PutFigureAside(int16_t(game3d::PickedFigure));
      game3d::SetPickState(0);
    }
    for (int32_t i = 0; i < 12; ++i) host.SetSetupButtonPressed(i, false);
    chess::RecomputeFromBoard();
    chess::TurnDone = false;
    chess::GameEnded = false;
  } else if (game3d::PickState == 1) {
    if (game3d::TFigur* held = game3d::FigureAt(game3d::PickedFigure)) held->ReturnToSquare();
    game3d::SetPickState(0);
  }
  chess::SetupMode = on;
  host.SetButtonPressed(TButton::SetupMode, on);
  if (!on) SetPlayers();
}

// A palette button of set-up mode: the piece of Index (kind + 6 for Black) into the hand.
void TakeFromPalette(int32_t index) {
  game3d::TDefaultHost& host = game3d::DefaultHost();
  if (!host.IsButtonDown(TButton::SetupMode) || game3d::PickState == 1) return;
  const int8_t code = game3d::KindToPiece(uint8_t(index % 6), index < 6 ? 1 : -1);
  if (game3d::PlaceFigure(0, code, true)) host.SetSetupButtonPressed(index, true);
}

template <typename T>
int Filled(const std::vector<T*>& list) {
  int n = 0;
  for (T* p : list) n += p != nullptr;
  return n;
}

void PrintCounts(const TEngine& e) {
  std::printf("counts 0=%d 1=%d 3=%d 4=%d 5=%d 6=%d 7=%d 9=%d 10=%d 11=%d 13=%d 14=%d 16=%d 17=%d\n",
              Filled(e.Objects), Filled(e.MD2Objects), Filled(e.Sprites), Filled(e.Images), Filled(e.Texts3D),
              Filled(e.TextureFonts), Filled(e.Terrains), Filled(e.Boxes), Filled(e.ParticleSystems),
              Filled(e.Textures), Filled(e.XFiles), Filled(e.MD2Models), e.Background ? 1 : 0, Filled(e.Sounds));
  std::fflush(stdout);
}

// Environment 0 is the 2D board: the 3D view gives way to it.
void Switch2D3D() {
  const bool board2D = game3d::Environment == 0;
  game3d::Mode3D = board2D ? 0 : 1;
  gForm->Board2D()->SetVisible(board2D);
  gForm->Panel()->SetVisible(!board2D);
  if (board2D) gForm->Board2D()->Redraw();
}

void RebuildPieces() { game3d::PlacePiecesFromBoard(); }

bool PhysicsWanted() {
  const bool anyStatic = chess::IsStaticPieceSet(game3d::WhitePieceSet) || chess::IsStaticPieceSet(game3d::BlackPieceSet);
  return ((anyStatic || !game3d::Host().IsButtonDown(TButton::AnimMD2)) && game3d::UseODEStatic) || game3d::UseODEAnim;
}

void ChooseEnvironment(uint8_t index) {
  if (index == game3d::Environment) return;
  game3d::CreateEnvironment(index, false);
  Switch2D3D();
  game3d::DefaultHost().SetButtonPressed(TButton::MirrorBoard, false);
  game3d::UpdateBoardMirror();
  const bool physics = PhysicsWanted();
  if (physics != (game3d::PhysicsOn != 0)) {
    game3d::PhysicsOn = physics ? 1 : 0;
    if (physics)
      game3d::CreatePhysics();
    else
      game3d::DestroyPhysics();
  }
  RebuildPieces();
}

void ApplyDesign(int design, int material, int white, int black) {
  game3d::ApplyBoardDesign(int16_t(design), int16_t(material), uint8_t(white), uint8_t(black), false);
  RebuildPieces();
}

void Key(unsigned key) {
  game3d::TDefaultHost& host = game3d::DefaultHost();
  const int design = game3d::DesignIndex, material = game3d::MaterialIndex;
  const int white = game3d::WhitePieceSet, black = game3d::BlackPieceSet;
  if (key >= '0' && key <= '9') ChooseEnvironment(uint8_t(key - '0'));
  switch (key) {
    case 'D': {
      const int next = (design + 1) % game3d::BoardDesignCount;
      ApplyDesign(next, material, white, black);
      host.SetButtonPressed(TButton::MirrorBoard, game3d::BoardDesigns[std::size_t(next)].MirrorDefault);
      game3d::UpdateBoardMirror();
      break;
    }
    case 'M': ApplyDesign(design, (material + 1) % game3d::PieceMaterialCount, white, black); break;
    case 'W': ApplyDesign(design, material, (white + 1) % 12, black); break;
    case 'B': ApplyDesign(design, material, white, (black + 1) % 12); break;
    case 'S':
      host.SetButtonPressed(TButton::Shadows, !host.IsButtonDown(TButton::Shadows));
      TheEngine->ShadowsOn = host.IsButtonDown(TButton::Shadows);
      break;
    case 'R':
      host.SetButtonPressed(TButton::MirrorBoard, !host.IsButtonDown(TButton::MirrorBoard));
      if (!game3d::UpdateBoardMirror()) std::fprintf(stderr, "game-viewer: the mirror could not be made\n");
      break;
    case 'F':
      game3d::ReflectionsOn = game3d::ReflectionsOn ? 0 : 1;
      host.SetButtonPressed(TButton::Reflections, game3d::ReflectionsOn != 0);
      ApplyDesign(design, material, white, black);
      break;
    case 'L':
    case 'K': {
      const int32_t max = host.SliderMax(game3d::TSlider::Brightness);
      int32_t value = host.SliderValue(game3d::TSlider::Brightness) + (key == 'L' ? 20 : -20);
      host.SetSliderValue(game3d::TSlider::Brightness, value < 0 ? 0 : value > max ? max : value);
      game3d::ApplyLighting();
      break;
    }
    case 'C':
      game3d::ShowCoordinates = game3d::ShowCoordinates ? 0 : 1;
      for (TD2DText* text : TheEngine->Texts3D)
        if (text) text->Visible = game3d::ShowCoordinates != 0;
      break;
    case 'P': RebuildPieces(); break;
    case 'G': ToggleSelfPlay(); break;
    case 'E': ToggleSetup(); break;
    default:
      if (key >= vcl::VK_F1 && key < vcl::VK_F1 + 12) TakeFromPalette(int32_t(key - vcl::VK_F1));
      break;
  }
}

bool SaveBoard2D(const std::string& path) {
  vcl::TBitmap* picture = gForm->Board2D()->Picture()->Bitmap();
  return picture && picture->Width() > 0 && picture->ToImage().save(QString::fromStdString(path));
}

const char kUsage[] =
    "usage: game-viewer [--env E] [--design D] [--material M] [--sets W,B] [--shot FILE.png\n"
    "                   [--frames N]] [--keys LETTERS] [--counts] [--autoplay N [--fen FEN]]\n"
    "                   [--human white|black|both] [--level N]\n"
    "Shows the game's 3D scene as the program starts it (an X display is needed) and plays it by\n"
    "mouse against the computer.\n"
    "  --env E            the environment to start in (0 to 9, default 1; 0 is the 2D board)\n"
    "  --design D         the board design (0 to 9)\n"
    "  --material M       the piece material (0 to 15)\n"
    "  --sets W,B         the piece sets of White and Black (0 to 11)\n"
    "  --shot FILE.png    renders N frames at 800 x 600 (after the autoplay's plies when both\n"
    "                     are given), saves the last one (the 2D board in environment 0)\n"
    "                     and exits\n"
    "  --frames N         the frames rendered for a shot (1 to 100000, default 60)\n"
    "  --keys LETTERS     presses these keys once before the first frame\n"
    "  --counts           prints the filled entries of each kind's list at the end\n"
    "  --autoplay N       plays N plies (1 to 10000) of the computer against itself at level 1,\n"
    "                     prints \"autoplay plies=P captures=C aside=A timeouts=T misplaced=M\"\n"
    "                     (captures made, pieces aside, waits ended by their bound, pieces not on\n"
    "                     their squares after the last move) and exits\n"
    "  --fen FEN          the position the game starts from\n"
    "  --human COLOUR     the colours played by mouse: white (the default), black or both\n"
    "  --level N          the computer's search iterations (1 to 9, default 1)\n"
    "Keys: 0 to 9 environment, D design, M material, W and B the piece sets, S shadows, R the\n"
    "mirrored board, F reflections, L and K brighter and darker, C coordinates, P pieces back on\n"
    "their squares, G the computer against itself, E set-up mode (F1 ... F6 White's pawn, rook,\n"
    "bishop, knight, queen and king into the hand, F7 ... F12 Black's); the camera: arrow keys,\n"
    "A / Y, Page Up / Down, the right mouse button. A left click takes up a piece and tries its move.\n"
    "Exit status: 0 done, 1 no display, a scene that cannot be built or a shot not saved, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

  std::string shot, keys, sets, fen, human = "white";
  long frames = 60, env = 1, design = -1, material = -1, autoplay = 0;
  bool counts = false;
  cli::CommandLine line("game-viewer", kUsage);
  line.Number("--env", 0, 9, env).Number("--design", 0, 9, design).Number("--material", 0, 15, material);
  line.Text("--sets", sets).Text("--shot", shot).Number("--frames", 1, 100000, frames).Text("--keys", keys);
  line.Flag("--counts", counts);
  line.Number("--autoplay", 1, 10000, autoplay).Text("--fen", fen);
  line.Text("--human", human).Number("--level", 1, 9, gLevel);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  int white = -1, black = -1;
  if (!sets.empty()) {
    char comma = 0, rest = 0;
    if (std::sscanf(sets.c_str(), "%d%c%d%c", &white, &comma, &black, &rest) != 3 || comma != ',' || white < 0 ||
        white > 11 || black < 0 || black > 11)
      return line.Fail("--sets takes two piece sets 0 to 11 as W,B");
  }
  if (human == "white") gHuman = 1;
  else if (human == "black") gHuman = 2;
  else if (human == "both") gHuman = 3;
  else return line.Fail("--human takes white, black or both");
  if (!shot.empty())
    if (const int status = cli::ShotWritable("game-viewer", shot); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("game-viewer"); status != cli::kRun) return status;
  TEngine::SetLogFileName("");  // the game's log is the game's

  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  CheckStartup();
  game3d::FillDesignTables();
  gForm = vcl::Application->CreateForm<ViewerForm>();
  gForm->Show();
  vcl::Application->ProcessMessages();

  // The settings the scene starts from.
  game3d::Environment = uint8_t(env);
  if (design >= 0) game3d::DesignIndex = int8_t(design);
  if (material >= 0) game3d::MaterialIndex = int8_t(material);
  if (white >= 0) game3d::WhitePieceSet = uint8_t(white);
  if (black >= 0) game3d::BlackPieceSet = uint8_t(black);
  game3d::TDefaultHost& host = game3d::DefaultHost();
  host.board2D = gForm->Board2D();
  game3d::InstallSceneHooks();
  // The game's messages as boxes, and the 2D board taking moves only while a human is to move.
  chess::Shell.ShowMessageBox = [](const std::string& text, chess::TMessageKind) {
    vcl::MessageDlg(text, vcl::mtInformation, vcl::mbOK);
  };
  chess::Shell.SetBoard2DInput = [](bool enabled) { gForm->Board2D()->SetZiehenmoeglich(enabled); };
  // The shell's buttons the new game reads, answered by the default host.
  chess::Shell.IsShadowButtonDown = [] { return game3d::Host().IsButtonDown(TButton::Shadows); };
  chess::Shell.IsAnimatedModelsOn = [] { return game3d::Host().IsButtonDown(TButton::AnimMD2); };
  // The window's size, so that the game's edge scrolling turns the camera only at its edges.
  chess::Shell.MainWindowWidth = [] { return gForm->ClientWidth(); };
  chess::Shell.OutputPanelHeight = [] { return gForm->ClientHeight(); };
  chess::ThinkWindow = gForm->Handle();

  // The 3D start: the engine on the panel, its callbacks, reflections and shadows by their
  // buttons, the scene built as for 3D.
  TheEngine = new TEngine;
  TheEngine->OnInit = [](TEngine*) { chess::InstallEngineCallbacks(); };
  TheEngine->Init(gForm->Panel());
  if (!TheEngine->Initialized) {
    std::fprintf(stderr, "game-viewer: 3D mode not available (is there a display?)\n");
    delete TheEngine;
    return 1;
  }
  // The game's tick (piece updates, the hand-over, the computer's start); the physics steps
  // after each frame of the loop (and of the game's waits).
  TheEngine->OnFrame = [](TEngine*) { chess::GameTick(); };
  // Moves by mouse: a click picks, a move of the mouse carries the held piece.
  TheEngine->OnMouseDown = [](TEngine* e) {
    if (MouseState.Left) e->PickAtMouse();
  };
  TheEngine->OnMouse3DMove = game3d::DragFigure;
  // Whom the scene lets take up pieces: the human's colours.
  chess::Shell.OpponentIndex = [] { return gHuman == 3 ? int32_t(0) : int32_t(1); };
  chess::Shell.GameModeIndex = [] { return gHuman == 1 ? int32_t(1) : int32_t(0); };
  game3d::ReflectionsOn = host.IsButtonDown(TButton::Reflections) &&
                          (TheEngine->DeviceCaps.TextureCaps & d3d9::D3DPTEXTURECAPS_CUBEMAP) != 0;
  host.SetButtonPressed(TButton::Reflections, game3d::ReflectionsOn != 0);
  TheEngine->ShadowsOn = host.IsButtonDown(TButton::Shadows);
  game3d::Mode3D = 1;
  int status = 0;
  if (!game3d::CreateGameObjects()) {
    status = 1;
  } else {
    Switch2D3D();
    game3d::ApplyLighting();
    TheEngine->OnMessage = [](vcl::TMsg& Msg, bool&) {
      if (Msg.message == vcl::WM_KEYDOWN) Key(unsigned(Msg.wParam));
    };
    SetPlayers(false);
    for (char key : keys) Key(unsigned(key));
    // Until the mouse moves, it counts as standing in the middle: the game's edge scrolling
    // would turn the camera for a mouse at the window's corner.
    MouseState.X = gForm->ClientWidth() / 2;
    MouseState.Y = gForm->ClientHeight() / 2;
    if (!fen.empty() && !game3d::StartFromPosition(fen)) {
      std::fprintf(stderr, "game-viewer: the position does not read: %s\n", cli::PrintableName(fen).c_str());
      status = 2;
    } else if (autoplay > 0 || !shot.empty()) {
      if (autoplay > 0) {
        const game3d::TAutoplayResult result = game3d::Autoplay(int32_t(autoplay));
        std::printf("%s\n", game3d::AutoplayLine(result).c_str());
      }
      for (long i = 0; i < (shot.empty() ? 0 : frames); ++i) {
        vcl::Application->ProcessMessages();
        if (game3d::Mode3D) TheEngine->Render();
        if (game3d::PhysicsOn) game3d::UpdateODEWorld();
      }
      const bool saved =
          shot.empty() || (game3d::Mode3D ? cli::SaveBackBuffer(TheEngine->Device, shot) : SaveBoard2D(shot));
      if (!saved) {
        std::fprintf(stderr, "game-viewer: could not save %s\n", cli::PrintableName(shot).c_str());
        status = 1;
      }
    } else {
      SetPlayers();
      double lastTitle = 0;
      while (!vcl::Application->Terminated()) {
        vcl::Application->ProcessMessages();
        if (game3d::Mode3D) {
          TheEngine->Render();
          if (game3d::PhysicsOn) game3d::UpdateODEWorld();
        } else {
          if (gSelfPlay) chess::GameTick();
          vcl::Sleep(10);
        }
        if (TheEngine->TotalTime - lastTitle > 0.5) {
          lastTitle = TheEngine->TotalTime;
          char title[128];
          std::snprintf(title, sizeof title, "Game viewer - environment %d, design %d, material %d%s - %.0f fps",
                        int(game3d::Environment), int(game3d::DesignIndex), int(game3d::MaterialIndex),
                        game3d::Host().IsButtonDown(TButton::SetupMode) ? " - set-up" : "", TheEngine->FPS);
          gForm->SetCaption(title);
        }
      }
    }
    if (counts) PrintCounts(*TheEngine);
  }
  game3d::SceneActive = 0;
  game3d::DestroyPhysics();
  TheEngine->Cleanup();
  delete TheEngine;
  TheEngine = nullptr;
  delete gForm;
  // Qt's application object cannot be torn down after an OpenGL window lived.
  std::fflush(nullptr);
  std::_Exit(status);
}
