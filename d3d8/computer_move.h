// The computer's move of the older build: one routine in the GUI thread finds the reply, a hint
// or the answer to the mate test. After every move searched at the root, and inside a root
// move's tree whenever a while has passed, it draws a frame, steps the physics and processes
// messages, so the scene lives and Stop can end the search.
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
// true when a move was played, false when the game is over.
bool ComputerMove(bool HintMode, bool MateTest);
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
