// The computer's move of the older build: one routine in the GUI thread finds the reply, a hint
// or the answer to the mate test. After every move searched at the root, and inside a root
// move's tree whenever a while has passed, it draws a frame, steps the physics and processes
// messages, so the scene lives and Stop can end the search.
//
// What a handler may do while the search takes messages (ComputerThinking is true; the same
// holds while a figure walks, AwaitingAnimation, and from a move's first frame to the end of its
// hand-over, chess::MoveUnderWay):
// - read and show: draw, move the camera, change the look (designs, sets, the view, sound,
//   lights), type in the chat, show a box;
// - ask the search to end: Stop, New game (which starts nothing more), Exit and a close;
// - nothing that changes the game, the position, the players' turn or the move list, and no
//   search of its own: such a command is refused (its button goes up again, or a note says
//   why), or what it asks of the computer waits until the turn has ended (OweOptions).
// ComputerMove itself refuses to start while one runs, whoever asks.
#pragma once

#include <chrono>
#include <cstdint>

namespace korvane::d3d8 {

// Stop, New game and Exit ask the running search to end (the search's own flag follows).
extern bool StopRequested;
// ComputerMove runs: the window's commands that would change the game refuse.
extern bool ComputerThinking;

// HintMode: the move is shown for 2 s and taken back. MateTest: only whether the side to move
// has a move that keeps its king (true when it has); nothing is shown or played. Otherwise
// true when a move was played, false when the game is over. Asked for while a search runs it
// does nothing, leaves the running one as it is and answers as "no move played" (a mate test:
// "has a move", so nothing is announced).
bool ComputerMove(bool HintMode, bool MateTest);
// A turn is under way: the computer thinks, a figure walks, or a move is under way (from its
// first frame to the end of its hand-over).
bool TurnUnderWay();
// The position on show is the game's own: the move list stands at the end of its main line (a
// position brought up from the list is looked at, not played on).
bool ShowsGameEnd();
// The move just played is the last of its line, the main line's or a side line's: the game is
// played on there (a move shown in the middle of a line is only looked at).
bool PlayedAtLineEnd();
// The options closed while a turn was under way: their level, the opponent's style (Strength,
// the style's index; -1 none owed) and, when the computer is to play, its move wait for the
// turn's end (SettleOwedOptions), so the running search goes on as it began.
void OweOptions(int32_t Level, bool StartComputer, int32_t Strength = -1);
// The computer is due to move outside a turn (a game loaded, the move list back at the game's
// end): its search starts from the game's tick, as every computer move of this build does, and
// only where SettleOwedOptions still finds it due.
void OweComputerMove();
// Called by the game's tick: once no turn is under way, the owed level and style are taken over,
// then the computer's move is started when the computer is to play and no hand-over has decided
// it.
void SettleOwedOptions();
// Ends the game of a side to move that has no move left (mated in check, else drawn) as this
// build says it in play: the computer's end text, or the mate test's for a human mated. The
// move list gets the result.
void AnnounceNoMoveLeft(bool Mate);
// Asks a running search to end (the Stop button's handler).
void RequestStop();

// How the search looks after the window inside a root move's tree: every SearchPumpNodes nodes
// (a power of two) it reads the clock, and once SearchPumpInterval has passed since the window
// last had its messages, it has them again, with a frame when drawing has taken no more than a
// third of the time since the last. With an interval of 0 (tests) every look brings a frame.
extern uint32_t SearchPumpNodes;
extern std::chrono::milliseconds SearchPumpInterval;

}  // namespace korvane::d3d8
