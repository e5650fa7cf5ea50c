// The turn's state, one for both programs: what is under way between a move's first frame and
// the moment the next player is free to act. Every command that would change the game, the
// position, the players' turn or the move list asks TurnBusy() and is refused (or waits for the
// turn's end) while it answers true; the move list, the 2D board and the 3D pick follow it too.
#pragma once

#include <cstdint>

namespace korvane::chess {

enum class TTurnPhase : uint8_t {
  Idle,      // the player to move may act
  HandOver,  // a move is under way and not walking: its arrival, the taken piece's fall, the
             // promotion chooser, the mate test or the wait for the game's tick to hand over
  Walking,   // a move's figures walk, fight or fall in 3D; its hand-over comes after
  Thinking,  // the computer searches: on its thread, or in the GUI thread (the older build)
  Closing,   // the run is ending: no move, search or hand-over starts any more
};

// What a program adds to the turn, installed at start-up; null: nothing of the kind.
struct TurnHooks {
  bool (*WalkAwaited)() = nullptr;       // the game waits for a figure's walk, fight or fall
  bool (*OwnSearchRunning)() = nullptr;  // a search of the program's own runs
};
extern TurnHooks Turn;

// The phase now, the most binding first: Closing, Thinking, Walking, HandOver, Idle. A move under
// way (BeginMove to EndMove) never reads Idle, whatever its own waits' flags say between them.
TTurnPhase CurrentTurnPhase();

// A move's first frame (the player's drop or pick, the computer's chosen move, the peer's move):
// from here to the end of its hand-over the turn is busy, every wait inside it included.
void BeginMove();
// The hand-over has ended (or the move was taken back before it ran): the next player may act.
void EndMove();
bool MoveUnderWay();
// Counts what changed the game in this run: each move played or begun, and each time the game was
// replaced (New game, a load, an import, a set-up position, Autoplay's start). A close saves the
// game shown only when this moved since the window first showed it, so a run started and closed
// with nothing played keeps the last automatic save.
void NoteGameChanged();
uint32_t GameChangeCount();
// Anything but Idle: a command that would change the game waits or is refused.
bool TurnBusy();
// The phase's name for the test probe and messages.
const char* TurnPhaseName(TTurnPhase phase);

// The player who plays `side` (a saved game may give its players either colour); the other of
// `current` when neither does.
int16_t PlayerOfSide(int8_t side, int16_t current);

// A close was asked for (Exit, the window's close, a signal): the run ends where the turn
// stands; nothing starts after it.
void RequestClose();
bool CloseRequested();
// A new run in the same process (tests): no close asked for, no move under way.
void ResetTurnState();

}  // namespace korvane::chess
