/*
 * Lets the computer play both sides in the 3D scene and checks after each move that the figures
 * still match the chess board. Autoplay puts a window of its own in place of the think window,
 * starts the first search and then pumps messages and renders frames until a limit is reached.
 * Each search report arrives in that window's Dispatch, which plays the move, renders until the
 * figures stand still and updates the result. The players, level, think window and frame handler
 * are globals, borrowed for the run and put back at its end. StartFromPosition sets up another
 * position and must come before Autoplay.
 */
#include "game3d/autoplay.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "platform/vcl/forms.h"

namespace korvane::game3d {

using engine::TheEngine;

namespace {

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }
double Now() { return EngineInitialised() ? TheEngine->GetTime() : 0.0; }

void Pump() {
  if (vcl::Application)
    vcl::Application->ProcessMessages();
  else
    vcl::ServePendingSends();
}

void RenderFrame() {
  if (!EngineInitialised()) return;
  TheEngine->Render();
  if (PhysicsOn) UpdateODEWorld();
}

// Squares 21 to 98 lie in rows of ten with eight playable cells each, so the scan also meets
// border cells such as 29 and 30 and must skip them.
int32_t PiecesOnBoard() {
  int32_t n = 0;
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t piece = chess::Board[std::size_t(square)];
    n += piece != 0 && piece != chess::Border;
  }
  return n;
}

int32_t PiecesAside() {
  int32_t n = 0;
  for (auto& f : Figures) n += f && !f->IsOnBoard();
  return n;
}

// Receives the search's report and plays its move, then lets the scene settle and checks it.
class TAutoplayWindow : public vcl::TForm {
 public:
  using vcl::TForm::TForm;
  // Points at Autoplay's local result; once it is null, a report is still played but no longer
  // counted.
  TAutoplayResult* result = nullptr;
  int32_t limit = 0;
  TAutoplayMoveEvent onMove = nullptr;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();

  void Dispatch(vcl::TMessage& m) override {
    if (m.Msg != chess::WM_THINKDONE) {
      vcl::TForm::Dispatch(m);
      return;
    }
    // A report that comes in the waits of the last move is left unplayed.
    if (result && result->Plies >= limit) return;
    // Taken before ComputerMoveDone, because the checks below need the counts from before the
    // move.
    const int32_t onBoard = PiecesOnBoard(), aside = PiecesAside();
    const int16_t from = chess::MoveStack[0].From, to = chess::MoveStack[0].To;
    chess::ComputerMoveDone();
    lastMove = std::chrono::steady_clock::now();
    if (!result) return;
    ++result->Plies;
    // A castling rook walks on without being waited for: the scene has settled once nothing moves.
    const double start = Now();
    // Looks at all figures, not just the moved one; the wait is bounded so that a figure that
    // never stops cannot hold up the run.
    auto moving = [] {
      for (auto& f : Figures)
        if (f && f->IsMoving()) return true;
      return false;
    };
    while (moving() && Now() - start < chess::AnimationWaitBound) RenderFrame();
    // Counting pieces also catches en passant, where the target square is empty. With 32 pieces
    // before and 31 after, taken is 1, and exactly one more figure must stand aside, or the move
    // counts as a capture fault.
    const int32_t taken = onBoard - PiecesOnBoard();
    if (taken > 0) result->Captures += taken;
    if (PiecesAside() - aside != taken) ++result->CaptureFaults;
    result->Misplaced = CountMisplaced();
    if (result->Misplaced > 0) ++result->MisplacedMoves;
    if (onMove) onMove(from, to, taken > 0);
  }
};

}  // namespace

// Puts every figure aside first, then gives each piece on the board the first unused figure of its
// colour and kind. A piece with no such figure left stays without one, and CountMisplaced reports
// it.
void PlacePiecesFromBoard() {
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (chess::TCapturedSlot& place : *places) place.FigureIndex = -1;
  for (auto& f : Figures)
    if (f) PutFigureAside(int16_t(f->Index));
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t piece = chess::Board[std::size_t(square)];
    if (piece == 0 || piece == chess::Border) continue;
    const int8_t colour = piece > 0 ? 1 : -1;
    const int32_t kind = chess::PieceToKind(piece);
    for (auto& f : Figures) {
      if (!f || f->GetColor() != colour || f->GetKind() != kind || f->IsOnBoard()) continue;
      // The figure returns to the board, so any captured place that names it is freed.
      for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
        for (chess::TCapturedSlot& place : *places)
          if (place.FigureIndex == f->Index) place.FigureIndex = -1;
      f->SetOnBoard(true);
      f->SetSquare(chess::SquareToCell(square));
      f->StandUpright();
      break;
    }
  }
}

