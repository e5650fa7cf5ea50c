// The computer's move in the GUI thread: the book, iterative deepening with an aspiration window
// and this build's own root loop (a frame, a physics step and the messages after every root
// move, and inside its tree at short intervals), then the result played, shown as a hint or
// answered as the mate test.
#include "d3d8/computer_move.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/evaluate.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "chess/search.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "d3d8/engine.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/game_text.h"
#include "d3d8/move_animation.h"
#include "d3d8/physics.h"
#include "d3d8/picking.h"
#include "d3d8/scene_services.h"
#include "d3d8/sprite.h"
#include "platform/vcl/forms.h"

namespace korvane::d3d8 {

bool StopRequested = false;
bool ComputerThinking = false;
uint32_t SearchPumpNodes = 256;
std::chrono::milliseconds SearchPumpInterval{50};

namespace {

using chess::MoveStack;
using chess::WindowBound;

constexpr vcl::TColor EndTextColour = 0x80FFFF, EndShadowColour = 0;
constexpr int32_t EndTextSize = 24, EndTextY = 30;

// The window's messages; a close asked for meanwhile stops the search.
void ProcessMessages() {
  if (vcl::Application) vcl::Application->ProcessMessages();
  if (chess::IsQuitting() || chess::CloseRequested()) RequestStop();
}

void ShowCursorSprite(bool Visible) {
  if (!EngineReady() || CursorSprite < 0 ||
      CursorSprite >= int32_t(TheEngine->Sprites.size()) || !TheEngine->Sprites[CursorSprite])
    return;
  TheEngine->Sprites[std::size_t(CursorSprite)]->Visible = Visible;
}

// The name of the player to move followed by the suffix; a name of at most 40 characters.
std::string PlayerText(const char* Suffix) {
  const auto& players = chess::Players;
  const int32_t p = chess::PlayerToMove == 1 ? 1 : 0;
  return players[std::size_t(p)].Name.substr(0, 40) + Suffix;
}

// The game ends with the player to move mated (mate) or drawn: the move list gets the result
// (and the mate mark), then the text is shown.
void EndGame(bool Mate) {
  const bool white = chess::Players[std::size_t(chess::PlayerToMove == 1 ? 1 : 0)].Colour == chess::White;
  chess::EndGame(Mate ? (white ? "0-1" : "1-0") : "1/2-1/2", Mate);
}

void ShowEndText(bool Mate) {
  EndGame(Mate);
  ShowGameText(Mate ? PlayerText(" is checkmate!") : std::string("The game is a draw!"), EndTextSize, EndTextY,
               EndTextColour, EndShadowColour);
}

int32_t SearchRootMove(int32_t j, int32_t alpha, int32_t beta, int32_t depth) {
  chess::MakeMove(j, false);
  const int32_t v = -chess::Search(-beta, -alpha, depth);
  chess::UnmakeMove(j);
  return v;
}

using Clock = std::chrono::steady_clock;

// When the window last had its messages during the search; when the last frame ended and what
// it cost.
Clock::time_point LastPump, LastFrameEnd;
Clock::duration LastFrameCost{};
// The game's position: the search's root.
chess::TEnginePosition RootPosition;
bool PumpingInTree = false;

// What runs between the root moves: a frame (in 3D: on the 2D board the 3D panel is hidden and
// the main loop draws none either; the game's tick runs alone there, so the clocks go on), a
// physics step, the messages.
void KeepWindowAlive() {
  const Clock::time_point start = Clock::now();
  if (EngineReady() && Mode3D)
    TheEngine->Render();
  else
    GameTick(TheEngine);
  if (EngineReady() && PhysicsOn) UpdateODEWorld();
  LastFrameEnd = Clock::now();
  LastFrameCost = LastFrameEnd - start;
  ProcessMessages();
  LastPump = Clock::now();
}

bool PumpDue() { return Clock::now() - LastPump >= SearchPumpInterval; }

// The same inside a root move's tree; the frame only once the last one lies twice its own cost
// back, so drawing takes at most a third of the search's time however slow it is (an interval
// of 0 draws one every time). The handlers it runs see the game's position, not the one the
// search stands on (a view switch places the figures from the board); the search gets its own
// back, whatever they did to the engine's position meanwhile.
void PumpInTree() {
  if (PumpingInTree || (chess::SearchNodes & (SearchPumpNodes - 1)) != 0 || !PumpDue()) return;
  PumpingInTree = true;
  const chess::TEnginePosition working = chess::TEnginePosition::Take();
  RootPosition.Restore();
  struct Back {
    const chess::TEnginePosition& working;
    ~Back() {
      working.Restore();
      PumpingInTree = false;
    }
  } back{working};
  if (SearchPumpInterval.count() == 0 || Clock::now() - LastFrameEnd >= 2 * LastFrameCost) {
    KeepWindowAlive();
  } else {
    ProcessMessages();
    LastPump = Clock::now();
  }
}

// The in-tree pump for the time of a search; the poll it found comes back after it.
struct TreePump {
  void (*const before)() = chess::SearchPoll;
  TreePump() {
    RootPosition = chess::TEnginePosition::Take();
    LastPump = LastFrameEnd = Clock::now();
    LastFrameCost = {};
    chess::SearchPoll = &PumpInTree;
  }
  ~TreePump() { chess::SearchPoll = before; }
  TreePump(const TreePump&) = delete;
  TreePump& operator=(const TreePump&) = delete;
};

// Iterative deepening on the root moves in generated order; a new best move goes to the front.
// The best score; MoveStack entry 0 holds its move.
int32_t DeepenAtRoot() {
  const TreePump pump;
  chess::ResetMoveStackOverflow();
  chess::GenerateMoves(1);
  const int32_t rootMoves = chess::PlyMoveStart[1];
  int32_t best = 0;
  for (int32_t n = 1;; ++n) {
    int32_t alpha = n == 1 ? -WindowBound : best - chess::AspirationWidth;
    int32_t beta = n == 1 ? WindowBound : best + chess::AspirationWidth;
    chess::ExtensionLimit = n + chess::ExtensionAllowance;
    for (int32_t j = 0; j < rootMoves; ++j) {
      chess::PrincipalVariation[0][0].From = 0;
      int32_t score = SearchRootMove(j, alpha, beta, n - 1);
      if (j == 0) {
        if (score < alpha)
          score = SearchRootMove(0, -WindowBound, score, n - 1);
        else if (score >= beta)
          score = SearchRootMove(0, score, WindowBound, n - 1);
        alpha = score;
        beta = score + 1;
        chess::UpdatePV(0);
        chess::NewBestMoveHook();
      } else if (score > alpha) {
        const int32_t old = alpha;
        alpha = score;
        beta = WindowBound;
        score = SearchRootMove(j, score, WindowBound, n - 1);
        if (score > old) {
          alpha = score;
          beta = score + 1;
          chess::UpdatePV(j);
          chess::NewBestMoveHook();
          std::rotate(MoveStack.begin(), MoveStack.begin() + j, MoveStack.begin() + j + 1);
        }
      }
      // Once stopped, the moves left are scored at once: a frame for each would hold the end up.
      if (!StopRequested || PumpDue()) KeepWindowAlive();
    }
    ProcessMessages();
    best = alpha;
    if (n >= std::min(chess::Level, chess::DeepestLevel) || std::abs(best) >= chess::MateStopScore || StopRequested)
      break;
  }
  return best;
}

// Leaves the thinking state: cursor, sprite, the hint button and move list; after a move or hint
// also Stop. The hint button goes up after the mate test too: a hint asked for during it was
// refused, and no search is left that would release it. After a move played the list stays
// disabled: the hand-over opens it.
void EndThinking(bool NotationEnabled, bool MateTest, bool MovePlayed = false) {
  chess::GuiThreadSearch = false;
  chess::SetScreenCursor(0);
  ShowCursorSprite(true);
  chess::ReleaseSuggestButton();
  ComputerThinking = false;
  if (!MateTest) chess::ShowStopButton(false);
  if (!MovePlayed) chess::SetNotationEnabled(NotationEnabled);
}

// Plays MoveStack entry 0 on the board and the figures, with its animation; a hint is shown
// for 2 s and taken back.
void PlayBestMove(bool HintMode) {
  // The computer's chosen move begins here and ends with its hand-over; a hint is only shown.
  if (!HintMode) chess::BeginMove();
  const chess::TMoveStackEntry e = MoveStack[0];
  const int32_t promotion = e.Promotion * chess::EngineSide;
  const int32_t magnitude = std::abs(promotion);
  chess::TAnimMove move{e.From, e.To, int16_t(magnitude >= 2 && magnitude <= 5 ? promotion : 0),
                        4};
  if (e.Castling == 1)
    d3d8::AnimateMove(chess::TAnimMove{int16_t(e.To + 1), int16_t(e.To - 1), 0, 4}, false, false);
  else if (e.Castling == 2)
    d3d8::AnimateMove(chess::TAnimMove{int16_t(e.To - 2), int16_t(e.To + 1), 0, 4}, false, false);

  chess::ShowStopButton(false);
  const int16_t mover = chess::EngineSide;
  chess::MakeMove(0, true);
  if (!HintMode) chess::AddMoveToNotation();
  move.Style = e.Castling != 0 && chess::LiftCastlingMoves(mover) ? 3 : 4;
  d3d8::AnimateMove(move, !Mode3D, true);

  if (HintMode) {
    WaitRendering(2000);
    AnimateMoveBack(0, !Mode3D);
    chess::UnmakeMove(0);
    return;
  }
  const int16_t toMove = chess::EngineSide;
  const int32_t king = chess::KingSquare[std::size_t(chess::KingIndex(toMove))];
  if (king >= 21 && king <= 98 && chess::IsSquareAttacked(king, -toMove)) {
    const bool white = toMove == chess::White;
    ShowGameText("Check", 28, 30, white ? vcl::TColor(0) : vcl::TColor(0xFFFFFF),
                 white ? vcl::TColor(0xFFFFFF) : vcl::TColor(0x303030));
    chess::PlaySoundFx(chess::CheckSound(), true, false);
  } else {
    chess::PlayMoveSound();
  }
}

}  // namespace

void AnnounceNoMoveLeft(bool Mate) {
  if (!Mate || chess::Players[std::size_t(chess::PlayerToMove == 1 ? 1 : 0)].IsComputer) {
    ShowEndText(Mate);
    return;
  }
  // A human mated: the mate test's text.
  EndGame(true);
  D3DVIEWPORT8 viewport{};
  if (TheEngine) TheEngine->GetViewport(viewport);
  ShowGameText(PlayerText(" is checkmate!"), 24, int32_t(viewport.Height) / 2 - 20, vcl::TColor(0x00FFFF),
               vcl::TColor(0x303030));
}

void RequestStop() {
  StopRequested = true;
  chess::SearchTerminated = true;
}

bool TurnUnderWay() {
  // The window installs this build's search and walk into the shared turn state; they are named
  // here too for the library without its window.
  return ComputerThinking || AwaitingAnimation || chess::TurnBusy();
}

namespace {

int32_t OwedLevel = 0;
int32_t OwedStrength = -1;
bool OwedStart = false;

}  // namespace

void OweOptions(int32_t Level, bool StartComputer, int32_t Strength) {
  OwedLevel = Level;
  if (Strength >= 0) OwedStrength = Strength;
  OwedStart = OwedStart || StartComputer;
}

bool ShowsGameEnd() { return !chess::Notation || chess::Notation->AtMainLineEnd(); }

bool PlayedAtLineEnd() { return !chess::Notation || chess::Notation->AtLineEnd(); }

void OweComputerMove() { OwedStart = true; }

void SettleOwedOptions() {
  if (ComputerThinking || chess::IsThinking() || AwaitingAnimation) return;
  if (OwedLevel > 0) {
    chess::Level = OwedLevel;
    OwedLevel = 0;
  }
  if (OwedStrength >= 0) {
    chess::SetOpponentStrength(uint8_t(OwedStrength));
    OwedStrength = -1;
  }
  if (!OwedStart) return;
  OwedStart = false;
  // A hand-over to come gives the turn to whoever plays next; the computer's own search that
  // ran meanwhile was already its move.
  if (chess::TurnDone || chess::GameEnded || chess::SetupMode || chess::IsNetworkGame()) return;
  if (!ShowsGameEnd()) return;
  if (chess::Players[std::size_t(chess::PlayerToMove == 1 ? 1 : 0)].IsComputer)
    chess::TurnDone = ComputerMove(false, false);
}

bool ComputerMove(bool HintMode, bool MateTest) {
  // One search at a time: the running one owns the position and the thinking state.
  if (ComputerThinking || chess::IsThinking()) return MateTest;
  // A run that is closing starts none: no move, no hint (whose button goes up again), and a mate
  // test finds nothing to announce.
  if (chess::CloseRequested()) {
    if (HintMode && !MateTest) chess::ReleaseSuggestButton();
    return MateTest;
  }
  chess::SetBoard2DInput(false);
  int32_t best = 0;
  bool result = true;
  if (!MateTest) chess::ShowStopButton(true);
  chess::SetScreenCursor(chess::ThinkingCursor);
  ShowCursorSprite(false);
  StopRequested = false;
  chess::SearchTerminated = false;
  ComputerThinking = true;
  const bool notation = chess::IsNotationEnabled();
  chess::SetNotationEnabled(false);
  SetPickState(0);
  chess::ResetPly();

  if (chess::Evaluate(-WindowBound, WindowBound, chess::EngineSide) == WindowBound) {
    ShowEndText(true);
    chess::SetNotationEnabled(notation);
    chess::ReleaseSuggestButton();
    ComputerThinking = false;
    chess::SetScreenCursor(0);
    chess::ShowStopButton(false);
    return false;
  }
  const bool inCheck = chess::InCheck;

  bool bookMove = false;
  if (chess::UseOpenLib()) {
    chess::TMoveStackEntry proposal{};
    chess::OpenBookPickMove(!HintMode, proposal);
    if (proposal.From != 0) {
      chess::FromBookSquares(proposal);
      if (chess::TryMove(proposal.From, proposal.To, true, -1)) {
        chess::SetBookMove(proposal.From, proposal.To);
        MoveStack[0].Promotion = proposal.Promotion;
        bookMove = true;
      } else {
        chess::OpenBookClose();
      }
    }
  }
  // From here on the position belongs to the search: the shared guards refuse.
  chess::GuiThreadSearch = true;
  if (!bookMove) best = DeepenAtRoot();

  // A close during the search: the search ends where it stood and plays nothing.
  if (chess::CloseRequested()) {
    EndThinking(notation, MateTest);
    return MateTest;
  }
  if (MateTest) {
    EndThinking(notation, true);
    return best >= chess::MateTestThreshold + 1;
  }
  if (best <= chess::MateTestThreshold) {
    ShowEndText(inCheck);
    result = false;
  } else {
    PlayBestMove(HintMode);
  }
  if (!HintMode) chess::GameStarted = true;
  EndThinking(notation, false, result && !HintMode);
  return result;
}

}  // namespace korvane::d3d8
