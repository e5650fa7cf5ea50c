// The older program's main window in process through a whole turn, stepped pass by pass: the
// table's machinery, shared by the files that step its kinds side by side. The player's move by
// mouse (in 3D or on the 2D board), its walk, fight or fall, arrival and hand-over, the
// opponent's reply (the computer's search and its walk, another player at this board, or the
// network peer's move), its arrival and hand-over. At each pass where a handler can run (every
// time the window takes its messages: in the main loop, in a walk's wait, in the chooser and in
// the search's pump) one command of the table is fired on a fresh game, only where a player could
// reach it then (a disabled or hidden control takes no click). Afterwards there is one game, the
// player's or the opponent's own turn, every figure on its square, and the player moves on. The
// phase never reads idle from the player's move's first frame until the turn has come back, and
// reads walking at every pass at which a figure of the move still walks.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/game_files.h"
#include "app/net_inbox.h"
#include "app/network_game.h"
#include "app/main_window_base.h"
#include "app/promotion_dialog.h"
#include "app/save_folder.h"
#include "app/saved_game.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/search.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "d3d8/computer_move.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "tests/app/saved_turn.h"
#include "d3d8/md2_object.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"
#include "d3d8_app/main_window.h"
#include "engine/input_state.h"
#include "engine/stop_watch.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/app/modal_watchdog.h"
#include "tests/d3d8_app/older_window_fixture.h"
#include "tests/support/sanitized.h"
#include "widgets/effect_button.h"
#include "widgets/lists.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8::turn_table {

namespace fs = std::filesystem;

// The engine's clock, moved on by the test at every pass: a walk takes the same passes however
// long a pass takes.
inline int64_t gClockNs = 0;
inline int64_t TurnClock() { return gClockNs; }
constexpr int64_t PassNs = 100'000'000;

// A square of the 10 x 12 board by name.
inline int Sq(const char* name) { return (name[1] - '1' + 2) * 10 + (name[0] - 'a' + 1); }

inline std::string SquareName(int square) { return {char('a' + square % 10 - 1), char('1' + square / 10 - 2)}; }

// Who answers the player's move: the computer, another player at this board, or the peer of a
// network game (its move fed to the window's inbox as the link would).
enum class Opponent : uint8_t { Computer, Human, Peer };

