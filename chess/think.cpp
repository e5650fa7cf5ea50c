// The thinking thread and the computer's move.
#include "chess/think.h"

#include <chrono>
#include <thread>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/evaluate.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/search.h"
#include "chess/turn.h"
#include "engine/engine.h"
#include "platform/vcl/forms.h"

namespace korvane::chess {

TThinkThread* ThinkThread = nullptr;
vcl::HWND ThinkWindow = nullptr;

namespace {

// ComputerMoveDone is under way. Its thread is blocked in its report until the handler
// returns, so nothing may wait for that thread meanwhile (a nested message loop of a message
// box or an animation could otherwise start a new search and wait forever).
bool ReportBusy = false;

struct BusyScope {
  BusyScope() { ReportBusy = true; }
  ~BusyScope() { ReportBusy = false; }
};

// The engine's position as it stood when the running search began (written before the thread
// starts).
TEnginePosition SearchRoot{};

// A thread object released while its report was being handled; freed at the next safe point.
TThinkThread* RetiredThread = nullptr;

void FreeRetiredThread() {
  if (ReportBusy || RetiredThread == nullptr) return;
  TThinkThread* old = RetiredThread;
  RetiredThread = nullptr;
  delete old;
}

int32_t CentreTop() {
  d3d9::D3DVIEWPORT9 viewport{};
  if (engine::TheEngine) engine::TheEngine->GetViewport(viewport);
  const int32_t height = int32_t(viewport.Height);
  return height / 2 - 20;
}

// Replaces the thread object by a new one for the main window. The old object's pending
// report, served while it is waited for, finds no current thread and is dropped.
void ReplaceThread() {
  TThinkThread* old = ThinkThread;
  ThinkThread = nullptr;
  vcl::HWND window = ThinkWindow ? ThinkWindow : old ? old->Window() : nullptr;
  delete old;
  ThinkThread = new TThinkThread(window);
  ThinkThread->SetPriority(vcl::tpHigher);
}

}  // namespace

bool GuiThreadSearch = false;

void SetBookMove(int32_t from, int32_t to) {
  TMoveStackEntry& e = MoveStack[0];
  const int32_t piece = Board[from];
  const int32_t magnitude = piece < 0 ? -piece : piece;
  e.From = int16_t(from);
  e.To = int16_t(to);
  e.Promotion = 0;
  const int32_t captured = Board[to];
  e.Captured = int16_t(captured < 0 ? -captured : captured);
  e.Castling = 0;
  if (magnitude == King && ((from == 25 && to == 27) || (from == 95 && to == 97))) e.Castling = 1;
  if (magnitude == King && ((from == 25 && to == 23) || (from == 95 && to == 93))) e.Castling = 2;
  e.EnPassant = 0;
  // A double step leaves the square it passed over for the reply.
  if (magnitude == Pawn && (to - from == 20 || from - to == 20))
    e.EnPassant = int16_t((from + to) / 2);
  e.Score = 0;
  e.CapturedFigure = -1;
}

// ---- TThinkThread

TThinkThread::TThinkThread(vcl::HWND window) : vcl::TThread(true), window_(window) {
  SetRunning(false);
}

TThinkThread::~TThinkThread() {
  // A thread never started has nothing to wait for; a started one may be blocked in its
  // final send, which WaitFor serves on the GUI thread. Only a running search is stopped:
  // the stop flag is shared with the next search.
  if (!Suspended()) {
    if (!Finished()) Terminate();
    WaitFor();
  }
}

void TThinkThread::Terminate() {
  vcl::TThread::Terminate();
  SearchTerminated = true;
}

void TThinkThread::StartSearch() {
  // Running from the start on: a caller that waits, or asks IsThinking, right after this
  // must not find the search finished before Execute has begun.
  SetRunning(true);
  Resume();
}

void TThinkThread::SetRunning(bool value) {
  lock_.Enter();
  running_ = value;
  lock_.Leave();
}

bool TThinkThread::Finished() {
  lock_.Enter();
  const bool finished = !running_;
  lock_.Leave();
  return finished;
}

bool TThinkThread::Reporting() {
  lock_.Enter();
  const bool reporting = reporting_;
  lock_.Leave();
  return reporting;
}

void TThinkThread::Execute() {
  const TEnginePosition before = TEnginePosition::Take();
  try {
    chess::MateTest = MateTest;
    RootSearch();
    BestScore = chess::BestScore;
    GameDecided = chess::GameDecided;
  } catch (...) {
    // Nothing half-made may reach the game: the position goes back to the root.
    before.Restore();
    Failed = true;
  }
  // Running ends before the report, so that a caller waiting without handling messages
  // sees the end; until the report is taken the result still counts as thinking.
  lock_.Enter();
  running_ = false;
  reporting_ = true;
  lock_.Leave();
  vcl::SendMessage(window_, WM_THINKDONE, 0, 0);
  lock_.Enter();
  reporting_ = false;
  lock_.Leave();
}

// ---- The computer's move

bool IsThinking() {
  if (ReportBusy || GuiThreadSearch) return true;
  TThinkThread* t = ThinkThread;
  return t != nullptr && (!t->Finished() || (t->Reporting() && !t->Reported));
}

const TSchachbrett& GamePosition() {
  TThinkThread* t = ThinkThread;
  return t != nullptr && !t->Finished() ? SearchRoot.board : Board;
}

TEnginePosition GameEngineState() {
  TThinkThread* t = ThinkThread;
  return t != nullptr && !t->Finished() ? SearchRoot : TEnginePosition::Take();
}

void StartThinking(bool hint, bool mateTest, bool wait) {
  // One search at a time: the running one owns the position, and its result is played
  // before anything else starts. An ended game has no move to find; a run that is closing
  // starts nothing.
  if (IsThinking() || GameEnded || CloseRequested()) return;
  FreeRetiredThread();

  SetBoard2DInput(false);
  if (!mateTest) ShowStopButton(true);
  SetScreenCursor(ThinkingCursor);

  ReplaceThread();
  TThinkThread* t = ThinkThread;
  t->SavedNotationEnabled = IsNotationEnabled();
  t->MateTest = mateTest;
  t->SavedInCheck = InCheck;
  t->HintMode = hint;
  t->BestScore = 0;
  SetNotationEnabled(false);
  SetPickState(0);
  ResetPly();

  if (Evaluate(-WindowBound, WindowBound, EngineSide) == WindowBound) {
    GameOver(PlayerToMove);
    SetNotationEnabled(t->SavedNotationEnabled);
    ReleaseSuggestButton();
    SetScreenCursor(0);
    ShowStopButton(false);
    t->GameDecided = true;
    return;
  }

  if (UseOpenLib()) {
    TMoveStackEntry move{};
    OpenBookPickMove(!hint, move);
    if (move.From != 0 || move.To != 0) {
      FromBookSquares(move);
      if (TryMove(move.From, move.To, true, -1)) {
        SetBookMove(move.From, move.To);
        ComputerMoveDone();
        return;
      }
      OpenBookClose();
    }
  }

  SearchTerminated = false;
  SearchRoot = TEnginePosition::Take();
  t->StartSearch();
  if (!wait) return;
  // Messages stay queued here: the thread's report is handled later by the main loop.
  while (!t->Finished()) {
    if (Is3DMode() && EngineReady()) {
      engine::TheEngine->Render();
      if (IsPhysicsOn()) UpdateODEWorld();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void ComputerMoveDone() {
  TThinkThread* t = ThinkThread;
  // A report of a replaced thread, or one that arrives twice, finds nothing to play.
  if (t == nullptr || !t->Finished() || t->Reported || ReportBusy) return;
  t->Reported = true;
  // A search that a close stopped, or that ended after it, plays nothing: the game stays as the
  // player last saw it.
  if (IsQuitting() || CloseRequested()) return;
  const BusyScope busy;

  if (t->MateTest || t->Failed) {
    SetScreenCursor(0);
    SetNotationEnabled(t->SavedNotationEnabled);
    if (t->Failed) {
      ShowStopButton(false);
      SetSuggestEnabled(true);
      ReleaseSuggestButton();
      // The human who asked for the hint is still to move.
      if (t->HintMode && !t->MateTest) SetBoard2DInput(true);
    }
    return;
  }

  if (t->BestScore > MateTestThreshold) {
    const TMoveStackEntry e = MoveStack[0];
    const int32_t promotion = e.Promotion * EngineSide;
    const int32_t magnitude = promotion < 0 ? -promotion : promotion;
    TAnimMove move{e.From, e.To, int16_t(magnitude >= 2 && magnitude <= 5 ? promotion : 0), 4};

    if (e.Castling == 1)
      AnimateMove(TAnimMove{int16_t(e.To + 1), int16_t(e.To - 1), 0, 4}, false, false);
    else if (e.Castling == 2)
      AnimateMove(TAnimMove{int16_t(e.To - 2), int16_t(e.To + 1), 0, 4}, false, false);

    ShowStopButton(false);
    // The computer's move's first frame (a hint's is shown, not played).
    if (!t->HintMode) BeginMove();
    MakeMove(0, true);
    if (!t->HintMode) AddMoveToNotation();

    // The side that moved is the one EngineSide was before MakeMove.
    move.Style = e.Castling != 0 && LiftCastlingMoves(-EngineSide) ? 3 : 4;
    AnimateMove(move, !Is3DMode(), true);

    if (t->HintMode) {
      WaitRendering(2000);
      AnimateMoveBack(0, !Is3DMode());
      UnmakeMove(0);
    } else {
      if (IsInCheck(int8_t(EngineSide))) {
        const bool white = EngineSide == White;
        ShowGameText("Check", 28, 30, white ? vcl::clWhite : vcl::clBlack,
                     white ? vcl::RGB(48, 48, 48) : vcl::clWhite, 0, CheckIcon(EngineSide));
        PlaySoundFx(CheckSound(), true, false);
      } else {
        PlayMoveSound();
      }
      // The computer against itself ends a game that people would have agreed drawn.
      if (IsAutomaticDraw()) {
        t->GameDecided = true;
        AnnounceDraw();
      }
    }
  } else {
    t->GameDecided = true;
    if (IsInCheck(int8_t(EngineSide)))
      GameOver(PlayerToMove);
    else
      AnnounceDraw();
  }

  if (t->HintMode) {
    InCheck = t->SavedInCheck;
    // The human who asked for the hint is still to move.
    SetBoard2DInput(true);
  } else {
    GameStarted = true;
  }
  SetScreenCursor(0);
  SetSuggestEnabled(true);
  ReleaseSuggestButton();
  ShowStopButton(false);
  SetNotationEnabled(t->SavedNotationEnabled);
  if (!t->GameDecided && Players[PlayerToMove].IsComputer) TurnDone = true;
  // A move that ended the game has no hand-over: it ends here.
  if (!TurnDone) EndMove();
}

void AnnounceDraw() {
  EndGame("1/2-1/2", false);
  ShowGameText("The game is a draw!", 24, CentreTop(), LightYellow, vcl::clBlack, 0, nullptr);
}

void GameOver(int16_t player) {
  const int32_t colour = Players[player & 1].Colour;
  // Ended first: the clocks stand at the mate, not when the message box is closed.
  EndGame(colour == White ? "0-1" : "1-0", true);
  std::string text = Players[player & 1].Name + " is checkmate!";
  if (text.size() > 54) text.resize(54);
  ShowGameText(text, 24, CentreTop(), LightYellow, vcl::clBlack, 0, nullptr);
  for (int32_t i = 0; i < FigureCount(); ++i) {
    if (FigureGetKind(i) != PieceToKind(King)) continue;
    FigureSetAnimation(i, FigureGetColor(i) == colour ? 4 : 7, 5.0f);
  }
}

void StopThinking() {
  if (ThinkThread != nullptr && !ThinkThread->Finished()) ThinkThread->Terminate();
}

void FreeThinkThread() {
  TThinkThread* old = ThinkThread;
  ThinkThread = nullptr;
  if (ReportBusy) {
    // Its report is being handled up the stack: the thread is blocked in it until that
    // handler returns, so waiting for it here would never end, and the handler still reads
    // the object.
    if (old != nullptr) {
      delete RetiredThread;  // an earlier one, released in the same way, is done by now
      RetiredThread = old;
    }
    return;
  }
  FreeRetiredThread();
  delete old;
}

}  // namespace korvane::chess
