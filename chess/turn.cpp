// The turn's one state.
#include "chess/turn.h"

#include "chess/board.h"
#include "chess/think.h"

namespace korvane::chess {

TurnHooks Turn;

namespace {
bool CloseAsked = false;
bool MoveBegun = false;
uint32_t GameChanges = 0;
}  // namespace

// The first test that holds decides. While ComputerMoveDone plays a move, MoveBegun and IsThinking
// are both true and the answer is Thinking; HandOver can show only after that handler has
// returned.
TTurnPhase CurrentTurnPhase() {
  if (CloseAsked) return TTurnPhase::Closing;
  if (IsThinking() || (Turn.OwnSearchRunning && Turn.OwnSearchRunning())) return TTurnPhase::Thinking;
  if (Turn.WalkAwaited && Turn.WalkAwaited()) return TTurnPhase::Walking;
  if (MoveBegun || TurnDone) return TTurnPhase::HandOver;
  return TTurnPhase::Idle;
}

bool TurnBusy() { return CurrentTurnPhase() != TTurnPhase::Idle; }

const char* TurnPhaseName(TTurnPhase phase) {
  switch (phase) {
    case TTurnPhase::Idle: return "idle";
    case TTurnPhase::HandOver: return "hand-over";
    case TTurnPhase::Walking: return "walking";
    case TTurnPhase::Thinking: return "thinking";
    case TTurnPhase::Closing: return "closing";
  }
  return "?";
}

// Player 1 is asked first and so wins if both players hold the colour. When neither does, current
// must be 0 or 1: 1 - 0 gives 1, 1 - 1 gives 0.
int16_t PlayerOfSide(int8_t side, int16_t current) {
  if (Players[1].Colour == side) return 1;
  if (Players[0].Colour == side) return 0;
  return int16_t(1 - current);
}

void BeginMove() {
  MoveBegun = true;
  NoteGameChanged();
}

// Leaves TurnDone alone: while that is still set, the phase stays HandOver.
void EndMove() { MoveBegun = false; }

bool MoveUnderWay() { return MoveBegun; }

void NoteGameChanged() { ++GameChanges; }

uint32_t GameChangeCount() { return GameChanges; }

void RequestClose() { CloseAsked = true; }

bool CloseRequested() { return CloseAsked; }

// GameChanges keeps counting across runs, so only its difference from an earlier reading means
// anything.
void ResetTurnState() {
  CloseAsked = false;
  MoveBegun = false;
}

}  // namespace korvane::chess