// A kind of move: the position it is played from (White to move, the player's side; empty: the
// start), the player's move, whether the figures carry physics bodies, how many moves the game
// holds once the move has ended it (0: it goes on), and whether its turn on the 2D board has
// waits of its own (the chooser, the mate test, the game's end); the others' 2D turn, where no
// figure walks, fights or falls, is the quiet move's. The opponent, the reply it must play (the
// computer's, checked; the peer's, fed), the walk's speed (the options' slider) and whether the
// sanitizer build steps it too.
struct MoveKind {
  const char* name;
  const char* fen;
  const char* from;
  const char* to;
  bool physics = false;
  int endsAfter = 0;
  bool own2D = false;
  Opponent opponent = Opponent::Computer;
  const char* reply = "";
  int walkSpeed = 6;
  bool sanitized = false;
  int level = 1;
};
// The computer's castling, its rook set out unawaited before its king: long (level 2) out of the
// knight's fork on c7 and the mate threat on e7 after the player's Qb4; short (level 1) when the
// player's bishop comes to the long diagonal against its rook.
constexpr const char* LongCastlingFen = "r3k3/5ppp/8/3N4/8/1Q6/5PPP/5RK1 w q - 0 1";
constexpr const char* ShortCastlingFen = "rnbqk2r/pppp1p1p/8/8/8/4B3/PPP2PPP/RN1QKBNR w k - 0 1";
// White's queen checks from f2; Black's only answer, Kxf2, leaves White no move.
constexpr const char* StalematedByReplyFen = "8/8/8/8/8/7p/Q6P/3bk2K w - - 0 1";
inline const MoveKind kKinds[] = {
    {.name = "Quiet", .fen = "", .from = "e2", .to = "e4", .own2D = true, .sanitized = true},
    // Both sides are creatures of the animated set: a capture is a fight and the victim's death.
    {"Fight", "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4", "d5"},
    {.name = "CaptureUnderPhysics", .fen = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
     .from = "e4", .to = "d5", .physics = true, .sanitized = true},
    {"Castling", "rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "e1", "g1"},
    {"EnPassant", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5", "f6"},
    // The chooser asks for the piece; the test answers the queen once it shows.
    {.name = "Promotion", .fen = "r7/1P5k/8/8/8/8/6PP/4K3 w - - 0 1", .from = "b7", .to = "b8", .own2D = true,
     .sanitized = true},
    {"Check", "rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", "f1", "b5"},
    // The computer takes the queen with check: the player's mate test runs in the hand-over.
    {.name = "ReplyChecks", .fen = "3q3k/6pp/8/8/8/8/P5P1/3Q3K w - - 0 1", .from = "a2", .to = "a3", .own2D = true,
     .sanitized = true},
    {.name = "Mate", .fen = "rnbqkbnr/ppppp2p/5p2/6p1/4P3/8/PPPP1PPP/RNBQKBNR w KQkq g6 0 3", .from = "d1",
     .to = "h5", .endsAfter = 1, .own2D = true},
    {.name = "ComputerCastlesLongAtSpeed1", .fen = LongCastlingFen, .from = "b3", .to = "b4", .reply = "e8c8",
     .walkSpeed = 1, .level = 2},
    {.name = "ComputerCastlesLongAtSpeed3", .fen = LongCastlingFen, .from = "b3", .to = "b4", .reply = "e8c8",
     .walkSpeed = 3, .sanitized = true, .level = 2},
    {.name = "ComputerCastlesShortAtSpeed1", .fen = ShortCastlingFen, .from = "e3", .to = "d4", .reply = "e8g8",
     .walkSpeed = 1},
    {.name = "ComputerCastlesShortAtSpeed3", .fen = ShortCastlingFen, .from = "e3", .to = "d4", .reply = "e8g8",
     .walkSpeed = 3},
    // Stalemates: the player's own move in a game of two players; the computer's only answer and
    // the peer's the same.
    {.name = "StalemateOfTwoPlayers", .fen = "7k/8/6Q1/8/8/8/8/6K1 w - - 0 1", .from = "g6", .to = "f7",
     .endsAfter = 1, .own2D = true, .opponent = Opponent::Human, .sanitized = true},
    {.name = "ComputerStalemates", .fen = StalematedByReplyFen, .from = "a2", .to = "f2", .endsAfter = 2,
     .own2D = true, .reply = "e1f2", .sanitized = true},
    {.name = "PeerStalemates", .fen = StalematedByReplyFen, .from = "a2", .to = "f2", .endsAfter = 2, .own2D = true,
     .opponent = Opponent::Peer, .reply = "e1f2", .sanitized = true},
};

inline const MoveKind& KindNamed(const std::string& name) {
  for (const MoveKind& k : kKinds)
    if (name == k.name) return k;
  ADD_FAILURE() << "no kind " << name;
  return kKinds[0];
}

class OlderTurnTable : public fixtures::OlderWindowFixture {
 public:
  OlderTurnTable() : OlderWindowFixture("d3d8_turn_table") {}
  using OlderWindowFixture::MoveCount;

  void SetUp() override {
    OlderWindowFixture::SetUp();
    gClockNs = 1'000'000'000;
    engine::SetClockSource(&TurnClock);
    // The questions before a new game and a set-up are answered "Yes".
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return int(vcl::mrYes);
    });
  }
  void TearDown() override {
    passContext_.reset();
    app::NetworkGame = false;
    app::ResetNetInbox();
    OlderWindowFixture::TearDown();
    delete app::FWandleUm;
    app::FWandleUm = nullptr;
    engine::SetClockSource(nullptr);
    chess::SetupMode = false;
    engine::MouseState = engine::TMouseState{};
    for (uint8_t& key : KeyStates) key = 0;
  }

  // The window in 3D with an animated set at level 1, no book; a saved game in the user's folder
  // in which the computer is to move.
  void Open(bool view3D = true) {
    Settings(std::string("Level=1\nUseOpenLib=0\nSetFig=5\nAnimSpeed=6\nGrafikMode=") + (view3D ? "1" : "0") + "\n");
    w_ = std::make_unique<TFMain>(nullptr);
    ASSERT_TRUE(w_->Start3D());
    ASSERT_EQ(Mode3D, view3D ? 1 : 0);
    view3D_ = view3D;
    ASSERT_TRUE(AnimatedSetWalks());
    app::QuitRequested = false;
    w_->pControl->SetEnabled(true);
    w_->bSetPos->SetEnabled(true);
    app::TSavedGame g;
    g.PGNText = "1. d4 *";
    g.Players = {chess::TPlayer{"White", false, chess::White}, chess::TPlayer{"Black", true, chess::Black}};
    std::ofstream(fs::path(app::SaveFolder()) / "kept.sav", std::ios::binary) << app::EncodeSavedGame(g);
    app::FWandleUm = new app::TFWandleUm(nullptr);
  }
  static bool AnimatedSetWalks() { return !StaticPieceSet(); }

  // A fresh game of the kind: the player White, the computer Black, its position on the board
  // and the figures, physics as the kind has it (switched in the options, as a player does).
  void FreshGame(const MoveKind& kind = kKinds[0]) {
    // The view the test opened with, should a command have switched it.
    if ((Mode3D != 0) != view3D_) {
      w_->btGraphicMode->SetPressed(view3D_);
      w_->bGrafikModeClick(w_->btGraphicMode);
      ASSERT_EQ(Mode3D != 0, view3D_);
    }
    chess::NewGame();
    // The computer's choices (its style's values) the same in every run.
    chess::SeedRandom(1);
    if (*kind.fen) {
      chess::TZug zug;
      chess::TSchachbrett board{};
      uint16_t number = 1;
      ASSERT_TRUE(chess::FENToPosition(kind.fen, board, zug, number)) << kind.fen;
      chess::Notation->SetStartPosition(board, zug, number);
      chess::SetPositionFromZug(board, zug);
    }
    if ((PhysicsOn != 0) != kind.physics && Mode3D) {
      w_->bOptionenClick(w_->bOptionen);
      w_->btUseODE->SetPressed(kind.physics);
      w_->btOptionsCloseClick(w_->btOptionsClose);
    }
    // The player White; Black the computer, another player here, or the network game's peer.
    if (app::NetworkGame != (kind.opponent == Opponent::Peer)) w_->SetNetworkMode(kind.opponent == Opponent::Peer);
    if (app::NetworkGame) w_->cbGameMode->SetItemIndex(1);
    app::ResetNetInbox();
    // Two players at this board: no computer opponent in the options, as a player chooses it.
    if (kind.opponent == Opponent::Human) w_->cbOptGegner->SetItemIndex(0);
    chess::Players[0].IsComputer = false;
    chess::Players[1].IsComputer = kind.opponent == Opponent::Computer;
    chess::Level = kind.level;
    w_->pgAnimSpeed->SetUserValue(kind.walkSpeed);
    w_->RebuildPieces(true, true);
    w_->Notation->SetEnabled(true);
    w_->btSuggest->SetPressed(false);
    // The 2D board's pieces slide without a pause between their steps.
    w_->Brett2D->SetAnimation(0);
    allowedWhite_ = {};
    fs::remove(fs::path(app::SaveFolder()) / "mine.sav");
  }

  // ---- Passes: a zero-time timer, armed anew at each firing, fires once each time the window
  // takes its messages; at each the engine's clock moves on and the pass's action runs.
  void StartCounting(std::function<void(int)> action) {
    passContext_ = std::make_unique<QObject>();
    pass_ = 0;
    action_ = std::move(action);
    Arm();
  }
  void Arm() {
    QTimer::singleShot(0, passContext_.get(), [this] {
      Arm();
      ++pass_;
      gClockNs += PassNs;
      if (action_) action_(pass_);
      // The promotion chooser, shown: the queen.
      if (app::FWandleUm && app::FWandleUm->Visible()) app::FWandleUm->SpeedButton1Click(app::FWandleUm->SpeedButtons[0]);
    });
  }
  void StopCounting() { passContext_.reset(); }

  // The computer is to move where the game is played, and nothing keeps it from its move.
  bool ComputerDue() const {
    return !chess::GameEnded && !chess::SetupMode && chess::Notation->AtMainLineEnd() && !w_->pOptionen->Visible() &&
           !w_->pFile->Visible() && chess::Players[std::size_t(chess::PlayerToMove)].IsComputer;
  }
  // The main loop until the turn rests: no phase of a turn and no computer's move due, for
  // three passes running. False when it never does (nobody can move any more).
  bool RunToRest() {
    int quiet = 0;
    for (int i = 0; i < 5000; ++i) {
      vcl::Application->ProcessMessages();
      w_->MainLoopPass();
      quiet = chess::TurnBusy() || ComputerDue() ? 0 : quiet + 1;
      if (quiet >= 3) return true;
    }
    return false;
  }

  // ---- Input as the window gets it

  // A control of the window takes a click: it and every control it stands in up to the window
  // (which the test does not show) are shown and enabled.
  bool Takes(const vcl::TControl* c) const {
    for (; c && c != w_.get(); c = c->Parent())
      if (!c->Visible() || !c->Enabled()) return false;
    return c != nullptr;
  }

  // A world point in the 3D view's panel; false behind the eye.
  static bool PanelPoint(const D3DXVECTOR3& world, int& x, int& y) {
    D3DVIEWPORT8 viewport{};
    TheEngine->GetViewport(viewport);
    D3DXMATRIX view(TheEngine->View), projection(TheEngine->Projection), both;
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    if (world.x * both._14 + world.y * both._24 + world.z * both._34 + both._44 <= 0) return false;
    D3DXVECTOR3 clip;
    d3dx8::D3DXVec3TransformCoord(&clip, &world, &both);
    x = int(std::lround((clip.x + 1) / 2 * float(viewport.Width)));
    y = int(std::lround((1 - clip.y) / 2 * float(viewport.Height)));
    return true;
  }
  // Where a press takes the figure: up the middle of its model's box, a point whose pick ray
  // meets that figure first.
  static bool FigurePoint(const TFigur& f, int& x, int& y) {
    D3DXVECTOR3 low, high;
    if (f.MD2Index >= 0 && std::size_t(f.MD2Index) < TheEngine->MD2Objects.size() &&
        TheEngine->MD2Objects[std::size_t(f.MD2Index)]) {
      low = TheEngine->MD2Objects[std::size_t(f.MD2Index)]->WorldMin;
      high = TheEngine->MD2Objects[std::size_t(f.MD2Index)]->WorldMax;
    } else if (f.ObjectIndex >= 0 && std::size_t(f.ObjectIndex) < TheEngine->Objects.size() &&
               TheEngine->Objects[std::size_t(f.ObjectIndex)]) {
      low = TheEngine->Objects[std::size_t(f.ObjectIndex)]->WorldMin;
      high = TheEngine->Objects[std::size_t(f.ObjectIndex)]->WorldMax;
    } else {
      return false;
    }
    constexpr uint32_t PickKinds = (1u << KindObject) | (1u << KindMD2Object) | (1u << KindTerrain);
    for (const float up : {0.75f, 0.6f, 0.9f, 0.45f, 0.3f}) {
      const D3DXVECTOR3 point((low.x + high.x) / 2, low.y + up * (high.y - low.y), (low.z + high.z) / 2);
      if (!PanelPoint(point, x, y)) continue;
      engine::TMouseState mouse;
      mouse.X = x;
      mouse.Y = y;
      D3DXVECTOR3 start, end, hitPoint, hitData;
      TheEngine->MouseToRay(mouse, start, end);
      TArrCollisionInfo hits;
      TheEngine->RayCast(PickKinds, start, end, hits, hitPoint, hitData, 10000.0f, 1, -1, uint8_t(KindCount + 1));
      if (hits.empty()) continue;
      const TCollisionInfo& h = hits.front();
      if ((h.Kind == KindObject && h.Index == f.ObjectIndex) || (h.Kind == KindMD2Object && h.Index == f.MD2Index))
        return true;
    }
    return false;
  }
  // A press and release of the left button on the 3D view.
  void Press(int x, int y) {
    w_->FormMouseMove(w_->pOut, {}, x, y);
    w_->FormMouseDown(w_->pOut, vcl::mbLeft, {}, x, y);
    w_->FormMouseUp(w_->pOut, vcl::mbLeft, {}, x, y);
  }
  // The player's move in 3D: a press on the figure, then on the target cell's middle. True when
  // the move was taken into the list.
  bool PickMove(int from, int to) {
    if (!Mode3D) return false;
    const TFigureAt at = FindFigureAt(SquareToCell(from));
    TFigur* f = FigureAt(at.Index);
    int x = 0, y = 0;
    if (!f || !FigurePoint(*f, x, y)) return false;
    const int before = MoveCount();
    Press(x, y);
    TD3DTerrain* board = BoardTerrain();
    if (!board || !PanelPoint(board->GetCellPoint(SquareToCell(to), 1), x, y)) return false;
    Press(x, y);
    return MoveCount() == before + 1;
  }
  // The same on the 2D board: a drag from square to square, as the window system sends it.
  bool DragMove(int from, int to) {
    chess::TBrett* b = w_->Brett2D;
    const auto centre = [b](int square) {
      const int s = (square % 10 - 1) + 8 * (square / 10 - 2);
      const vcl::TRect& r = b->SquareRect(b->Flipped() ? 63 - s : s);
      return vcl::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    const vcl::TPoint a = centre(from), z = centre(to);
    const int before = MoveCount();
    b->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(a.X, a.Y));
    for (int i = 1; i <= 4; ++i)
      b->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON,
                 vcl::MAKELPARAM(a.X + (z.X - a.X) * i / 4, a.Y + (z.Y - a.Y) * i / 4));
    b->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(z.X, z.Y));
    return MoveCount() == before + 1;
  }
  // The player's move, by mouse in the view shown; its White moves are the player's own.
  bool PlayerMove(int from, int to) {
    const bool moved = Mode3D ? PickMove(from, to) : DragMove(from, to);
    if (moved) allowedWhite_.insert({from, to});
    return moved;
  }

  // ---- What holds once the turn rests

  // The main line's moves, from and to square each.
  static std::vector<std::pair<int, int>> MainLine() {
    std::vector<std::pair<int, int>> moves;
    for (const chess::TBaum* b = chess::Notation->Root ? chess::Notation->Root->First : nullptr; b; b = b->Next)
      moves.push_back({b->Zug.From, b->Zug.To});
    return moves;
  }
  // A line on what is wrong, empty when the game is whole: the list's move on the board, each
  // figure on its square, the turn with the side to move, White's moves the player's own, and no
  // search on a thread.
  std::string Broken() const {
    std::ostringstream out;
    if (chess::Notation->CurPos != chess::Board) out << "the list's move is not the board's; ";
    std::map<int, int> figures;
    for (const auto& f : Figures)
      if (f && f->IsOnBoard()) {
        const int square = CellToSquare(f->GetSquare());
        if (figures.count(square)) out << "two figures on " << SquareName(square) << "; ";
        figures[square] = PieceCode(f->GetKind(), f->GetColor());
      }
    for (int square = 21; square <= 98; ++square) {
      const int piece = chess::Board[std::size_t(square)];
      if (piece == chess::Border) continue;
      const auto it = figures.find(square);
      const int figure = it == figures.end() ? 0 : it->second;
      if (figure != piece)
        out << SquareName(square) << ": board " << piece << ", figure " << figure << "; ";
    }
    if (chess::SideToMove != chess::EngineSide) out << "the side to move is not the board's; ";
    if (chess::Players[std::size_t(chess::PlayerToMove)].Colour != chess::SideToMove)
      out << "the player to move does not hold the side to move; ";
    if (!chess::GameEnded && chess::Notation->AtMainLineEnd() && chess::Players[std::size_t(chess::PlayerToMove)].IsComputer)
      out << "the computer is to move and does not; ";
    const auto line = MainLine();
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Every game here starts with White to move.
      if (i % 2 == 0 && !allowedWhite_.count(line[i]))
        out << "White's " << SquareName(line[i].first) << "-" << SquareName(line[i].second)
            << " is not the player's; ";
    }
    if (chess::ThinkThread) out << "a search ran on a thread; ";
    return out.str();
  }

  // What a player does next: closes a panel left open, leaves set-up, goes back to the game's
  // last move in the list, then moves; the computer answers and the turn comes back.
  void PlayerMovesOn(const std::string& where) {
    SCOPED_TRACE(where);
    StartCounting(nullptr);
    if (w_->pOptionen->Visible()) w_->btOptionsCloseClick(w_->btOptionsClose);
    if (w_->pFile->Visible()) w_->btFileCloseClick(w_->btFileClose);
    if (chess::SetupMode || w_->bSetPos->Pressed()) w_->bSetPosCancelClick(w_->bSetPosCancel);
    ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
    if (!chess::Notation->AtMainLineEnd()) {
      w_->Notation->GoToEnd();
      ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
    }
    ASSERT_EQ(Broken(), "") << "moves " << MainLine().size();
    // A game ended (mate, stalemate): the next one. A game whose end the list shows again after
    // an earlier move is not marked ended once more where a human is left without a move (the
    // list's return to the end starts the computer's turn only): the next one there too.
    chess::ResetPly();
    if (chess::GameEnded || chess::MovesLeft() != chess::TMovesLeft::Some) {
      w_->btNeuClick(w_->btNeu);
      allowedWhite_.clear();
      ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
      ASSERT_EQ(MoveCount(), 0) << "no new game";
    }
    ASSERT_FALSE(chess::GameEnded);
    ASSERT_FALSE(chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
    ASSERT_TRUE(w_->Notation->Enabled()) << "the move list stayed closed";
    const int before = MoveCount();
    // The first of the planned moves that is legal, else a legal move that promotes nothing (the
    // positions of the kinds are small).
    chess::ResetPly();
    chess::GenerateMoves(1);
    std::vector<std::pair<int, int>> generated;
    for (int32_t j = 0; j < chess::PlyMoveStart[1]; ++j)
      generated.push_back({chess::MoveStack[std::size_t(j)].From, chess::MoveStack[std::size_t(j)].To});
    std::vector<std::pair<int, int>> candidates{{Sq("g1"), Sq("f3")}, {Sq("b1"), Sq("c3")}, {Sq("d2"), Sq("d3")},
                                                {Sq("a2"), Sq("a3")}};
    candidates.insert(candidates.end(), generated.begin(), generated.end());
    int from = 0, to = 0;
    for (const auto& [a, b] : candidates) {
      if (from || std::find(generated.begin(), generated.end(), std::pair{a, b}) == generated.end()) continue;
      if (chess::TryMove(a, b, true, -1) && chess::LastMove.Promotion == 0) from = a, to = b;
    }
    ASSERT_NE(from, 0) << "no move is legal";
    ASSERT_TRUE(PlayerMove(from, to)) << "the player's move " << SquareName(from) << "-" << SquareName(to)
                                      << " was not taken";
    ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
    if (chess::Players[1].IsComputer) {
      EXPECT_EQ(MoveCount(), before + 2) << "the computer did not answer once";
    } else {
      EXPECT_EQ(MoveCount(), before + 1);
    }
    EXPECT_EQ(Broken(), "");
    EXPECT_FALSE(chess::Players[std::size_t(chess::PlayerToMove)].IsComputer);
    StopCounting();
  }

  // A figure walks (in 3D: the 2D board moves none).
  static bool FigureWalks() {
    return std::any_of(Figures.begin(), Figures.end(), [](const auto& f) { return f && f->IsMoving(); });
  }
  // The last word of the automatic save's game: its result.
  static std::string SavedResult() { return test::SavedResult(fs::path(app::SaveFolder()) / "autosave.sav"); }

  // The peer's move as the link hands it to the window.
  static void FeedPeerMove(const char* move) {
    const char from[] = {move[0], move[1], 0}, to[] = {move[2], move[3], 0};
    app::NetInbox.push_back(app::TNetInbox{app::NetMove, int16_t(Sq(from)), int16_t(Sq(to)), 0, "", -1});
  }
  // The whole table for one kind in one view.
  void RunTable(const MoveKind& kind, bool view3D);

  std::unique_ptr<QObject> passContext_;
  int pass_ = 0;
  std::function<void(int)> action_;
  std::set<std::pair<int, int>> allowedWhite_;
  bool view3D_ = true;
};