// The FEN is parsed into locals, so a refused one returns false with the game and the scene
// untouched.
bool StartFromPosition(const std::string& fen) {
  chess::TSchachbrett board{};
  chess::TZug state;
  uint16_t moveNumber = 1;
  if (!chess::FENToPosition(fen, board, state, moveNumber)) return false;
  chess::SetPositionFromZug(board, state);
  chess::ReopenGame();
  chess::DropHandOver();
  PlacePiecesFromBoard();
  return true;
}

// Counts figures that are off the grid, on a square holding another piece or none, or second on
// their square, then pieces no figure covers. A single figure on a wrong empty square therefore
// counts twice: once itself and once for the square it left bare.
int32_t CountMisplaced() {
  int32_t wrong = 0;
  std::array<bool, 99> covered{};
  for (auto& f : Figures) {
    if (!f || !f->IsOnBoard()) continue;
    const TPos s = f->GetSquare();
    if (s.X < 0 || s.Y < 0 || s.X > 7 || s.Y > 7) {
      ++wrong;
      continue;
    }
    // Cell (0,7) is square 21 and cell (7,0) is square 98; the range check above keeps the index
    // inside both arrays.
    const int32_t square = 21 + s.X + 10 * (7 - s.Y);
    if (chess::Board[std::size_t(square)] != KindToPiece(f->GetKind(), f->GetColor()) || covered[std::size_t(square)])
      ++wrong;
    covered[std::size_t(square)] = true;
  }
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t piece = chess::Board[std::size_t(square)];
    if (piece != 0 && piece != chess::Border && !covered[std::size_t(square)]) ++wrong;
  }
  return wrong;
}

TAutoplayResult Autoplay(int32_t plies, TAutoplayMoveEvent onMove) {
  TAutoplayResult result;
  TAutoplayWindow window(nullptr);
  window.result = &result;
  window.limit = plies;
  window.onMove = onMove;
  const vcl::HWND savedWindow = chess::ThinkWindow;
  chess::ThinkWindow = window.Handle();
  const auto savedPlayers = chess::Players;
  const int32_t savedLevel = chess::Level;
  chess::Players[0] = chess::TPlayer{"White", true, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", true, chess::Black};
  chess::Level = 1;
  engine::TEngineEvent savedFrame = TheEngine ? TheEngine->OnFrame : nullptr;
  if (TheEngine) TheEngine->OnFrame = [](engine::TEngine*) { chess::GameTick(); };
  const int32_t timeouts = WaitTimeouts;

  window.lastMove = std::chrono::steady_clock::now();
  // Both players are computers by now, so a search starts here unless one is already running,
  // whose report then comes to this window.
  if (chess::Players[std::size_t(chess::PlayerToMove & 1)].IsComputer && !chess::IsThinking())
    chess::StartThinking(false, false, false);
  while (result.Plies < plies && !chess::GameEnded && EngineInitialised()) {
    Pump();
    RenderFrame();
    // Nothing for a minute: a search that never reports must not hang the caller.
    if (std::chrono::steady_clock::now() - window.lastMove > std::chrono::seconds(60)) break;
  }
  result.GameOver = chess::GameEnded;
  // A search still running owns the position; it ends before the game is handed back.
  chess::FreeThinkThread();
  // Cleared only after the search has ended, so a report delivered later cannot alter the finished
  // result.
  window.result = nullptr;
  result.Aside = PiecesAside();
  // WaitTimeouts is a running total, so only the growth since the start belongs to this run.
  result.Timeouts = WaitTimeouts - timeouts;

  if (TheEngine) TheEngine->OnFrame = savedFrame;
  chess::Level = savedLevel;
  chess::Players = savedPlayers;
  chess::ThinkWindow = savedWindow;
  return result;
}

// The fixed text takes 53 characters and five numbers at most 11 each, 108 in all, so the line
// fits the buffer. Capture faults, misplaced moves and the game's end are not part of it.
std::string AutoplayLine(const TAutoplayResult& r) {
  char line[128];
  std::snprintf(line, sizeof line, "autoplay plies=%d captures=%d aside=%d timeouts=%d misplaced=%d", int(r.Plies),
                int(r.Captures), int(r.Aside), int(r.Timeouts), int(r.Misplaced));
  return line;
}

}  // namespace korvane::game3d