// The commands of the table, each as a player reaches it.
struct Command {
  const char* name;
  std::function<void(OlderTurnTable&, TFMain&)> fire;
  // Run a pass later (the second half of a command: a panel's Close).
  std::function<void(OlderTurnTable&, TFMain&)> next;
};

// The phase of the turn at a pass, for the table's lines.
inline std::string PhaseNow() { return chess::TurnPhaseName(chess::CurrentTurnPhase()); }

// What a command did: refused, or what it changed.
inline std::string Outcome(TFMain& w, int movesBefore, uint64_t nodesBefore) {
  if (w.LastNotice.rfind("Please wait", 0) == 0) return "refused with a note";
  if (OlderTurnTable::MoveCount() != movesBefore) return "changes the game";
  if (!chess::Notation->AtMainLineEnd()) return "shows an earlier move";
  if (chess::SetupMode) return "enters set-up";
  if (w.pOptionen->Visible()) return "opens Options";
  if (fs::exists(fs::path(app::SaveFolder()) / "mine.sav")) return "saves";
  if (w.pFile->Visible()) return "opens Files";
  if (chess::SearchNodes != nodesBefore) return "shows a hint";
  return "nothing";
}

// The options panel's view switch, clicked as a player does: the panel opened (refused during a
// search), the toggle clicked.
inline void ClickViewSwitch(OlderTurnTable& t, TFMain& w) {
  if (!w.pOptionen->Visible() && t.Takes(w.bOptionen)) w.bOptionenClick(w.bOptionen);
  if (!t.Takes(w.btGraphicMode)) return;
  w.btGraphicMode->SetPressed(!w.btGraphicMode->Pressed());
  w.bGrafikModeClick(w.btGraphicMode);
}

inline void OlderTurnTable::RunTable(const MoveKind& kind, bool view3D) {
  // The sanitizers look for faults of memory rather than of the turn's order: there the kinds
  // whose waits differ most from the quiet move's (the fall under physics, the chooser, the mate
  // test, a castling rook walking beside its king, the game's end); the plain build steps every
  // kind.
  if (korvane::test::UnderSanitizers && !kind.sanitized) GTEST_SKIP() << "stepped in the plain build";
  Open(view3D);
  // The search takes the window's messages between its root moves only: every pass of it is
  // still one, with fewer of them.
  SearchPumpInterval = std::chrono::hours(1);
  const auto takes = [this](vcl::TControl* c) { return Takes(c); };
  const Command commands[] = {
      {"list click", [&](OlderTurnTable&, TFMain& w) {
         if (takes(w.Notation)) w.Notation->MoveBack();
       }, nullptr},
      {"list key Home", [&](OlderTurnTable&, TFMain& w) {
         if (takes(w.Notation)) w.Notation->Perform(vcl::WM_KEYDOWN, vcl::VK_HOME, 0);
       }, nullptr},
      {"Tab", [](OlderTurnTable&, TFMain& w) {
         vcl::TMsg msg;
         msg.message = vcl::WM_KEYDOWN;
         msg.wParam = vcl::VK_TAB;
         bool handled = false;
         w.AppMessage(msg, handled);
       }, nullptr},
      {"Files", [&](OlderTurnTable&, TFMain& w) {
         if (!takes(w.btFile)) return;
         w.btFile->SetPressed(true);
         w.btFileClick(w.btFile);
       }, nullptr},
      {"Files, Load", [&](OlderTurnTable& t, TFMain& w) {
         if (!takes(w.btFile)) return;
         w.btFile->SetPressed(true);
         w.btFileClick(w.btFile);
         if (!w.pFile->Visible()) return;
         for (std::size_t i = 0; i < app::FileList.size(); ++i)
           if (app::FileList[i].Name == "kept.sav") w.lbFiles->SetItemIndex(int(i));
         t.allowedWhite_.insert({Sq("d2"), Sq("d4")});
         w.btLoadClick(w.btLoad);
       }, nullptr},
      {"Files, Save", [&](OlderTurnTable&, TFMain& w) {
         if (!takes(w.btFile)) return;
         w.btFile->SetPressed(true);
         w.btFileClick(w.btFile);
         if (!w.pFile->Visible()) return;
         w.Edit1->SetText("mine");
         w.btSaveClick(w.btSave);
       }, nullptr},
      {"Options, Close", [&](OlderTurnTable&, TFMain& w) {
         if (takes(w.bOptionen)) w.bOptionenClick(w.bOptionen);
       }, [&](OlderTurnTable&, TFMain& w) {
         if (takes(w.btOptionsClose)) w.btOptionsCloseClick(w.btOptionsClose);
       }},
      {"New game", [&](OlderTurnTable& t, TFMain& w) {
         if (!takes(w.btNeu)) return;
         const int before = MoveCount();
         w.btNeuClick(w.btNeu);
         if (MoveCount() < before) t.allowedWhite_.clear();
       }, nullptr},
      {"Hint", [&](OlderTurnTable&, TFMain& w) {
         if (!takes(w.btSuggest)) return;
         w.btSuggest->SetPressed(!w.btSuggest->Pressed());
         w.btSuggestClick(w.btSuggest);
       }, nullptr},
      {"Set position", [&](OlderTurnTable&, TFMain& w) {
         if (!takes(w.bSetPos)) return;
         w.bSetPos->SetPressed(true);
         w.bSetPosClick(w.bSetPos);
       }, nullptr},
      {"2D drag", [&](OlderTurnTable& t, TFMain& w) {
         if (takes(w.Brett2D) && t.DragMove(Sq("d2"), Sq("d4"))) t.allowedWhite_.insert({Sq("d2"), Sq("d4")});
       }, nullptr},
      {"3D pick", [](OlderTurnTable& t, TFMain&) {
         if (t.PickMove(Sq("d2"), Sq("d4"))) t.allowedWhite_.insert({Sq("d2"), Sq("d4")});
       }, nullptr},
      // The view switched over and left so; and switched there and back a pass later.
      {"View switch", [](OlderTurnTable& t, TFMain& w) {
         ClickViewSwitch(t, w);
         if (t.Takes(w.btOptionsClose)) w.btOptionsCloseClick(w.btOptionsClose);
       }, nullptr},
      {"View there, back", [](OlderTurnTable& t, TFMain& w) { ClickViewSwitch(t, w); },
       [](OlderTurnTable& t, TFMain& w) { ClickViewSwitch(t, w); }},
  };
  // Ends a chooser left open, should the test's answer not come: one guard for each run.
  std::optional<app::fixtures::ModalWatchdog> watchdog;
  const auto guardChooser = [&watchdog] {
    watchdog.reset();
    watchdog.emplace([] {
      if (app::FWandleUm && app::FWandleUm->Visible()) app::FWandleUm->SetModalResult(vcl::mrCancel);
    });
  };
  const int from = Sq(kind.from), to = Sq(kind.to);
  const auto play = [&] {
    FreshGame(kind);
    guardChooser();
    if (!PlayerMove(from, to)) return false;
    // The peer's answer arrives during the player's move; the window takes it once its turn is.
    if (kind.opponent == Opponent::Peer) FeedPeerMove(kind.reply);
    return true;
  };
  // Every pass at which a figure walks reads walking (or a phase more binding): the move is under
  // way until each figure it set going stands still. The first such pass of a run, with its phase.
  std::string walkOutside;
  const auto watchWalks = [&walkOutside](int pass, const std::string& phase) {
    if (walkOutside.empty() && FigureWalks() && (phase == "idle" || phase == "hand-over"))
      walkOutside = "pass " + std::to_string(pass) + " reads " + phase + " while a figure walks";
  };
  // The passes from the player's move to the turn's rest: none reads idle before a pass that
  // does not (the turn came back, or the game ended, then).
  const auto gapIn = [](const std::vector<std::string>& phases) {
    const auto idle = std::find(phases.begin(), phases.end(), "idle");
    const auto busyAfter = std::find_if(idle, phases.end(), [](const std::string& p) { return p != "idle"; });
    if (busyAfter == phases.end()) return std::string();
    return "pass " + std::to_string(idle - phases.begin() + 1) + " reads idle, pass " +
           std::to_string(busyAfter - phases.begin() + 1) + " " + *busyAfter;
  };

  // The turn alone: its passes and the phase at each; at the first idle pass the game is whole,
  // every figure on its square.
  std::vector<std::string> phases;
  std::string atFirstIdle = "(no idle pass)";
  StartCounting([&](int pass) {
    phases.push_back(PhaseNow());
    watchWalks(pass, phases.back());
    if (phases.back() == "idle" && std::count(phases.begin(), phases.end(), "idle") == 1) atFirstIdle = Broken();
  });
  ASSERT_TRUE(play()) << "the player's move was not taken";
  ASSERT_TRUE(RunToRest());
  StopCounting();
  const bool replies = kind.endsAfter != 1;
  ASSERT_EQ(MoveCount(), kind.endsAfter ? kind.endsAfter : 2);
  if (*kind.reply) {
    const auto line = MainLine();
    ASSERT_EQ(SquareName(line[1].first) + SquareName(line[1].second), kind.reply) << "not the reply the kind is for";
  }
  ASSERT_EQ(chess::GameEnded, kind.endsAfter != 0) << "the game's end was not found";
  if (kind.endsAfter && !app::NetworkGame) {
    const bool mated = chess::IsInCheck(int8_t(chess::EngineSide));
    const std::string result = !mated ? "1/2-1/2" : chess::EngineSide == chess::White ? "0-1" : "1-0";
    EXPECT_EQ(SavedResult(), result) << "the automatic save does not hold the game's end";
  }
  ASSERT_EQ(Broken(), "");
  // The peer's move comes in after the player's hand-over, the turn idle until it does: each
  // move reads busy throughout on its own.
  const auto peerMove = kind.opponent != Opponent::Peer
                            ? phases.begin()
                            : std::find_if(std::find(phases.begin(), phases.end(), "idle"), phases.end(),
                                           [](const std::string& p) { return p != "idle"; });
  EXPECT_EQ(gapIn(std::vector<std::string>(phases.begin(), peerMove)), "")
      << "the turn read idle inside the player's move";
  EXPECT_EQ(gapIn(std::vector<std::string>(peerMove, phases.end())), "") << "the turn read idle inside the move";
  EXPECT_EQ(walkOutside, "") << "the move's figures walk outside its walk";
  EXPECT_EQ(atFirstIdle, "") << "at the first idle pass";
  const int passes = int(phases.size());
  std::map<std::string, int> perPhase;
  for (const std::string& p : phases) ++perPhase[p];
  for (const char* phase : {"hand-over", "idle"}) EXPECT_GT(perPhase[phase], 0) << "no pass " << phase;
  if (replies && kind.opponent == Opponent::Computer) {
    EXPECT_GT(perPhase["thinking"], 0) << "no pass thinking";
  }
  if (Mode3D && replies) {
    EXPECT_GT(perPhase["walking"], 0) << "no pass walking";
  }
  std::ostringstream seen;
  for (const auto& [phase, count] : perPhase) seen << phase << " " << count << ", ";
  std::printf("[ turn    ] %s %s: %d passes: %s\n", Mode3D ? "3D" : "2D", kind.name, passes, seen.str().c_str());

  // The commands in a network game are the options' and the link's own tests: here the peer's
  // move ends the turn alone.
  if (kind.opponent == Opponent::Peer) return;

  // The passes each command is fired at. The quiet move: every pass. The other kinds: the first
  // and last two passes of each phase's run, and between them every third pass of a walk or
  // hand-over (every eighth of a slowed walk, whose passes differ less) and every eighth of a
  // search (whose passes are all alike: the search's pump). Under the sanitizers every kind:
  // each run's first and last pass and every sixteenth.
  std::vector<int> fireAt;
  for (int at = 1, runStart = 1; at <= passes; ++at) {
    if (at > 1 && phases[std::size_t(at - 1)] != phases[std::size_t(at - 2)]) runStart = at;
    int runEnd = at;
    while (runEnd < passes && phases[std::size_t(runEnd)] == phases[std::size_t(at - 1)]) ++runEnd;
    const int inRun = at - runStart, toEnd = runEnd - at;
    const bool slowed = kind.walkSpeed < 6 && phases[std::size_t(at - 1)] == "walking";
    const int every = korvane::test::UnderSanitizers ? 16
                      : slowed || phases[std::size_t(at - 1)] == "thinking" ? 8
                                                                            : 3;
    const bool fire = std::string(kind.name) == "Quiet" && !korvane::test::UnderSanitizers
                          ? true
                          : inRun == 0 || toEnd == 0 || (!korvane::test::UnderSanitizers && toEnd == 1) ||
                                inRun % every == 0;
    if (fire) fireAt.push_back(at);
  }
  // What each command did in each phase: the table's lines.
  std::map<std::string, std::map<std::string, std::set<std::string>>> table;
  for (const Command& c : commands) {
    for (const int at : fireAt) {
      const std::string where = std::string(c.name) + " at pass " + std::to_string(at);
      SCOPED_TRACE(where);
      std::string phase, outcome;
      walkOutside.clear();
      StartCounting([&](int pass) {
        watchWalks(pass, PhaseNow());
        if (pass == at) {
          phase = PhaseNow();
          const int moves = MoveCount();
          const uint64_t nodes = chess::SearchNodes;
          w_->LastNotice.clear();
          c.fire(*this, *w_);
          outcome = Outcome(*w_, moves, nodes);
        } else if (pass == at + 1 && c.next) {
          c.next(*this, *w_);
        }
      });
      ASSERT_TRUE(play()) << "the player's move was not taken";
      ASSERT_TRUE(RunToRest()) << "the turn never came to rest";
      StopCounting();
      // A run may be shorter than the first (a command changed the walk's speed or the
      // computer's reply): its last passes are not there.
      if (phase.empty()) phase = "(no such pass)";
      // A view switched during the turn is the view now, once it has come to rest.
      EXPECT_EQ(Mode3D != 0, w_->btGraphicMode->Pressed()) << "the view is not the one chosen";
      table[c.name][phase].insert(outcome);
      // Set-up puts the game aside until it is left (the player's next step below).
      if (!chess::SetupMode) {
        EXPECT_EQ(Broken(), "") << "moves " << MainLine().size();
      }
      EXPECT_EQ(walkOutside, "") << "the move's figures walk outside its walk";
      ASSERT_NO_FATAL_FAILURE(PlayerMovesOn(where));
      if (HasFailure()) return;
    }
  }
  for (const auto& [command, byPhase] : table) {
    std::ostringstream line;
    for (const auto& [phase, outcomes] : byPhase) {
      line << phase << ":";
      for (const std::string& o : outcomes) line << " " << o;
      line << "; ";
    }
    std::printf("[ table   ] %-15s %s\n", command.c_str(), line.str().c_str());
  }
}

// A file's cases: each of its kinds in 3D, and on the 2D board those whose turn has waits of
// their own there. The test's name: In3D_<Kind> or On2D_<Kind>.
using TableView = std::pair<bool, std::string>;
inline std::vector<TableView> TableViews(std::initializer_list<const char*> names) {
  std::vector<TableView> views;
  for (const bool in3D : {true, false})
    for (const char* name : names)
      if (in3D || KindNamed(name).own2D) views.emplace_back(in3D, name);
  return views;
}
inline std::string TableViewName(const ::testing::TestParamInfo<TableView>& info) {
  return (info.param.first ? "In3D_" : "On2D_") + info.param.second;
}
class OlderTurnTableViews : public OlderTurnTable, public ::testing::WithParamInterface<TableView> {
 protected:
  void RunView() { RunTable(KindNamed(GetParam().second), GetParam().first); }
};

}  // namespace korvane::d3d8::turn_table
